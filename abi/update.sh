#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Writes the ABI baselines of the two libraries, abi/libqxappclient.abi and
# abi/libQxLib.abi, with libabigail's abidw; the version node of each export
# of libqxappclient, abi/libqxappclient.versions; and the Debian symbols
# files of their packages, cmake/libqxappclient1.symbols and
# cmake/libqxlib1.symbols, with dpkg-gensymbols. Run it in the commit that
# changes the exports on purpose, and commit abi/ and the two symbols files
# with the change:
#   bash abi/update.sh          rewrites abi/* and cmake/*.symbols
#   bash abi/update.sh DIR      writes the five files to DIR instead
# It builds only the libraries, in build/abi or $QX_ABI_BUILD_DIR (kept, so a
# rerun is quick), with g++ and RelWithDebInfo: abidw reads the types from the
# debug information.
# The headers it is given are the installed ones, so the baselines describe
# exactly the types of the public headers (the layouts of QXApplication,
# EvEvent and NWApplication among them) and every exported function. Source
# locations, parameter names and paths are left out, so the files change only
# when the ABI does. Needs cmake, g++, abidw (Debian: abigail-tools) and
# dpkg-gensymbols (dpkg-dev).
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-abi}")
build=${QX_ABI_BUILD_DIR:-build/abi}
stage=$build/stage

# The prefix map keeps the checkout's own path out of the debug information.
CXX=g++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_LIBDIR=lib \
  -DCMAKE_CXX_FLAGS="-fdebug-prefix-map=$PWD=." \
  -DQXAPPCLIENT_BUILD_TESTS=OFF -DQXAPPCLIENT_BUILD_TOOLS=OFF -DQXAPPCLIENT_BUILD_BENCH=OFF \
  -DQXAPPCLIENT_BUILD_FUZZ=OFF -DQXAPPCLIENT_SANITIZE= -DQXAPPCLIENT_COVERAGE=OFF >/dev/null
cmake --build "$build" --target QxLib qxappclient >/dev/null
rm -rf "$stage"
cmake --install "$build" --prefix "$stage" >/dev/null

mkdir -p "$out"

# "NODE SYMBOL" a line, sorted: the version node each export carries
# ("(none)" for one without), the nodes' own symbols left out. abidiff does
# not see a symbol's version, so .ci/abi.sh compares this list. The node of
# the release being made, QXAPPCLIENT_X.Y while the newest entry of
# ChangeLog.md is "## X.Y.0 (unreleased)", is open: its lines are written as
# the library has them. Every other node is closed, its release made: it
# takes no symbol more (one that fell into it by a wildcard of
# cmake/qxappclient.map is new after the release, and belongs in a node of
# its own), so the script stops, writing nothing, rather than add one to it
# in abi/. A private symbol that the ABI promise lets go may leave it.
versions=$out/libqxappclient.versions
open=$(sed -n '/^## /{s/^## \([0-9]*\)\.\([0-9]*\)\.0 (unreleased)$/QXAPPCLIENT_\1.\2/p;q}' ChangeLog.md)
nm -D --defined-only --with-symbol-versions --format=posix "$stage/lib/libqxappclient.so.1" |
  awk '$2 != "A" { n = split($1, part, "@"); print (n > 1 ? part[n] : "(none)"), part[1] }' |
  LC_ALL=C sort >"$build/libqxappclient.versions"
if [ "$versions" = "$PWD/abi/libqxappclient.versions" ] && [ -f "$versions" ]; then
  mapfile -t added < <(LC_ALL=C comm -13 "$versions" "$build/libqxappclient.versions" |
    awk -v open="$open" '$1 != open')
  if [ ${#added[@]} -ne 0 ]; then
    echo "abi/update.sh: symbols new in a released version node (NODE SYMBOL):" >&2
    printf '  %s\n' "${added[@]}" >&2
    echo "A symbol added after a release goes in the next release's node, named in" \
      "cmake/qxappclient.map. Nothing written." >&2
    exit 1
  fi
fi
cp "$build/libqxappclient.versions" "$versions"
echo "wrote $versions"

for lib in libqxappclient libQxLib; do
  abidw --headers-dir "$stage/include/qxappclient" --drop-private-types \
    --no-show-locs --no-parameter-names --no-corpus-path --no-comp-dir-path \
    --type-id-style hash --out-file "$out/$lib.abi" "$stage/lib/$lib.so.1"
  echo "wrote $out/$lib.abi"
done

# A symbol keeps the version the file gives it; a new one gets this
# version with "~", which every snapshot of it and its release satisfy (it
# is made without "~", so that dpkg-gensymbols drops the symbols the
# library no longer has, then given it). The maker's support library has
# the functions libqxappclient uses of libQxLib since 1.0, so a symbol new in
# libQxLib is the stand-in's own: it takes the dependency template 1,
# libqxlib1 alone, which the maker's library does not satisfy.
symbols_out=$(realpath -m "${1:-cmake}")
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
for lib in libqxappclient:libqxappclient1 libQxLib:libqxlib1; do
  package=${lib#*:}
  template=cmake/$package.symbols
  new=$(mktemp)
  dpkg-gensymbols -p"$package" -v"$version" -e"$stage/lib/${lib%%:*}.so.1" -I"$template" \
    -O"$new" -c0 -q
  template_id=
  [ "$package" = libqxlib1 ] && template_id=1
  awk -v version="$version" -v id="$template_id" '
    NR == FNR { if (/^ /) old[$1] = 1; next }
    /^ / && !($1 in old) { $0 = " " $1 " " version "~" (id == "" ? "" : " " id) }
    { print }' "$template" "$new" >"$new.out"
  mv "$new.out" "$symbols_out/$package.symbols"
  rm "$new"
  echo "wrote $symbols_out/$package.symbols"
done
