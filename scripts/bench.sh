#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds and runs the benchmarks: installs missing Debian packages,
# configures an optimised build in build-bench, builds lumask_bench and runs
# every benchmark five times on an Xvfb server it starts and stops, writing
# Google Benchmark's JSON (medians and the other aggregates) to
# bench-results.json and printing a summary of the targets. Extra arguments go to the benchmark (for example
# --benchmark_filter=BM_Paint).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh --tests
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMASK_BENCHMARKS=ON >/dev/null
cmake --build build-bench -j"$(nproc)" --target lumask_bench

# On an Xvfb of its own, so that the real window's repaint can be measured.
bash bench/with_xvfb.sh ./build-bench/bench/lumask_bench \
  --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_out=bench-results.json --benchmark_out_format=json "$@"

if command -v python3 >/dev/null; then
  python3 bench/summary.py bench-results.json
fi
