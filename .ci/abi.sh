#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# ABI guard: builds the two libraries, describes their ABI with abidw exactly
# as abi/update.sh does, and compares it with the committed baselines in abi/
# using abidiff. Any difference fails, compatible ones (an added function)
# included: a change of the ABI is made on purpose, by rerunning
# abi/update.sh and committing abi/ in the same commit.
# abidiff does not see symbol versions, so the version node of every export
# of libqxappclient is held to abi/libqxappclient.versions: an export without
# a node, or a symbol that carries a node whose list there does not name it
# (such as one added after 1.0.0 that fell into QXAPPCLIENT_1.0 by the
# version script's wildcards), fails; libQxLib, as the maker's library,
# defines no version node.
# Then checks on the built libraries: libqxappclient imports of the support
# library exactly the five functions the maker's libQxLib provides; a
# program written against the 1.0 headers (abi/1.0) builds and runs with
# these libraries; one linked against an unversioned build of the same
# sources runs with the versioned library; and one that needs a node the
# library lacks is refused by the loader at start.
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

step "abi: the version nodes of the exports"
if grep -q '^(none) ' "$current/libqxappclient.versions"; then
  echo "FAIL: libqxappclient exports symbols without a version node:" >&2
  sed -n 's/^(none) /  /p' "$current/libqxappclient.versions" >&2
  failed=1
fi
# comm: the lines of the library alone, then those of abi/ alone.
mapfile -t added < <(LC_ALL=C comm -13 abi/libqxappclient.versions \
  "$current/libqxappclient.versions" | grep -v '^(none) ')
mapfile -t gone < <(LC_ALL=C comm -23 abi/libqxappclient.versions "$current/libqxappclient.versions")
if [ ${#added[@]} -ne 0 ]; then
  echo "FAIL: symbols that carry a version node whose list in abi/libqxappclient.versions" \
    "does not name them (NODE SYMBOL):" >&2
  printf '  %s\n' "${added[@]}" >&2
  echo "A symbol new since a node's release goes in a node of its own, named in" \
    "cmake/qxappclient.map; one new in the release being made: run 'bash abi/update.sh'." >&2
  failed=1
fi
if [ ${#gone[@]} -ne 0 ]; then
  echo "FAIL: symbols of abi/libqxappclient.versions the library does not export so (NODE SYMBOL):" >&2
  printf '  %s\n' "${gone[@]}" >&2
  failed=1
fi
if [ $((${#added[@]} + ${#gone[@]})) -eq 0 ]; then
  echo "ok: every export of libqxappclient carries the node abi/libqxappclient.versions gives it:" \
    "$(cut -d' ' -f1 "$current/libqxappclient.versions" | uniq -c | xargs)"
fi
abi_failed=$failed

build=${QX_ABI_BUILD_DIR:-build/abi}
stage=$build/stage
libdir=$(realpath "$stage/lib")
if objdump -p "$libdir/libQxLib.so.1" | grep -q '^Version definitions:'; then
  echo "FAIL: libQxLib.so.1 defines version nodes; the maker's library has none:" >&2
  objdump -p "$libdir/libQxLib.so.1" | sed -n '/^Version definitions:/,/^$/p' >&2
  failed=1
else
  echo "ok: libQxLib.so.1 defines no version node"
fi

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

# The sources built by hand as a shared library with the same SONAME and no
# version script, as a build before the version nodes made it: a program
# linked against it asks for no node of libqxappclient, and the loader binds
# its unversioned references to the versioned library's symbols.
step "abi: a program linked against an unversioned build, run with the versioned library"
unversioned=$current/unversioned
mkdir -p "$unversioned"
g++ -std=c++17 -O2 -fPIC -shared -fvisibility=hidden -fvisibility-inlines-hidden \
  -DQXAPPCLIENT_BUILDING -I . -I "$build/include" appclient/*.cpp \
  -Wl,-soname,libqxappclient.so.1 -L"$libdir" -lQxLib -o "$unversioned/libqxappclient.so.1"
ln -sf libqxappclient.so.1 "$unversioned/libqxappclient.so"
g++ -std=c++17 -I abi/1.0/include abi/1.0/user.cpp -o "$unversioned/user" \
  -L"$unversioned" -lqxappclient -L"$libdir" -lQxLib
cc -std=c99 -I . -I "$build/include" examples/c_consumer/main.c \
  -o "$unversioned/c_consumer" -L"$unversioned" -lqxappclient -Wl,-rpath-link,"$libdir"
for program in user c_consumer; do
  if objdump -p "$unversioned/$program" | grep -q 'required from libqxappclient.so.1:'; then
    echo "FAIL: $program, linked against the unversioned build, asks for a version node" >&2
    failed=1
  elif LD_LIBRARY_PATH=$libdir LD_BIND_NOW=1 "$unversioned/$program" >/dev/null; then
    echo "ok: $program, linked against an unversioned build, runs with the versioned library"
  else
    echo "FAIL: $program, linked against an unversioned build, does not run with the versioned library" >&2
    failed=1
  fi
done

# A library of the same SONAME whose one export is in a node after 1.0, as
# a later release would have it, and a program linked against it that
# prints a line before it calls that export: with this tree's library, the
# loader refuses the program before main runs, naming the missing node.
step "abi: a program that needs a node the library lacks, refused at start"
later=$current/later
mkdir -p "$later"
echo 'void qx_later_call(void) {}' >"$later/later.c"
printf '%s\n' 'QXAPPCLIENT_1.0 { local: *; };' \
  'QXAPPCLIENT_1.99 { global: qx_later_call; } QXAPPCLIENT_1.0;' >"$later/later.map"
cc -shared -fPIC "$later/later.c" -Wl,-soname,libqxappclient.so.1 \
  -Wl,--version-script="$later/later.map" -o "$later/libqxappclient.so.1"
ln -sf libqxappclient.so.1 "$later/libqxappclient.so"
printf '%s\n' '#include <stdio.h>' 'void qx_later_call(void);' \
  'int main(void) { puts("started"); qx_later_call(); return 0; }' >"$later/needs.c"
cc "$later/needs.c" -o "$later/needs" -L"$later" -lqxappclient
if LD_LIBRARY_PATH=$libdir "$later/needs" >"$later/out" 2>"$later/err"; then
  echo "FAIL: a program that needs QXAPPCLIENT_1.99 ran with this library" >&2
  failed=1
elif [ -s "$later/out" ] || ! grep -qF "version \`QXAPPCLIENT_1.99' not found" "$later/err"; then
  echo "FAIL: a program that needs QXAPPCLIENT_1.99 was not refused at start for it:" >&2
  cat "$later/out" "$later/err" >&2
  failed=1
else
  echo "ok: refused at start: $(cat "$later/err")"
fi

if [ "$abi_failed" -ne 0 ]; then
  echo "If the ABI change is intended, run 'bash abi/update.sh' and commit abi/ with it;" \
    "docs/maintaining.md, 'ABI promise', says which changes .so.1 may take." >&2
fi
[ "$failed" -eq 0 ]
