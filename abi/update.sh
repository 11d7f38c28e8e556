#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Writes the ABI baselines of the two libraries, abi/libqxappclient.abi and
# abi/libQxLib.abi, with libabigail's abidw. Run it in the commit that changes
# the ABI on purpose, and commit abi/ with the change:
#   bash abi/update.sh          rewrites abi/*.abi
#   bash abi/update.sh DIR      writes the two files to DIR instead
# It builds only the libraries, in build/abi or $QX_ABI_BUILD_DIR (kept, so a
# rerun is quick), with g++ and RelWithDebInfo: abidw reads the types from the
# debug information.
# The headers it is given are the installed ones, so the baselines describe
# exactly the types of the public headers (the layouts of QXApplication,
# EvEvent and NWApplication among them) and every exported function. Source
# locations, parameter names and paths are left out, so the files change only
# when the ABI does. Needs cmake, g++ and abidw (Debian: abigail-tools).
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
for lib in libqxappclient libQxLib; do
  abidw --headers-dir "$stage/include/qxappclient" --drop-private-types \
    --no-show-locs --no-parameter-names --no-corpus-path --no-comp-dir-path \
    --type-id-style hash --out-file "$out/$lib.abi" "$stage/lib/$lib.so.1"
  echo "wrote $out/$lib.abi"
done
