#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer, then
# the concurrency tests under ThreadSanitizer. A finding ends the test program
# with a non-zero status, which fails its test and this script.
#   bash .ci/sanitizers.sh
set -euo pipefail
cd "$(dirname "$0")/.."
. .ci/lib.sh
need_packages g++ "${preset_packages[@]}"

# allocator_may_return_null: the tests make the nothrow new[] return null on
# purpose, and the library must see that null rather than an abort.
export ASAN_OPTIONS="allocator_may_return_null=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"

step "AddressSanitizer and UndefinedBehaviorSanitizer: every test, the C programs included"
cmake --preset asan
cmake --build --preset asan
ctest --preset asan -j "$(nproc)"

step "ThreadSanitizer: the concurrency tests"
cmake --preset tsan
cmake --build --preset tsan
ctest --preset tsan -j "$(nproc)" -R '^Concurrency'
