#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Instructions per operation of every benchmark, counted by callgrind. The
# counts are exact and repeat from run to run, where times move with code
# placement, caches and load, so they tell a real change from noise.
#
#   bash bench/instructions.sh [BINARY] [benchmark flags]
#       prints "benchmark count" a line; BINARY defaults to the preset
#       "bench"'s build, build/bench/bench/qxappclient_bench
#       (build/bench/bench/qxappindex_bench holds the index's benchmarks)
#   bash bench/instructions.sh --compare OLD NEW
#       compares two such lists benchmark by benchmark; exits 1 when one
#       grows by more than 2% or is missing from NEW
#   bash bench/instructions.sh --check
#       builds the preset "bench", counts, and compares the counts with
#       bench/instructions.baseline (the CI gate), and holds the index's
#       lookups and adds to their goals (see goals below)
#   bash bench/instructions.sh --update
#       builds, counts, and rewrites bench/instructions.baseline: run it in
#       the commit of a deliberate change of the counts, or of a new
#       toolchain, and commit the baseline with it
#
# Needs valgrind (Debian: valgrind) already when the benchmarks are built:
# they mark their measured loops only when <valgrind/callgrind.h> is found.
set -euo pipefail
cd "$(dirname "$0")/.."

baseline=bench/instructions.baseline
limit=2  # percent a count may grow by
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# What the counts depend on beside the library's own code: the compiler, the
# C library (whose string functions are picked by the processor), valgrind
# and Google Benchmark.
toolchain() {
  printf '%s; glibc %s; %s; Google Benchmark %s; %s\n' "$(g++ --version | head -n 1)" \
    "$(getconf GNU_LIBC_VERSION | cut -d' ' -f2)" "$(valgrind --version)" \
    "$(dpkg-query -W -f='${Version}' libbenchmark-dev 2>/dev/null || echo unknown)" \
    "$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)"
}

build() {
  cmake --preset bench >/dev/null
  cmake --build --preset bench --target qxappclient_bench qxappindex_bench >/dev/null
}

# Both programs' counts, one list.
countAll() {
  count build/bench/bench/qxappclient_bench
  count build/bench/bench/qxappindex_bench
}

# goals COUNTS: a lookup of the index does not grow with it (its count at
# 10^6 entries within 10% of that at 10^3), and costs at most a number of
# compares of the same records plus 150 instructions: 3 by number string,
# 2.5 by 16-character names. Both lookups are held to both goals. An add of
# a new entry to the index of 10^6 entries costs at most 2,500.
goals() {
  awk '
    { count[$1] = $2 }
    function flat(name,   small, large, change) {
      small = count[name "/1000"]; large = count[name "/1000000"]
      change = 100 * (large - small) / small
      printf "%-24s %8.1f at 10^3, %8.1f at 10^6: %+.1f%%", name, small, large, change
      if (change > 10 || change < -10) { print "  FAIL: more than 10% apart"; ++failed } else print "  ok"
    }
    function cheap(name, times, compare,   limit) {
      limit = times * count[compare] + 150
      printf "%-24s %8.1f against %s x %s + 150 = %.1f", name, count[name "/1000000"], times, compare, limit
      if (count[name "/1000000"] <= limit) print "  ok"; else { print "  FAIL"; ++failed }
    }
    function atMost(name, limit) {
      printf "%-24s %8.1f against %d", name, count[name], limit
      if (name in count && count[name] <= limit) print "  ok"; else { print "  FAIL"; ++failed }
    }
    END {
      flat("indexFindNumber"); flat("indexFindNames")
      cheap("indexFindNumber", 3, "indexCompareNumber")
      cheap("indexFindNames", 2.5, "indexCompareNames")
      atMost("indexAdd/1000000", 2500)
      exit failed > 0
    }' "$1"
}

# count BINARY [flags]: "benchmark count" for every benchmark run.
count() {
  local bin=$1
  shift
  local out=$work/callgrind
  rm -rf "$out" && mkdir "$out"
  valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$out/cg.out" \
    "$bin" "$@" >"$out/log" 2>&1 || {
    cat "$out/log" >&2
    echo "instructions: $bin failed under callgrind" >&2
    return 1
  }
  # Each dump holds one benchmark loop, labelled "name iterations".
  local dump label total
  for dump in "$out"/cg.out.*; do
    [ -e "$dump" ] || continue
    label=$(sed -n 's/^desc: Trigger: Client Request: //p' "$dump")
    total=$(sed -n 's/^totals: *//p' "$dump" | cut -d' ' -f1)
    [ -n "$label" ] && echo "${dump##*.} $label ${total:-0}"
  done | sort -n | awk '
    { count[$2] = $4 / $3; if (!($2 in seen)) { seen[$2] = 1; order[++n] = $2 } }
    END {
      if (n == 0) {
        print "instructions: no measured loops; was the binary built with valgrind/callgrind.h?" > "/dev/stderr"
        exit 1
      }
      for (i = 1; i <= n; ++i) printf "%s %.1f\n", order[i], count[order[i]]
    }'
}

# compare OLD NEW: the two lists side by side, in NEW's order, then the
# benchmarks OLD has and NEW lacks. Comment lines (#) are skipped.
compare() {
  awk -v limit="$limit" '
    /^#/ || NF < 2 { next }
    FNR == NR { old[$1] = $2; oldOrder[++oldRows] = $1; next }
    {
      seen[$1] = 1
      if (!($1 in old)) { printf "%-28s %10s %10.1f  new: no baseline\n", $1, "-", $2; ++added; next }
      change = old[$1] > 0 ? 100 * ($2 - old[$1]) / old[$1] : 0
      note = ""
      if (change > limit) { note = "  FAIL: more than " limit "% more"; ++grown }
      else if (change < -limit) note = "  fewer by more than " limit "%"
      printf "%-28s %10.1f %10.1f %+7.2f%%%s\n", $1, old[$1], $2, change, note
    }
    END {
      for (i = 1; i <= oldRows; ++i) {
        if (!(oldOrder[i] in seen)) { printf "%-28s %10.1f %10s  FAIL: gone\n", oldOrder[i], old[oldOrder[i]], "-"; ++gone }
      }
      printf "\n%d more than %s%% above the old count, %d gone, %d new\n", grown, limit, gone, added
      exit (grown + gone > 0)
    }' "$1" "$2"
}

case "${1:-}" in
  --compare)
    [ $# -eq 3 ] || { echo "usage: $0 --compare OLD NEW" >&2; exit 2; }
    printf '%-28s %10s %10s %8s\n' benchmark old new change
    compare "$2" "$3"
    ;;
  --check)
    build
    current=$work/counts
    countAll >"$current"
    echo "the index's lookups against their goals:"
    goals "$current" || { echo "FAIL: an index lookup misses its goal (above)." >&2; exit 1; }
    echo
    printf '%-28s %10s %10s %8s\n' benchmark baseline now change
    if compare "$baseline" "$current"; then
      exit 0
    fi
    echo >&2
    echo "FAIL: instruction counts differ from $baseline (above)." >&2
    echo "Counted with:  $(toolchain)" >&2
    echo "Baseline from: $(sed -n 's/^# toolchain: //p' "$baseline")" >&2
    echo "A deliberate change, or a new toolchain, updates the baseline in the same commit:" \
      "bash bench/instructions.sh --update" >&2
    exit 1
    ;;
  --update)
    build
    current=$work/counts
    countAll >"$current"
    {
      echo "# Instructions per operation of each benchmark, counted by callgrind on the"
      echo "# Release build of the preset \"bench\". .ci/bench.sh fails when one grows by"
      echo "# more than ${limit}%. Rewritten by 'bash bench/instructions.sh --update' in the"
      echo "# commit of a deliberate change of the counts, or of a new toolchain."
      echo "# toolchain: $(toolchain)"
      cat "$current"
    } >"$baseline"
    echo "wrote $baseline ($(grep -vc '^#' "$baseline") benchmarks)"
    ;;
  -*)
    echo "usage: $0 [BINARY] [benchmark flags] | --compare OLD NEW | --check | --update" >&2
    exit 2
    ;;
  *)
    bin=${1:-build/bench/bench/qxappclient_bench}
    [ $# -gt 0 ] && shift
    count "$bin" "$@"
    ;;
esac
