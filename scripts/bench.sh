#!/usr/bin/env bash
# The benchmarks, on a machine that has what scripts/setup.sh installs: the suite of figures
# against their floors (median of interleaved repetitions, summary table at the end), then
# start-up and memory against a minimal Qt program.
#   bash scripts/bench.sh [more Google Benchmark flags, e.g. --benchmark_filter=curve_set]
# MORVENTA_BENCH_BUILD names the build directory (default: build); MORVENTA_BENCH_CPUS pins the
# runs to those processors (a taskset list, e.g. 12-14), so a shared machine's other work neither
# starves nor is starved by them. Each part ends with its table: figure, floor, ratio, goal, met.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build="${MORVENTA_BENCH_BUILD:-build}"
jobs="$(nproc 2>/dev/null || echo 2)"

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVENTA_BUILD_BENCHMARKS=ON
cmake --build "$build" -j "$jobs"

pin=()
if [[ -n "${MORVENTA_BENCH_CPUS:-}" ]]; then
    pin=(taskset -c "$MORVENTA_BENCH_CPUS")
fi
"${pin[@]}" "$build/bench/morventa_bench" --benchmark_repetitions=5 --benchmark_min_time=0.2 \
    --benchmark_enable_random_interleaving=true "$@"
"${pin[@]}" bash bench/startup.sh "$build" 15
