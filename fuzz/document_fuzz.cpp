// The construction file's reader on arbitrary bytes: it never crashes or hangs, what it accepts
// is no larger than the file and within the bound, every file it accepts saves to a file that
// reads back to the same construction, and that file is the writer's own form.

#include "document/construction_file.h"
#include "fuzz/fuzz_values.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace {

// Everything a file holds, to the last bit.
std::vector<std::uint64_t> fields(const document::Construction& c) {
    std::vector<std::uint64_t> out;
    for (const curves::SegmentValue& value : c.segments) {
        out.push_back(value.has_value());
        out.push_back(value ? std::bit_cast<std::uint64_t>(*value) : 0);
    }
    out.push_back(std::bit_cast<std::uint64_t>(c.Incr));
    for (const curves::CurveSet& s : c.sets) {
        for (const double v : {s.VALa, s.VALb, s.VALc, s.VALd, s.V1e, s.V2e, s.PX, s.PY}) {
            out.push_back(std::bit_cast<std::uint64_t>(v));
        }
        out.push_back(s.chords);
        out.push_back(static_cast<std::uint64_t>(s.colour));
    }
    out.insert(out.end(), c.axes.begin(), c.axes.end());
    out.push_back(c.axes.size());
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::variant<document::Construction, document::ReadError> read =
        document::readConstruction(bytes);
    if (const auto* error = std::get_if<document::ReadError>(&read)) {
        fuzz::require(!error->reason.empty(), "a file refused without a reason");
        fuzz::require(error->line >= 0, "a negative line number");
        return 0;
    }
    const auto& construction = std::get<document::Construction>(read);
    // The shortest set line, "set 0 0 0 0 0 0 0 0 0 1", takes 23 bytes and a line end.
    fuzz::require(construction.sets.size() <= size / 24, "more sets than the file can hold");
    fuzz::require(construction.sets.size() <= document::kMaxSets, "more sets than the bound");
    fuzz::require(!document::refuseToWrite(construction), "an accepted file cannot be saved");
    const std::string saved = document::writeConstruction(construction);
    const std::variant<document::Construction, document::ReadError> again =
        document::readConstruction(saved);
    fuzz::require(std::holds_alternative<document::Construction>(again),
                  "an accepted file saves to a file that is refused");
    fuzz::require(fields(std::get<document::Construction>(again)) == fields(construction),
                  "an accepted file saves to a file that reads back otherwise");
    fuzz::require(document::writeConstruction(std::get<document::Construction>(again)) == saved,
                  "a saved file does not save back to itself");
    return 0;
}
