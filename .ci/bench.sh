#!/usr/bin/env bash
# Benchmark smoke run: builds the benchmarks with the Release preset "bench"
# and runs each once for a very short time, so that they keep building and
# running. It judges no timing; it fails only when the build fails or a
# benchmark's own check of its result does (the binary then exits 1).
# The measured table and how to reproduce it: docs/performance.md.
set -euo pipefail
cd "$(dirname "$0")/.."
. .ci/lib.sh

need_packages cmake g++ make libgtest-dev python3 locales libbenchmark-dev

cmake --preset bench
cmake --build --preset bench --target qxappclient_bench
# A plain number of seconds, which every Google Benchmark release accepts.
# The times and ratios it prints are not measurements.
build/bench/bench/qxappclient_bench --benchmark_min_time=0.001
