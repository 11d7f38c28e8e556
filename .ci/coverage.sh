#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Line and branch coverage of appclient/ and events/ by every test, measured
# with gcov and reported with gcovr. Branches that the compiler adds for
# exceptions, and branches it can never take, are left out. Fails below 100%
# of lines or of branches.
#   bash .ci/coverage.sh
set -euo pipefail
. "$(dirname "$0")/lib.sh"
need_preset_packages g++ gcovr

step "build with coverage and run every test"
build_preset coverage
find build/coverage -name '*.gcda' -delete  # count this run only
ctest --preset coverage

step "coverage of appclient/ and events/"
# Only the two libraries' own objects are read: a test that includes a header
# with inline code carries a copy of its counters that the linker may leave
# unused, which would show that code's branches as never taken.
report=(gcovr --root . --object-directory build/coverage
  --filter 'appclient/' --filter 'events/'
  --exclude-throw-branches --exclude-unreachable-branches
  build/coverage/CMakeFiles)
"${report[@]}" --txt
"${report[@]}" --branches --txt --print-summary --fail-under-line 100 --fail-under-branch 100
