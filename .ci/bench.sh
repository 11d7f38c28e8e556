#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Benchmarks: builds them with the Release preset "bench", runs each once
# for a very short time (a benchmark whose check of its result fails makes
# the binary exit 1), then holds the instruction count of every benchmark,
# counted by callgrind, to bench/instructions.baseline: one that grows by
# more than 2% fails. It judges no timing. The figures and the commands that
# reproduce them: docs/performance.md.
set -euo pipefail
. "$(dirname "$0")/lib.sh"

# valgrind before the build: the benchmarks mark their measured loops for
# callgrind only when its header is there.
need_packages cmake g++ ninja-build libbenchmark-dev valgrind

# The count builds the preset, which the run below then uses.
step "instruction counts against bench/instructions.baseline"
bash bench/instructions.sh --check

step "every benchmark once, briefly"
# A plain number of seconds, which every Google Benchmark release accepts.
# The times it prints are not measurements.
build/bench/bench/qxappclient_bench --benchmark_min_time=0.001
# The index's memory per entry (the "shared" figure fails the run above 160).
build/bench/bench/qxappindex_bench --benchmark_min_time=0.001
