#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sets everything up and runs every test: installs missing Debian packages,
# configures with the tests and the benchmarks, builds and runs CTest; then
# builds and runs the tests again with AddressSanitizer and UBSan, and runs
# each fuzz target for a bounded time (LUMASK_FUZZ_SECONDS, 30 by default).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="$(nproc)"

bash scripts/deps.sh --tests
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON -DLUMASK_BENCHMARKS=ON
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

# Any sanitizer report ends the process with an error, so it fails its test.
# The sanitizers split their options at blanks, colons and commas: the path
# goes in quotes.
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1
export LSAN_OPTIONS="suppressions=\"$PWD/tests/lsan.supp\""
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

# Only the tests and what they start or install: the benchmarks stay out.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DLUMASK_SANITIZE=ON
cmake --build build-asan -j"$jobs" --target tests/all app/all cli/all data/all
ctest --test-dir build-asan/tests --output-on-failure -j"$jobs"

cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
      -DLUMASK_FUZZ=ON -DLUMASK_FUZZ_SECONDS="${LUMASK_FUZZ_SECONDS:-30}"
cmake --build build-fuzz -j"$jobs" --target tests/fuzz/all
ctest --test-dir build-fuzz/tests/fuzz --output-on-failure -j"$jobs" -L FUZZ
