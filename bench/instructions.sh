#!/usr/bin/env bash
# Instructions per operation, counted by callgrind: ours beside the naive
# form and the floor, as the benchmark's table shows times. Counts do not
# move with code placement, caches or load the way times do, so they tell a
# real difference from a layout effect.
#
#   bench/instructions.sh [BENCH_BINARY] [benchmark flags, e.g. --benchmark_filter=copy]
#
# Needs valgrind (apt-get install valgrind) at build time too: the binary
# marks its measured loops only when <valgrind/callgrind.h> was found.
set -euo pipefail
bin=${1:-build/bench/bench/qxappclient_bench}
[ $# -gt 0 ] && shift
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$out/cg.out" \
  "$bin" --benchmark_min_time=0.01 "$@" >"$out/log" 2>&1 || {
  cat "$out/log" >&2
  exit 1
}

# Each dump holds one run of one benchmark loop, labelled "name iterations";
# the last run of a name is the one its benchmark reports.
for dump in $(ls -v "$out"/cg.out.*); do
  label=$(sed -n 's/^desc: Trigger: Client Request: //p' "$dump")
  total=$(sed -n 's/^totals: *//p' "$dump" | cut -d' ' -f1)
  [ -n "$label" ] && echo "$label ${total:-0}"
done | awk '
  {
    split($1, part, "/")
    row = part[1] "|" (3 in part ? part[3] : "-")
    if (!(row in seen)) { seen[row] = 1; order[++rows] = row }
    count[row, part[2]] = $3 / $2
  }
  function ratio(a, b) { return a > 0 && b > 0 ? sprintf("%.2f", a / b) : "-" }
  END {
    if (rows == 0) { print "no measured loops: was the binary built with valgrind/callgrind.h?" > "/dev/stderr"; exit 1 }
    print "| operation | length | ours | naive | floor | ours/naive | ours/floor |"
    print "|---|---:|---:|---:|---:|---:|---:|"
    for (i = 1; i <= rows; ++i) {
      r = order[i]; split(r, key, "|")
      o = count[r, "ours"]; n = count[r, "naive"]; f = count[r, "floor"]
      printf "| %s | %s | %.0f | %.0f | %.0f | %s | %s |\n", key[1], key[2], o, n, f, ratio(o, n), ratio(o, f)
    }
  }'
