#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The concurrency tests under valgrind's two thread checkers, helgrind and
# DRD (TSan is the third: .ci/sanitizers.sh). Any error of either fails,
# whatever its kind: a lock-order report or a signal without its mutex held
# counts as a data race does. valgrind's default suppressions stay on: they
# cover glibc's own internals, which the checkers cannot model.
#   bash .ci/races.sh
set -euo pipefail
. "$(dirname "$0")/lib.sh"
need_preset_packages g++ valgrind

step "build (default preset; nothing to do when .ci/run built it already)"
build_preset default

for tool in helgrind drd; do
  step "valgrind $tool: the concurrency tests"
  valgrind --quiet --tool="$tool" --error-exitcode=1 \
    build/default/tests/qxappclient_tests --gtest_filter='Concurrency*' --gtest_brief=1
done
echo "races: helgrind and DRD report no error"
