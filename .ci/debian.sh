#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# What a distribution asks of the Debian packages, beyond what package.sh
# checks of their contents:
#  1. reproducible: built twice, from the checkout into build/debian/first
#     and from a copy of it elsewhere, the second run later than the first,
#     the three packages are the same bytes; where they differ, diffoscope
#     shows how. The first build takes its time from the last commit, the
#     second from SOURCE_DATE_EPOCH, set to that time as a distribution sets it;
#  2. lintian --pedantic: not one error or warning (every tag it finds is
#     printed; the information and pedantic ones are mended, none is left);
#  3. hardening-check on the packaged libQxLib.so.1, libqxappclient.so.1 and
#     qxapp: not one "no", but for control flow (see below).
#   bash .ci/debian.sh
set -euo pipefail
. "$(dirname "$0")/lib.sh"

need_packages cmake g++ make dpkg-dev file binutils git lintian devscripts

repo=$PWD
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# packages SOURCE BUILD: a Release build for /usr of SOURCE in BUILD, and the
# Debian packages in BUILD/deb.
packages() {
  rm -rf "$2"
  cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DQXAPPCLIENT_BUILD_TESTS=OFF -DQXAPPCLIENT_WERROR=ON >/dev/null
  cmake --build "$2" >/dev/null
  # CPack says a word for every control file; shown only when it fails.
  (cd "$2" && cpack -G DEB -B "$2/deb" >"$2/cpack.log" 2>&1) || { cat "$2/cpack.log"; fail "cpack"; }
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
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct) packages "$copy" "$work/elsewhere/build"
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
[ ${#debs[@]} -eq 3 ] || fail "expected three packages, found: ${debs[*]}"
sha256sum "${debs[@]}" | sed "s|$first/deb/||"
echo "ok: the two builds gave the same three packages, byte for byte"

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
