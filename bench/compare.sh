#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Compares the benchmarks of the working tree (the change, committed or not)
# with those of a base commit: builds both the same way, then runs both in
# one go on this machine.
#
#   bash bench/compare.sh [BASE]      BASE: the commit to compare with (HEAD)
#
# Times: every benchmark of both builds repeated, one build after the other,
# then compared by Google Benchmark's own tools/compare.py (Debian:
# libbenchmark-tools, with python3-scipy), with the U test of the
# repetitions. Then the instruction count of every benchmark of
# both (bench/instructions.sh): exact, for where the times are too noisy to
# tell; a count more than 2% above the base's is marked FAIL, as CI would.
#
# Settings, from the environment:
#   QX_BENCH_REPETITIONS  repetitions of each benchmark (10)
#   QX_BENCH_MIN_TIME     seconds each repetition runs at least (0.1)
#   QX_BENCH_FILTER       a --benchmark_filter for the times, e.g. copy
#   QX_BENCH_CPU          a core to pin the timed runs to, e.g. 3
#
# The base is extracted into build/compare/<commit>/src and built there with
# its own preset "bench"; a second comparison with the same base reuses it.
# The results of both sides stay beside it (base.json, change.json,
# base.counts, change.counts). Exits 1 when a count grew by more than 2%.
set -euo pipefail
. "$(dirname "$0")/../.ci/lib.sh"
need_packages cmake g++ make libgtest-dev libbenchmark-dev libbenchmark-tools python3 python3-scipy \
  valgrind

base=$(git rev-parse --verify "${1:-HEAD}^{commit}")
out=build/compare/$base
src=$out/src
bin=build/bench/bench/qxappclient_bench

step "the base, $(git log -1 --format='%h %s' "$base")"
if [ ! -d "$src" ]; then
  mkdir -p "$src.new"
  git archive "$base" | tar -x -C "$src.new"
  mv "$src.new" "$src"
fi
(cd "$src" && cmake --preset bench >/dev/null && cmake --build --preset bench --target qxappclient_bench >/dev/null)

step "the change, the working tree"
cmake --preset bench >/dev/null
cmake --build --preset bench --target qxappclient_bench >/dev/null

step "times: base against change"
pin=()
[ -n "${QX_BENCH_CPU:-}" ] && pin=(taskset -c "$QX_BENCH_CPU")
# timed BINARY JSON: every benchmark, repeated, into JSON.
timed() {
  "${pin[@]}" "$1" --benchmark_repetitions="${QX_BENCH_REPETITIONS:-10}" \
    --benchmark_min_time="${QX_BENCH_MIN_TIME:-0.1}" \
    ${QX_BENCH_FILTER:+--benchmark_filter="$QX_BENCH_FILTER"} \
    --benchmark_out="$2" --benchmark_out_format=json >/dev/null
}
timed "$src/$bin" "$out/base.json"
timed "$bin" "$out/change.json"
# Debian's python3, which has the scipy that compare.py needs, whatever
# python3 comes first on the PATH.
/usr/bin/python3 /usr/share/benchmark/compare.py -a --no-color benchmarks \
  "$out/base.json" "$out/change.json"

step "instructions per operation: base against change"
bash bench/instructions.sh "$src/$bin" >"$out/base.counts"
bash bench/instructions.sh "$bin" >"$out/change.counts"
bash bench/instructions.sh --compare "$out/base.counts" "$out/change.counts"
