#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# What a distribution asks of the Debian packages, beyond what package.sh
# checks of their contents:
#  1. reproducible: built twice, from the checkout into build/debian/first
#     and from a copy of it elsewhere, the second run later than the first,
#     the packages (with their -dbgsym ones) are the same bytes; where they
#     differ, diffoscope shows how. The first build takes its time and
#     commit from git, the second, without .git, from SOURCE_DATE_EPOCH, set
#     to that time as a distribution sets it, and QXAPPCLIENT_SNAPSHOT_COMMIT;
#  2. the symbols files cmake/libqxlib1.symbols and
#     cmake/libqxappclient1.symbols list exactly what the built libraries
#     export (bash abi/update.sh writes them again);
#  3. lintian --pedantic: not one error or warning (every tag it finds is
#     printed; the information and pedantic ones are mended, none is left);
#  4. hardening-check on the packaged libQxLib.so.1, libqxappclient.so.1 and
#     qxapp: not one "no", but for control flow (see below);
#  5. dpkg: no file in both runtime packages; libqxappclient1 alone is
#     refused for its support library, and taken with libqxlib1 or with a
#     package that provides libqxlib.so.1 as the maker's library would;
#  6. with the first build's packages installed: pkg-config gives no -I or
#     -L of a system directory, a C program built with it runs, and cpack,
#     run again, gives the same bytes. The packages are removed at the end,
#     whatever happens; the run stops before installing anything if one of
#     them is installed already.
#   bash .ci/debian.sh
set -euo pipefail
. "$(dirname "$0")/lib.sh"

need_packages cmake g++ make pkg-config dpkg-dev file binutils git lintian devscripts

repo=$PWD
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# cpack_debs BUILD OUT: the Debian packages of BUILD in OUT.
cpack_debs() {
  # CPack says a word for every control file, and warns of the two missing
  # maintainer scripts of each runtime package on purpose
  # (docs/installing.md); shown only when it fails.
  (cd "$1" && cpack -G DEB -B "$2" >"$1/cpack.log" 2>&1) || { cat "$1/cpack.log"; fail "cpack"; }
}
# packages SOURCE BUILD CMAKE_ARGS...: a build for /usr, with debug
# information for the -dbgsym packages, of SOURCE in BUILD, and the Debian
# packages in BUILD/deb.
packages() {
  local source=$1 build=$2
  shift 2
  rm -rf "$build"
  cmake -S "$source" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
    -DQXAPPCLIENT_BUILD_TESTS=OFF -DQXAPPCLIENT_WERROR=ON "$@" >/dev/null
  cmake --build "$build" >/dev/null
  cpack_debs "$build" "$build/deb"
}

step "debian: the packages twice, from two directories at two times"
first=$repo/build/debian/first
(unset SOURCE_DATE_EPOCH && packages "$repo" "$first")
# The copy holds what the checkout holds, committed or not, without .git.
copy=$work/elsewhere/qxappclient
mkdir -p "$copy"
git ls-files -z --cached --others --exclude-standard |
  xargs -0 sh -c 'for f; do [ -f "$f" ] && printf "%s\0" "$f"; done' sh |
  tar --null -T - -cf - | tar -xf - -C "$copy"
sleep 2
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct) packages "$copy" "$work/elsewhere/build" \
  -DQXAPPCLIENT_SNAPSHOT_COMMIT="$(git rev-parse --short=12 HEAD)"
debs=()
for deb in "$first"/deb/*.deb; do
  debs+=("$deb")
  other=$work/elsewhere/build/deb/$(basename "$deb")
  [ -f "$other" ] || fail "the second build made no $(basename "$deb")"
  if ! cmp -s "$deb" "$other"; then
    need_packages diffoscope-minimal
    diffoscope "$deb" "$other" || true
    fail "$(basename "$deb") differs between the two builds (diffoscope above)"
  fi
done
[ ${#debs[@]} -eq 8 ] || fail "expected five packages and three -dbgsym ones, found: ${debs[*]}"
sha256sum "${debs[@]}" | sed "s|$first/deb/||"
echo "ok: the two builds gave the same ${#debs[@]} packages, byte for byte"

step "debian: the symbols files against the exports of the built libraries"
# -c4 fails on any symbol or library added or lost; the version, with no
# "~", is later than every symbol's, so that a lost one counts as lost.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$first/CMakeCache.txt")
for lib in libqxappclient:libqxappclient1 libQxLib:libqxlib1; do
  package=${lib#*:}
  if ! dpkg-gensymbols -p"$package" -v"$version" -e"$first/${lib%%:*}.so.1" \
    -Icmake/"$package".symbols -O"$work/$package.symbols" -c4 >"$work/symbols.diff" 2>&1; then
    cat "$work/symbols.diff"
    fail "cmake/$package.symbols is not what the library exports (above): run 'bash abi/update.sh' and commit it"
  fi
done
echo "ok: the symbols files list every export of the two libraries, and nothing else"

step "debian: lintian --pedantic"
# --fail-on makes an error or a warning fail the run; every tag is shown.
lintian_failed=
lintian --info --display-info --pedantic --fail-on error,warning "${debs[@]}" \
  >"$work/lintian" 2>&1 || lintian_failed=1
grep -v 'running with root privileges' "$work/lintian" || true
[ -z "$lintian_failed" ] || fail "lintian found errors or warnings (above)"
echo "ok: lintian --pedantic: no error, no warning"

step "debian: hardening-check"
root=$work/root
for deb in "${debs[@]}"; do dpkg-deb -x "$deb" "$root"; done
binaries=("$root"/usr/lib/*/libQxLib.so.1 "$root"/usr/lib/*/libqxappclient.so.1 "$root/usr/bin/qxapp")
# The control-flow line looks for the IBT and SHSTK property of the linked
# file, which the linker gives it only when every object going in has it.
# Our own objects have it (-fcf-protection), but the C library's start files
# (crti.o, libc_nonshared.a) of the distributions we build on are made
# without it, so no program or library linked here can show it.
hardening_failed=
hardening-check --nocfprotection "${binaries[@]}" >"$work/hardening" || hardening_failed=1
cat "$work/hardening"
# A "no" it was told to ignore (PIE for a shared library, control flow)
# ends in "(ignored)".
if [ -n "$hardening_failed" ] || grep ': no' "$work/hardening" | grep -vq '(ignored)$'; then
  fail "hardening-check found a protection missing (above)"
fi
echo "ok: hardening-check: no protection missing (control flow: see the comment above)"

step "debian: the two runtime packages, as dpkg sees them"
deb_of() { echo "$first/deb/$1_$(dpkg-deb -f "${debs[0]}" Version)_$(dpkg --print-architecture).deb"; }
standin=$(deb_of libqxlib1)
runtime=$(deb_of libqxappclient1)
tools=$(deb_of qxappclient-tools)
[ -f "$standin" ] && [ -f "$runtime" ] && [ -f "$tools" ] || fail "no runtime or tools package among: ${debs[*]}"
# files DEB: the files and links of the package, not its directories.
files() { dpkg-deb -c "$1" | awk '$1 !~ /^d/ {print $6}' | LC_ALL=C sort; }
[ -n "$(files "$standin")" ] && [ -n "$(files "$runtime")" ] || fail "a runtime package lists no file"
shared=$(LC_ALL=C comm -12 <(files "$standin") <(files "$runtime"))
[ -z "$shared" ] || fail "files in both runtime packages: $shared"
echo "ok: no file is in both $(basename "$standin") and $(basename "$runtime")"

# Everything below installs into this machine's /usr; none of these
# packages may be there already, so that what is removed at the end is
# what this run installed.
ours=(libqxlib1 libqxlib-dev libqxappclient1 libqxappclient-dev qxappclient-tools
  libqxlib1-dbgsym libqxappclient1-dbgsym qxappclient-tools-dbgsym qxappclient-maker-support)
for package in "${ours[@]}"; do
  if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -qv '^unknown ok not-installed$'; then
    fail "$package is installed on this machine already; this check installs and removes it"
  fi
done
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
remove_ours() { $sudo dpkg --purge "${ours[@]}" >/dev/null 2>&1 || true; }
trap 'remove_ours; rm -rf "$work"' EXIT

# refused WHAT NEEDED DEB...: dpkg -i of the packages fails for the
# dependency NEEDED (dpkg leaves them unpacked; they are purged again, with
# all of ours).
refused() {
  local what=$1 needed=$2
  shift 2
  if $sudo dpkg -i "$@" >"$work/dpkg.log" 2>&1; then
    fail "dpkg took $what: $(cat "$work/dpkg.log")"
  fi
  grep -qF "depends on $needed; however" "$work/dpkg.log" ||
    fail "dpkg refused $what, but not for $needed: $(cat "$work/dpkg.log")"
  remove_ours
  echo "ok: dpkg refuses $what, for $needed"
}
# taken WHAT DEB...: dpkg -i installs and configures the packages.
taken() {
  local what=$1
  shift
  $sudo dpkg -i "$@" >"$work/dpkg.log" 2>&1 || fail "dpkg refused $what: $(cat "$work/dpkg.log")"
  echo "ok: dpkg takes $what"
}
refused "libqxappclient1 alone" "libqxlib1 (>= $version~) | libqxlib.so.1" "$runtime"
taken "libqxappclient1 with libqxlib1" "$standin" "$runtime"
remove_ours

# A machine with the maker's support library: a package that provides
# libqxlib.so.1 in its name, as docs/installing.md shows, stands for it.
maker=$work/maker
mkdir -p "$maker/DEBIAN"
cat >"$maker/DEBIAN/control" <<CONTROL
Package: qxappclient-maker-support
Version: 1.0
Architecture: all
Maintainer: Local administrator <root@localhost>
Provides: libqxlib.so.1
Description: the maker's support library, installed outside dpkg
 Stands for libQxLib.so.1 as the maker's own installer put it in place.
CONTROL
dpkg-deb --root-owner-group -b "$maker" "$work/maker.deb" >/dev/null
taken "libqxappclient1 with a package that provides libqxlib.so.1" "$work/maker.deb" "$runtime"
refused "qxappclient-tools, which uses the stand-in's handler, beside the maker's library" \
  "libqxlib1 (>= $version~)" "$tools"

step "debian: the first build's packages installed, and cpack again"
taken "all the packages of the first build" "${debs[@]}"
# Under /usr, pkg-config gives only what is not the system's: the include
# directory of the headers, and the libraries.
# shellcheck disable=SC2046  # the words, without pkg-config's spacing
flags=$(echo $(pkg-config --cflags --libs qxappclient))
[ "$flags" = "-I/usr/include/qxappclient -lqxappclient -lQxLib" ] ||
  fail "pkg-config --cflags --libs qxappclient gives: $flags"
# shellcheck disable=SC2086  # a list of words
cc -std=c99 -Wall -Wextra -Wpedantic -Werror -o "$work/c_consumer" examples/c_consumer/main.c $flags
"$work/c_consumer" | grep -q '^c consumer ok' || fail "a C program built against the installed packages failed"
echo "ok: pkg-config gives $flags; a C program built with it runs without a run path"
cpack_debs "$first" "$work/again"
for deb in "${debs[@]}"; do
  cmp "$deb" "$work/again/$(basename "$deb")" ||
    fail "$(basename "$deb") differs once the first build's packages are installed: Depends: $(dpkg-deb -f "$work/again/$(basename "$deb")" Depends)"
done
remove_ours
echo "ok: with the packages installed, cpack made the same ${#debs[@]} packages; removed again"
