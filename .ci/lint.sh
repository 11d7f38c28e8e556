#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Static analysis of our sources: clang-format over every C and C++ file of
# the repo, then clang-tidy with the checked-in .clang-tidy, in two versions
# (14, Debian's own, and 19, whose checks are newer), and cppcheck, all over
# the compile commands of a configured build (no compiling needed). Any
# finding fails.
#   bash .ci/lint.sh
set -euo pipefail
. "$(dirname "$0")/lib.sh"
need_packages cmake g++ ninja-build clang-format clang-tidy-14 clang-tidy-19 cppcheck

# Every C and C++ file of the repo, tracked or new and not ignored, in the
# style of .clang-format; its first comment is the command that formats them.
step "clang-format"
mapfile -t format_files < <(git ls-files --cached --others --exclude-standard '*.h' '*.c' '*.cpp')
clang-format --dry-run --Werror "${format_files[@]}"
echo "clang-format: ${#format_files[@]} files formatted"

step "compile commands (build/lint, configured only)"
cmake --preset default -B build/lint -DQXAPPCLIENT_BUILD_TESTS=OFF \
  -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null

# Headers (netmsg/ has nothing else) are checked where these include them.
sources=(appclient/*.cpp events/*.cpp tools/*.cpp)

for version in 14 19; do
  step "clang-tidy $version: ${sources[*]}"
  "clang-tidy-$version" -p build/lint --quiet "${sources[@]}"
  echo "clang-tidy $version: no findings"
done

step "cppcheck"
# Suppressed, with the reason:
#   useInitializationList  constructors store the fields in the body, in the order appclient/qxappclient.h gives
# __GLIBC__ defined as the compiler sees it: cppcheck reads no system header,
# and without it would stop at the #error of appclient/qxappindex.cpp and
# check nothing of that file.
cppcheck --project=build/lint/compile_commands.json -D__GLIBC__=2 \
  --enable=warning,style,performance,portability --inline-suppr --error-exitcode=1 --quiet \
  --suppress=useInitializationList
echo "cppcheck: no findings"
