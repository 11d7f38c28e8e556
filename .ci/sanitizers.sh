#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Every test under AddressSanitizer with UndefinedBehaviorSanitizer, then
# under ThreadSanitizer, each built once with gcc and once with clang. A
# finding ends the test program with a non-zero status, which fails its test
# and this script.
#   bash .ci/sanitizers.sh
set -euo pipefail
. "$(dirname "$0")/lib.sh"
need_preset_packages g++ clang libclang-rt-14-dev

# allocator_may_return_null: the tests make the nothrow new[] return null on
# purpose, and the library must see that null rather than an abort.
export ASAN_OPTIONS="allocator_may_return_null=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"

for preset in asan asan-clang tsan tsan-clang; do
  step "$preset: every test, the C programs included"
  build_preset "$preset"
  ctest --preset "$preset"
done
