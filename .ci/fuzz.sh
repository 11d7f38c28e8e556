#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Replays the committed corpora, then runs each libFuzzer target for a bounded
# time from its seed corpus in fuzz/corpus/<target>/. Fails on any finding;
# the input that found it is left in build/fuzz/findings/<target>/, and once
# the fault is mended it goes into fuzz/corpus/<target>/, where CTest replays
# it from then on.
#   bash .ci/fuzz.sh            # QX_FUZZ_SECONDS per target, 60 by default
set -euo pipefail
. "$(dirname "$0")/lib.sh"
need_preset_packages clang libclang-rt-14-dev

export ASAN_OPTIONS="allocator_may_return_null=1:detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
seconds="${QX_FUZZ_SECONDS:-60}"
targets=(numbers_fuzzer operations_fuzzer receive_fuzzer c_interface_fuzzer index_fuzzer)

step "build the fuzz targets (clang, ASan, UBSan, libFuzzer)"
build_preset fuzz --target "${targets[@]}"

step "replay the committed corpora"
ctest --test-dir build/fuzz -R '^fuzz\.' --no-tests=error --output-on-failure

for target in "${targets[@]}"; do
  step "fuzz $target for ${seconds}s"
  work="build/fuzz/corpus/$target"    # what this run adds; the seeds stay as they are
  findings="build/fuzz/findings/$target"
  log="build/fuzz/$target.log"
  mkdir -p "$work" "$findings"
  if ! "build/fuzz/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="$findings/" "$work" "fuzz/corpus/$target" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "$target: FINDING; the input is in $findings/"
    exit 1
  fi
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")"
  seeds="$(find "fuzz/corpus/$target" -type f | wc -l)"
  echo "$target: $runs executions in ${seconds}s, no finding; seed corpus $seeds files"
done
