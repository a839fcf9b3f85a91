#!/usr/bin/env bash
# Every test, on a machine that has what scripts/setup.sh installs.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
jobs="$(nproc 2>/dev/null || echo 2)"

step() { printf '\n==== %s\n' "$*"; }

step "g++ build and the whole suite"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=g++
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

step "benchmarks: build, and run each once so they keep working (no timing is checked)"
cmake -S . -B build -DMORVENTA_BUILD_BENCHMARKS=ON
cmake --build build -j "$jobs"
./build/bench/morventa_bench --benchmark_min_time=0 --curve_sets=1000
bash bench/startup.sh build 1

step "clang++ build, warnings as errors, and the tests that need no X server"
cmake -S . -B build-clang -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++
cmake --build build-clang -j "$jobs"
ctest --test-dir build-clang --output-on-failure -j "$jobs" -LE e2e

step "install, desktop entry, AppStream data and the Debian package"
bash scripts/check-install.sh build

step "no system calls in the program; clang-tidy"
bash scripts/check-source.sh portable
bash scripts/check-source.sh tidy build

step "clang-format"
bash scripts/check-source.sh format
