#pragma once

// Arbitrary numbers for the fuzz targets: every bit pattern (NaN, infinities, subnormals) as
// well as ordinary values and the edges the program is likely to meet, so the fuzzer reaches
// both the drawing paths and the corner cases quickly.

#include <fuzzer/FuzzedDataProvider.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace fuzz {

// Stops the run with a message: the fuzzer keeps the input that got here.
[[noreturn]] inline void fail(const char* what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

inline void require(bool condition, const char* what) {
    if (!condition) {
        fail(what);
    }
}

inline double anyDouble(FuzzedDataProvider& data) {
    static constexpr double kEdges[] = {
        0.0,
        -0.0,
        0.5,
        1.0,
        -1.0,
        86.0,
        -27.0,
        90.0,
        310.0,
        32767.5,
        -32768.5,
        1e15,
        1e308,
        -1e308,
        std::numeric_limits<double>::max(),
        std::numeric_limits<double>::lowest(),
        std::numeric_limits<double>::min(),
        std::numeric_limits<double>::denorm_min(),
        static_cast<double>(std::numeric_limits<float>::max()),
        std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN(),
    };
    switch (data.ConsumeIntegralInRange(0, 3)) {
    case 0:
        return std::bit_cast<double>(data.ConsumeIntegral<std::uint64_t>());
    case 1:
        return data.ConsumeIntegralInRange<std::int32_t>(-400000, 400000) / 64.0;
    case 2:
        return data.PickValueInArray(kEdges);
    default:
        return data.ConsumeFloatingPoint<double>();
    }
}

inline float anyFloat(FuzzedDataProvider& data) {
    static constexpr float kEdges[] = {
        0.0f,
        -0.0f,
        1.0f,
        -1.0f,
        225.0f,
        310.0f,
        93183.6796875f,
        1e30f,
        std::numeric_limits<float>::max(),
        std::numeric_limits<float>::lowest(),
        std::numeric_limits<float>::min(),
        std::numeric_limits<float>::denorm_min(),
        std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity(),
        std::numeric_limits<float>::quiet_NaN(),
    };
    switch (data.ConsumeIntegralInRange(0, 3)) {
    case 0:
        return std::bit_cast<float>(data.ConsumeIntegral<std::uint32_t>());
    case 1:
        return static_cast<float>(data.ConsumeIntegralInRange<std::int32_t>(-200000, 200000)) /
               64.0f;
    case 2:
        return data.PickValueInArray(kEdges);
    default:
        return data.ConsumeFloatingPoint<float>();
    }
}

} // namespace fuzz
