#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# ABI guard: builds the two libraries, describes their ABI with abidw exactly
# as abi/update.sh does, and compares it with the committed baselines in abi/
# using abidiff. Any difference fails, compatible ones (an added function)
# included: a change of the ABI is made on purpose, by rerunning
# abi/update.sh and committing abi/ in the same commit.
# Then two checks on the built libraries: libqxappclient imports of the
# support library exactly the five functions the maker's libQxLib provides,
# and a program written against the 1.0 headers (abi/1.0) builds and runs
# with these libraries.
set -euo pipefail
. "$(dirname "$0")/lib.sh"

need_packages cmake g++ make abigail-tools dpkg-dev

current=$(mktemp -d)
trap 'rm -rf "$current"' EXIT
bash abi/update.sh "$current" >/dev/null

failed=0
for lib in libqxappclient libQxLib; do
  if abidiff abi/$lib.abi "$current/$lib.abi"; then
    echo "ok: $lib matches abi/$lib.abi"
  else
    echo "FAIL: the ABI of $lib differs from abi/$lib.abi (abidiff status $?)" >&2
    failed=1
  fi
done
abi_failed=$failed

stage=${QX_ABI_BUILD_DIR:-build/abi}/stage
libdir=$(realpath "$stage/lib")

# What libqxappclient may import of the support library, demangled: EvEvent's
# default constructor and destructor (each name stands for both of its ABI
# variants), addArgument, CriticalEvent and littleEndianInt. Any other symbol
# the stand-in defines, or that names its types or its C bridge, fails: the
# library would not load beside the maker's libQxLib.
step "abi: what libqxappclient imports of libQxLib"
allowed=("EvEvent::EvEvent()" "EvEvent::~EvEvent()" "EvEvent::addArgument(void const*, int)"
  "EvEvent::CriticalEvent(int, long long, int)" "littleEndianInt(int*)")
mapfile -t provided < <(nm -D --defined-only --format=posix "$libdir/libQxLib.so.1" | cut -d' ' -f1)
mapfile -t imported < <(nm -D --undefined-only --format=posix "$libdir/libqxappclient.so.1" |
  cut -d' ' -f1)
bad=()
for symbol in "${imported[@]}"; do
  name=$(c++filt "$symbol")
  if printf '%s\n' "${provided[@]}" | grep -qxF "$symbol" ||
    [[ $name =~ Ev(Event|Argument|Report|Handler)|littleEndianInt|^ev_ ]]; then
    printf '%s\n' "${allowed[@]}" | grep -qxF "$name" || bad+=("$name")
  fi
done
if [ ${#bad[@]} -ne 0 ]; then
  printf 'FAIL: libqxappclient imports of libQxLib more than its five functions:\n' >&2
  printf '  %s\n' "${bad[@]}" >&2
  failed=1
else
  echo "ok: libqxappclient imports of libQxLib only: ${allowed[*]}"
fi

# The 1.0 headers are a copy, so that the check needs no history of the
# repository. LD_BIND_NOW: every symbol the program needs is bound at start.
step "abi: a program built with the 1.0 headers, run with these libraries"
if g++ -std=c++17 -Wall -Wextra -Wpedantic -Werror -I abi/1.0/include abi/1.0/user.cpp \
  -o "$current/user" -L"$libdir" -lqxappclient -lQxLib -Wl,-rpath,"$libdir" &&
  LD_BIND_NOW=1 "$current/user"; then
  echo "ok: the 1.0 headers build and run with these libraries"
else
  echo "FAIL: a program built with the 1.0 headers does not run with these libraries" >&2
  failed=1
fi

if [ "$abi_failed" -ne 0 ]; then
  echo "If the ABI change is intended, run 'bash abi/update.sh' and commit abi/ with it;" \
    "docs/maintaining.md, 'ABI promise', says which changes .so.1 may take." >&2
fi
[ "$failed" -eq 0 ]
