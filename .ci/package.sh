#!/usr/bin/env bash
# Packaging check: what a team that installs and links the library relies on.
#  1. a Release build, installed with cmake --install into a temporary prefix:
#     the libraries with their SONAMEs and links, the headers, the CMake
#     package and qxappclient.pc, with no absolute path baked into them;
#  2. the installed tree moved elsewhere, and the consumer in
#     examples/consumer/ built against it through find_package and through
#     pkg-config, then run; once more against the build tree's package;
#  3. the Debian packages from CPack, their listings (dpkg-deb -c) and
#     control fields, and the consumer built against their unpacked contents;
#  4. against the moved tree and the unpacked packages alike, the C interface
#     as a C component uses it (tests/c_interface_test.c built as C99 and C11
#     through pkg-config) and as a foreign caller does (tests/c_interface_ctypes.py).
# Builds in build/package, or $QX_PACKAGE_BUILD_DIR.
set -euo pipefail
cd "$(dirname "$0")/.."
. .ci/lib.sh

need_packages cmake g++ make pkg-config dpkg-dev file binutils python3

repo=$PWD
build=$repo/${QX_PACKAGE_BUILD_DIR:-build/package}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

step "package: configure and build (Release, prefix /usr)"
# Prefix /usr gives the Debian multiarch library directory; the install below
# goes elsewhere all the same.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DQXAPPCLIENT_BUILD_TESTS=OFF -DQXAPPCLIENT_SANITIZE= -DQXAPPCLIENT_COVERAGE=OFF >/dev/null
cmake --build "$build"
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:[A-Z]*=//p' "$build/CMakeCache.txt")
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
major=${version%%.*}
[ -n "$libdir" ] && [ -n "$version" ] || fail "cannot read the library directory or the version"

# installed_files ROOT: every file and link below ROOT, as "path" or
# "path -> target", sorted. The expected layout, relative to a prefix:
expected_runtime() {
  local lib
  for lib in libQxLib libqxappclient; do
    echo "$libdir/$lib.so.$major -> $lib.so.$version"
    echo "$libdir/$lib.so.$version"
  done
}
expected_development() {
  cat <<EOF
include/qxappclient/appclient/qxappclient.h
include/qxappclient/appclient/qxappclient_c.h
include/qxappclient/events/evevent.h
include/qxappclient/netmsg/nwapplication.h
$libdir/cmake/QxAppClient/QxAppClientConfig.cmake
$libdir/cmake/QxAppClient/QxAppClientConfigVersion.cmake
$libdir/cmake/QxAppClient/QxAppClientTargets-release.cmake
$libdir/cmake/QxAppClient/QxAppClientTargets.cmake
$libdir/libQxLib.so -> libQxLib.so.$major
$libdir/libqxappclient.so -> libqxappclient.so.$major
$libdir/pkgconfig/qxappclient.pc
EOF
}
installed_files() {
  (cd "$1" && find . -type f -printf '%P\n' && find . -type l -printf '%P -> %l\n') | LC_ALL=C sort
}
# same_files WHAT ACTUAL EXPECTED: fails with both lists when they differ.
same_files() {
  if ! diff -u <(LC_ALL=C sort <<<"$3") <(echo "$2") >"$work/files.diff"; then
    cat "$work/files.diff" >&2
    fail "$1 differs from the expected layout (- expected, + found)"
  fi
}

step "package: install into a temporary prefix"
stage=$work/stage
cmake --install "$build" --prefix "$stage" >/dev/null
same_files "the installed tree" "$(installed_files "$stage")" \
  "$(expected_runtime; expected_development)"
for lib in libQxLib libqxappclient; do
  file=$stage/$libdir/$lib.so.$version
  soname=$(objdump -p "$file" | awk '$1 == "SONAME" {print $2}')
  [ "$soname" = "$lib.so.$major" ] || fail "$lib has SONAME '$soname', not $lib.so.$major"
  if objdump -p "$file" | grep -qE '^ *(RPATH|RUNPATH)'; then
    fail "$lib was installed with a run path"
  fi
done
echo "ok: layout, SONAMEs and no run paths"

step "package: no absolute path baked into the installed files"
for baked in "$repo" "$stage"; do
  if grep -rlF "$baked" "$stage" >"$work/baked"; then
    fail "installed files name $baked: $(tr '\n' ' ' <"$work/baked")"
  fi
done
pc=$stage/$libdir/pkgconfig/qxappclient.pc
if grep -nE '(=|-I|-L)/' "$pc"; then
  fail "qxappclient.pc holds an absolute path; it must start from \${pcfiledir}"
fi
# The CMake files may name the configured prefix only in the guard CMake
# writes for a "/usr move" (a /lib -> /usr/lib link), which takes effect when
# the files sit at exactly that place.
if grep -nE '"/[^"]' "$stage/$libdir"/cmake/QxAppClient/*.cmake |
  grep -vE '_realOrig "|: *set\((_IMPORT_PREFIX|PACKAGE_PREFIX_DIR) "|:# '; then
  fail "the CMake package holds an absolute path"
fi
echo "ok: relocatable"

# check_consumer NAME EXE LIBDIR: runs the consumer and checks that it loaded
# the library from LIBDIR, not from some other copy on the machine.
check_consumer() {
  local output
  output=$("$2") || fail "the $1 consumer failed: $output"
  grep -q '^consumer ok$' <<<"$output" || fail "the $1 consumer printed: $output"
  ldd "$2" | grep -qF "libqxappclient.so.$major => $3/" ||
    fail "the $1 consumer did not load libqxappclient from $3: $(ldd "$2")"
  echo "ok: $1 consumer built, ran and printed:"
  sed 's/^/    /' <<<"$output"
}
# cmake_consumer NAME BINARY_DIR CMAKE_ARGS...
cmake_consumer() {
  local name=$1 dir=$2
  shift 2
  cmake -S examples/consumer -B "$dir" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
  cmake --build "$dir" >/dev/null
}

# check_c_interface NAME LIBDIR: the C test program, built as C99 and as C11
# with the flags pkg-config gives for LIBDIR, and the ctypes script, each run
# against the libraries in LIBDIR. The program names nothing of libQxLib, so
# the linker drops it and the loader finds it through LD_LIBRARY_PATH.
check_c_interface() {
  local name=$1 dir=$2 std exe output
  for std in c99 c11; do
    exe=$work/c-interface-$name-$std
    # shellcheck disable=SC2046  # pkg-config's output is a list of words
    cc -std=$std -Wall -Wextra -Wpedantic -Werror -o "$exe" tests/c_interface_test.c \
      $(PKG_CONFIG_PATH=$dir/pkgconfig pkg-config --cflags --libs qxappclient)
    output=$(LD_LIBRARY_PATH=$dir "$exe" 2>&1) || fail "the $name C program ($std) failed: $output"
    LD_LIBRARY_PATH=$dir ldd "$exe" | grep -qF "libqxappclient.so.$major => $dir/" ||
      fail "the $name C program did not load libqxappclient from $dir"
  done
  output=$(LD_LIBRARY_PATH=$dir python3 tests/c_interface_ctypes.py "$dir/libqxappclient.so.$major" 2>&1) ||
    fail "the $name ctypes script failed: $output"
  echo "ok: $name C interface, C99, C11 and ctypes"
}

step "package: consumers against the installed tree, moved"
moved=$work/moved
mv "$stage" "$moved"
cmake_consumer find_package "$work/consumer-cmake" -DCMAKE_PREFIX_PATH="$moved"
check_consumer find_package "$work/consumer-cmake/consumer" "$moved/$libdir"
mkdir "$work/consumer-pc"
PKG_CONFIG_PATH=$moved/$libdir/pkgconfig make -s -C examples/consumer O="$work/consumer-pc"
check_consumer pkg-config "$work/consumer-pc/consumer" "$moved/$libdir"
check_c_interface installed "$moved/$libdir"

step "package: consumer against the build tree"
cmake_consumer build-tree "$work/consumer-build" -DQxAppClient_DIR="$build"
check_consumer build-tree "$work/consumer-build/consumer" "$build"

step "package: Debian packages"
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/deb" >/dev/null)
runtime_deb=$work/deb/libqxappclient${major}_${version}_$(dpkg --print-architecture).deb
dev_deb=$work/deb/libqxappclient-dev_${version}_$(dpkg --print-architecture).deb
[ -f "$runtime_deb" ] && [ -f "$dev_deb" ] || fail "cpack made: $(ls "$work/deb")"

# deb_files DEB: the files and links of the listing, relative to /usr.
deb_files() {
  dpkg-deb -c "$1" | awk '$1 !~ /^d/ {sub(/^\.\/usr\//, "", $6); $1=$2=$3=$4=$5=""; print}' |
    sed 's/^ *//' | LC_ALL=C sort
}
same_files "$(basename "$runtime_deb")" "$(deb_files "$runtime_deb")" "$(expected_runtime)"
same_files "$(basename "$dev_deb")" "$(deb_files "$dev_deb")" "$(expected_development)"

# field DEB NAME: one control field.
field() { dpkg-deb -f "$1" "$2"; }
[ "$(field "$runtime_deb" Section)" = libs ] || fail "runtime package section"
[ "$(field "$dev_deb" Section)" = libdevel ] || fail "development package section"
[ -n "$(field "$runtime_deb" Maintainer)" ] || fail "no maintainer"
field "$runtime_deb" Depends | grep -q 'libc6' ||
  fail "runtime Depends lacks the shared-library dependencies: $(field "$runtime_deb" Depends)"
[ "$(field "$dev_deb" Depends)" = "libqxappclient$major (= $version)" ] ||
  fail "development package Depends: $(field "$dev_deb" Depends)"
dpkg-deb -I "$runtime_deb" shlibs | grep -q "^libqxappclient $major libqxappclient$major" ||
  fail "runtime package has no shlibs entry for libqxappclient"
echo "ok: $(basename "$runtime_deb") and $(basename "$dev_deb"):"
dpkg-deb -f "$runtime_deb" Package Version Section Depends | sed 's/^/    /'

# Both packages unpacked into one tree hold a complete, working install.
for deb in "$runtime_deb" "$dev_deb"; do dpkg-deb -x "$deb" "$work/root"; done
cmake_consumer packaged "$work/consumer-deb" -DCMAKE_PREFIX_PATH="$work/root/usr"
check_consumer packaged "$work/consumer-deb/consumer" "$work/root/usr/$libdir"
check_c_interface packaged "$work/root/usr/$libdir"
