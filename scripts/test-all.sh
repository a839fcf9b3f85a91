#!/usr/bin/env bash
# Every test, on a machine that has what scripts/setup.sh installs.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
jobs="$(nproc 2>/dev/null || echo 2)"

# Each step is a group of checks; the closing line counts the steps.
passed=0
current=""
step() {
    if [ -n "$current" ]; then
        passed=$((passed + 1))
    fi
    current="$*"
    printf '\n==== %s\n' "$*"
}
closing() {
    local status=$?
    if [ "$status" -ne 0 ]; then
        printf '\nfailed step: %s\nsteps: %d passed, 1 failed\n' "$current" "$passed"
    fi
}
trap closing EXIT

# The presets build into build-ci/ and build-ci-clang/ with warnings as errors; the developer's
# build/ stays as the README's run command made it.
step "g++ build (with the benchmarks), warnings as errors, and the whole suite"
cmake --preset ci-gcc
cmake --build --preset ci-gcc -j "$jobs"
ctest --preset ci-gcc -j "$jobs"

step "benchmarks: run each once so they keep working (no timing is checked)"
# A floor whose output differs from the program's stops its benchmark with an error, which
# Google Benchmark reports but does not exit on: the JSON record tells.
bench_json="$(mktemp)"
./build-ci/bench/morventa_bench --benchmark_min_time=0 --curve_sets=1000 \
    --benchmark_out="$bench_json" --benchmark_out_format=json
if grep -q '"error_occurred": true' "$bench_json"; then
    echo "benchmarks that stopped with an error:" >&2
    grep -E '"(run_name|error_message)"' "$bench_json" | grep -B1 '"error_message"' >&2
    rm -f "$bench_json"
    exit 1
fi
rm -f "$bench_json"
bash bench/startup.sh build-ci 1

step "clang++ build, warnings as errors, and the tests that need no X server"
cmake --preset ci-clang
cmake --build --preset ci-clang -j "$jobs"
ctest --preset ci-clang -j "$jobs"

step "install, desktop entry, AppStream data and the Debian package"
bash scripts/check-install.sh build-ci

step "no system calls in the program; clang-tidy"
bash scripts/check-source.sh portable
bash scripts/check-source.sh tidy build-ci

step "clang-format"
bash scripts/check-source.sh format

step "AddressSanitizer and UBSan build, and the suite without the X server tests, leaks included"
# The preset runs ctest with ASAN_OPTIONS=detect_leaks=1 and
# UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1, leaving out the tests labelled e2e.
cmake --preset asan
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs"

step "fuzzing: the libFuzzer targets, built with clang, each for a bounded time"
# MORVENTA_FUZZ_SECONDS shortens or lengthens each run; a crash, a failed check, undefined
# behaviour or a leak stops the script. The corpus grows in build-fuzz/ from run to run.
cmake --preset fuzz
cmake --build --preset fuzz -j "$jobs" --target numbers_fuzz construction_fuzz canvas_fuzz \
    figure_fuzz document_fuzz
fuzz_seconds="${MORVENTA_FUZZ_SECONDS:-45}"
run_fuzzer() {
    local name="$1"
    shift
    local corpus="build-fuzz/corpus/$name"
    mkdir -p "$corpus"
    if [ -d "fuzz/corpus/$name" ]; then
        cp -n "fuzz/corpus/$name"/* "$corpus"/
    fi
    "build-fuzz/fuzz/${name}_fuzz" -max_total_time="$fuzz_seconds" -timeout=20 -rss_limit_mb=4096 \
        -print_final_stats=1 -artifact_prefix="build-fuzz/${name}-" "$@" "$corpus"
}
run_fuzzer numbers -dict=fuzz/numbers.dict
run_fuzzer construction
# Qt allocates caches on first use that look like leaks to the per-input check, which would
# also halve the speed; leaks are checked by the sanitizer suite above. Each input makes and frees
# images of ever other sizes, which the sanitizer's quarantine of freed memory (256 MB by default)
# and its allocator's caches held on to: the process grew from 52 to 850 MB in 90 s while
# keeping nothing itself (with no quarantine it stays near 60 MB). A small quarantine still
# catches a use after free of the last few inputs.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=16" run_fuzzer canvas -detect_leaks=0
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=16" \
    LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=fuzz/lsan.supp" \
    run_fuzzer figure -detect_leaks=0
# No single allocation beyond what the largest file the reader accepts could need.
run_fuzzer document -dict=fuzz/document.dict -malloc_limit_mb=64

passed=$((passed + 1))
printf '\nsteps: %d passed, 0 failed\n' "$passed"
