#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# valgrind memcheck over the whole plain test program and the C test programs,
# leaks counted as errors.
#   bash .ci/valgrind.sh
set -euo pipefail
. "$(dirname "$0")/lib.sh"
need_preset_packages g++ valgrind

step "build (default preset; nothing to do when .ci/run built it already)"
build_preset default

# nouserintercepts: the test programs replace operator new and the nothrow
# new[] to inject failures; valgrind must leave those replacements in place.
memcheck=(valgrind --quiet --tool=memcheck
  --soname-synonyms=somalloc=nouserintercepts
  --leak-check=full --errors-for-leak-kinds=definite,indirect
  --show-leak-kinds=definite,indirect --track-origins=yes
  --error-exitcode=1)

step "valgrind memcheck: every test in one run"
"${memcheck[@]}" build/default/tests/qxappclient_tests --gtest_brief=1

step "valgrind memcheck: the C programs"
for program in c_interface_c99 c_interface_c11 c_allocation; do
  "${memcheck[@]}" "build/default/tests/$program"
done
step "valgrind memcheck: beside the minimal support library"
# As CTest runs it (tests/minimal_support/CMakeLists.txt says why).
for program in minimal_support_test refusal_reasons_test; do
  LD_BIND_NOW=1 LD_LIBRARY_PATH=build/default/tests/minimal_support/lib:build/default \
    "${memcheck[@]}" "build/default/tests/minimal_support/$program"
done
echo "valgrind: no errors, no leaks"
