#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Packaging check: what a team that installs and links the library relies on.
#  1. a Release build for the prefix /opt/qxappclient, installed with
#     cmake --install into a temporary prefix: the libraries with their
#     SONAMEs and links, the headers, the CMake package, qxappclient.pc, qxapp
#     with its man page and the licence, with no absolute path baked in and
#     run paths relative to $ORIGIN;
#  2. the two programs of examples/consumer/ built and run, without
#     LD_LIBRARY_PATH, the ways a consumer takes the library in that CTest
#     does not build (find_package of the build tree and of an installed
#     tree, and add_subdirectory, are tests of examples/CMakeLists.txt):
#     pkg-config against the installed tree; find_package and pkg-config
#     once it is moved; FetchContent from this git repository; find_package
#     and pkg-config against a static build (BUILD_SHARED_LIBS=OFF);
#  3. the Debian packages from CPack (a build for the prefix /usr): their
#     listings (dpkg-deb -c), control fields, copyright files and changelogs,
#     no run path in them, the stand-in's own packages, and the consumers
#     built against their unpacked contents;
#  4. against the moved tree and the unpacked packages alike, the C interface
#     as a C component uses it (tests/c_interface_test.c built as C99 and C11
#     through pkg-config) and as a foreign caller does (tests/c_interface_ctypes.py).
# Builds in build/package/{opt,usr,static}, or below $QX_PACKAGE_BUILD_DIR.
set -euo pipefail
. "$(dirname "$0")/lib.sh"

need_packages cmake g++ make pkg-config dpkg-dev file binutils man-db bsdextrautils git python3

repo=$PWD
builds=$repo/${QX_PACKAGE_BUILD_DIR:-build/package}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset LD_LIBRARY_PATH

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# release_build DIR CMAKE_ARGS...: the libraries and qxapp, Release, no tests.
release_build() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DQXAPPCLIENT_BUILD_TESTS=OFF \
    -DQXAPPCLIENT_SANITIZE= -DQXAPPCLIENT_COVERAGE=OFF -DQXAPPCLIENT_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" >/dev/null
}
# cache_value DIR NAME: a variable of the build's CMake cache.
cache_value() { sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt"; }

step "package: Release builds for /opt/qxappclient, for /usr and static"
release_build "$builds/opt" -DCMAKE_INSTALL_PREFIX=/opt/qxappclient
release_build "$builds/usr" -DCMAKE_INSTALL_PREFIX=/usr
release_build "$builds/static" -DCMAKE_INSTALL_PREFIX=/opt/qxappclient -DBUILD_SHARED_LIBS=OFF
libdir=$(cache_value "$builds/opt" CMAKE_INSTALL_LIBDIR)
deb_libdir=$(cache_value "$builds/usr" CMAKE_INSTALL_LIBDIR)
# The library's version, and the Debian version of its packages (a snapshot's
# sorts before the release).
cpack_value() { sed -n "s/^set($1 \"\\(.*\\)\")\$/\\1/p" "$builds/usr/CPackConfig.cmake"; }
version=$(cpack_value CPACK_PACKAGE_VERSION)
deb_version=$(cpack_value CPACK_DEBIAN_PACKAGE_VERSION)
major=${version%%.*}
[ -n "$libdir" ] && [ -n "$deb_libdir" ] && [ -n "$version" ] && [ -n "$deb_version" ] ||
  fail "cannot read the library directories or the versions"

# The expected layouts, relative to a prefix, as "path" or "path -> target".
expected_runtime() {
  local lib
  for lib in libQxLib libqxappclient; do
    echo "$1/$lib.so.$major -> $lib.so.$version"
    echo "$1/$lib.so.$version"
  done
}
# expected_development LIBDIR [static]
expected_development() {
  cat <<EOF
include/qxappclient/appclient/qxappclient.h
include/qxappclient/appclient/qxappclient_c.h
include/qxappclient/appclient/qxappclient_version.h
include/qxappclient/appclient/qxappindex.h
include/qxappclient/appclient/qxsessionmsg.h
include/qxappclient/events/evevent.h
include/qxappclient/events/evevent_c.h
include/qxappclient/netmsg/nwapplication.h
$1/cmake/QxAppClient/QxAppClientConfig.cmake
$1/cmake/QxAppClient/QxAppClientConfigVersion.cmake
$1/cmake/QxAppClient/QxAppClientTargets-release.cmake
$1/cmake/QxAppClient/QxAppClientTargets.cmake
$1/pkgconfig/qxappclient.pc
EOF
  if [ "${2:-}" = static ]; then
    printf '%s\n' "$1/libQxLib.a" "$1/libqxappclient.a"
  else
    printf '%s\n' "$1/libQxLib.so -> libQxLib.so.$major" \
      "$1/libqxappclient.so -> libqxappclient.so.$major"
  fi
}
expected_tools() { printf '%s\n' bin/qxapp share/man/man1/qxapp.1.gz; }
expected_licence() { echo share/doc/QxAppClient/LICENSE; }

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
# runpath FILE: the file's RUNPATH (or RPATH), empty when it has none.
runpath() { objdump -p "$1" | awk '$1 == "RUNPATH" || $1 == "RPATH" {print $2}'; }
# needed FILE: the file's DT_NEEDED entries, one a line.
needed() { objdump -p "$1" | awk '$1 == "NEEDED" {print $2}'; }

# check_tool QXAPP: the installed tool runs and names both versions.
check_tool() {
  local output
  output=$("$1" --version) || fail "$1 --version failed: $output"
  [ "$output" = "$(printf 'qxapp %s\nlibqxappclient %s' "$version" "$version")" ] ||
    fail "$1 --version printed: $output"
  echo "ok: $1 --version"
}
# check_man_page PAGE: the man page renders without a warning, and each form
# of its synopsis stands on a line of its own.
check_man_page() {
  MANWIDTH=80 man --warnings -l "$1" >"$work/man.txt" 2>"$work/man.err" || fail "man cannot render $1"
  [ ! -s "$work/man.err" ] || fail "man warns about $1: $(cat "$work/man.err")"
  col -b <"$work/man.txt" >"$work/man.plain"
  local form
  for form in 'qxapp message [--json] [IDENTITY...]' 'qxapp number [--json] [--] TEXT' \
    'qxapp compare [--json] [IDENTITY...] [--other-IDENTITY...]' 'qxapp help [COMMAND]' \
    'qxapp --version'; do
    grep -qxF "       $form" "$work/man.plain" || fail "$1: no line of its own for: $form"
  done
  echo "ok: man --warnings -l renders $1 without a word on stderr, a line for each form"
}

step "package: install into a temporary prefix"
stage=$work/opt/qxappclient
cmake --install "$builds/opt" --prefix "$stage" >/dev/null
same_files "the installed tree" "$(installed_files "$stage")" \
  "$(expected_runtime "$libdir"; expected_development "$libdir"; expected_tools; expected_licence)"
for lib in libQxLib libqxappclient; do
  file=$stage/$libdir/$lib.so.$version
  soname=$(objdump -p "$file" | awk '$1 == "SONAME" {print $2}')
  [ "$soname" = "$lib.so.$major" ] || fail "$lib has SONAME '$soname', not $lib.so.$major"
done
# libqxappclient finds libQxLib beside it; libQxLib needs nothing of ours.
[ "$(runpath "$stage/$libdir/libqxappclient.so.$version")" = '$ORIGIN' ] ||
  fail "libqxappclient has the run path '$(runpath "$stage/$libdir/libqxappclient.so.$version")'"
[ -z "$(runpath "$stage/$libdir/libQxLib.so.$version")" ] || fail "libQxLib has a run path"
[ "$(runpath "$stage/bin/qxapp")" = "\$ORIGIN/../$libdir" ] ||
  fail "qxapp has the run path '$(runpath "$stage/bin/qxapp")'"
echo "ok: layout, SONAMEs, run paths relative to \$ORIGIN"
check_man_page "$stage/share/man/man1/qxapp.1.gz"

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

# check_programs NAME DIR LIBDIR: runs DIR/consumer and DIR/plain, which must
# load both libraries from LIBDIR, not from some other copy on the machine;
# with LIBDIR "static", they must load neither. plain names nothing of
# EvEvent, so it finds libQxLib only through libqxappclient.
check_programs() {
  local name=$1 dir=$2 from=$3 program output lib
  for program in plain consumer; do
    output=$("$dir/$program") || fail "the $name $program failed: $output"
    grep -qx "$program ok" <<<"$output" || fail "the $name $program printed: $output"
    for lib in libqxappclient libQxLib; do
      if [ "$from" = static ]; then
        ! needed "$dir/$program" | grep -q "^$lib\\.so" ||
          fail "the static $name $program needs $lib: $(needed "$dir/$program" | tr '\n' ' ')"
      else
        grep -qF "$lib.so.$major => $from/" <<<"$(ldd "$dir/$program")" ||
          fail "the $name $program did not load $lib from $from: $(ldd "$dir/$program")"
      fi
    done
    [ "$program" = consumer ] ||
      grep -qx "built with qxappclient $version, running with $version" <<<"$output" ||
      fail "the $name plain printed: $output"
  done
  echo "ok: the $name consumer and plain built, ran and loaded the libraries from $from"
}
# cmake_consumer NAME DIR LIBDIR CMAKE_ARGS...
cmake_consumer() {
  local name=$1 dir=$2 from=$3
  shift 3
  cmake -S examples/consumer -B "$dir" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
  cmake --build "$dir" >/dev/null
  check_programs "$name" "$dir" "$from"
}
# pkgconfig_consumer NAME DIR PREFIX LIBDIR
pkgconfig_consumer() {
  mkdir "$2"
  PKG_CONFIG_PATH=$3/$libdir/pkgconfig make -s -C examples/consumer O="$2" >/dev/null
  check_programs "$1" "$2" "$4"
}

# check_c_interface NAME PREFIX LIBDIR: the C test program, built as C99 and
# as C11 with the flags pkg-config gives for PREFIX and a run path to LIBDIR,
# and the ctypes script, each run against the libraries in LIBDIR.
check_c_interface() {
  local name=$1 pc=$2/$3/pkgconfig dir=$2/$3 std exe output lib
  for std in c99 c11; do
    exe=$work/c-interface-$name-$std
    # shellcheck disable=SC2046  # pkg-config's output is a list of words
    cc -std=$std -Wall -Wextra -Wpedantic -Werror -o "$exe" tests/c_interface_test.c \
      $(PKG_CONFIG_PATH=$pc pkg-config --cflags --libs qxappclient) -Wl,-rpath,"$dir"
    output=$("$exe" 2>&1) || fail "the $name C program ($std) failed: $output"
    for lib in libqxappclient libQxLib; do
      grep -qF "$lib.so.$major => $dir/" <<<"$(ldd "$exe")" ||
        fail "the $name C program did not load $lib from $dir: $(ldd "$exe")"
    done
  done
  output=$(python3 tests/c_interface_ctypes.py "$dir/libqxappclient.so.$major" 2>&1) ||
    fail "the $name ctypes script failed: $output"
  echo "ok: the $name C interface from C99, C11 and ctypes"
}

step "package: pkg-config consumer against the installed tree"
pkgconfig_consumer pkg-config "$work/installed-pc" "$stage" "$stage/$libdir"

step "package: the installed tree, moved"
moved=$work/moved
mv "$work/opt" "$moved"
check_tool "$moved/qxappclient/bin/qxapp"
cmake_consumer "moved find_package" "$work/moved-cmake" "$moved/qxappclient/$libdir" \
  -DCMAKE_PREFIX_PATH="$moved/qxappclient"
pkgconfig_consumer "moved pkg-config" "$work/moved-pc" "$moved/qxappclient" \
  "$moved/qxappclient/$libdir"
check_c_interface moved "$moved/qxappclient" "$libdir"

step "package: consumer with the library from FetchContent"
commit=$(git rev-parse HEAD)
git diff --quiet HEAD ||
  echo "note: FetchContent takes the committed $commit, not the changes in the working tree"
cmake_consumer FetchContent "$work/consumer-fetch" "$work/consumer-fetch/_deps/qxappclient-build" \
  -DQXCONSUMER_FROM=fetch -DQXCONSUMER_GIT_REPOSITORY="$repo" -DQXCONSUMER_GIT_TAG="$commit"

step "package: the static build, installed, and consumers against it"
static=$work/static
cmake --install "$builds/static" --prefix "$static" >/dev/null
same_files "the installed static tree" "$(installed_files "$static")" \
  "$(expected_development "$libdir" static; expected_tools; expected_licence)"
[ -z "$(runpath "$static/bin/qxapp")" ] || fail "the static qxapp has a run path"
check_tool "$static/bin/qxapp"
cmake_consumer "static find_package" "$work/static-cmake" static -DCMAKE_PREFIX_PATH="$static"
pkgconfig_consumer "static pkg-config" "$work/static-pc" "$static" static

# A C program against the static libraries, linked by the C compiler, to
# which the C++ runtime must come from pkg-config --static or from the
# CMake targets.
c_static=$work/c-static
cmake -S examples/c_consumer -B "$c_static-cmake" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$static" >/dev/null
cmake --build "$c_static-cmake" >/dev/null
# shellcheck disable=SC2046  # pkg-config's output is a list of words
cc -std=c99 -Wall -Wextra -Wpedantic -Werror -o "$c_static-pc" examples/c_consumer/main.c \
  $(PKG_CONFIG_PATH=$static/$libdir/pkgconfig pkg-config --static --cflags --libs qxappclient)
for exe in "$c_static-cmake/c_consumer" "$c_static-pc"; do
  output=$("$exe") || fail "the static C program $exe failed: $output"
  grep -q '^c consumer ok' <<<"$output" || fail "the static C program $exe printed: $output"
  ! needed "$exe" | grep -q '^lib\(qxappclient\|QxLib\)\.so' || fail "$exe needs a shared library of ours"
done
echo "ok: a C program linked with the static libraries, through CMake (LANGUAGES C) and pkg-config --static"

step "package: Debian packages"
(cd "$work" && cpack -G DEB --config "$builds/usr/CPackConfig.cmake" -B "$work/deb" >/dev/null)
arch=$(dpkg --print-architecture)
standin_deb=$work/deb/libqxlib${major}_${deb_version}_$arch.deb
standin_dev_deb=$work/deb/libqxlib-dev_${deb_version}_$arch.deb
runtime_deb=$work/deb/libqxappclient${major}_${deb_version}_$arch.deb
dev_deb=$work/deb/libqxappclient-dev_${deb_version}_$arch.deb
tools_deb=$work/deb/qxappclient-tools_${deb_version}_$arch.deb
all_debs=("$standin_deb" "$standin_dev_deb" "$runtime_deb" "$dev_deb" "$tools_deb")
for deb in "${all_debs[@]}"; do
  [ -f "$deb" ] || fail "cpack made no $(basename "$deb"), but: $(ls "$work/deb")"
done

# deb_files DEB: the files and links of the listing, relative to /usr.
deb_files() {
  dpkg-deb -c "$1" | awk '$1 !~ /^d/ {sub(/^\.\/usr\//, "", $6); $1=$2=$3=$4=$5=""; print}' |
    sed 's/^ *//' | LC_ALL=C sort
}
# copyright DEB: where the package keeps its copyright file.
copyright() { echo "share/doc/$(dpkg-deb -f "$1" Package)/copyright"; }
# changelog DEB: where the package keeps its changelog.
changelog() { echo "share/doc/$(dpkg-deb -f "$1" Package)/changelog.gz"; }
# The stand-in's files are in its own two packages, the rest in ours.
standin='libQxLib|/events/'
same_files "$(basename "$standin_deb")" "$(deb_files "$standin_deb")" \
  "$(expected_runtime "$deb_libdir" | grep -E "$standin"; copyright "$standin_deb"; changelog "$standin_deb")"
same_files "$(basename "$standin_dev_deb")" "$(deb_files "$standin_dev_deb")" \
  "$(expected_development "$deb_libdir" | grep -E "$standin"; copyright "$standin_dev_deb"
    changelog "$standin_dev_deb")"
same_files "$(basename "$runtime_deb")" "$(deb_files "$runtime_deb")" \
  "$(expected_runtime "$deb_libdir" | grep -vE "$standin"; copyright "$runtime_deb"; changelog "$runtime_deb")"
same_files "$(basename "$dev_deb")" "$(deb_files "$dev_deb")" \
  "$(expected_development "$deb_libdir" | grep -vE "$standin"; copyright "$dev_deb"; changelog "$dev_deb")"
same_files "$(basename "$tools_deb")" "$(deb_files "$tools_deb")" \
  "$(expected_tools; copyright "$tools_deb"; changelog "$tools_deb")"

# field DEB NAME: one control field.
field() { dpkg-deb -f "$1" "$2"; }
for deb in "$standin_deb" "$runtime_deb"; do
  [ "$(field "$deb" Section)" = libs ] || fail "$(basename "$deb") section"
done
for deb in "$standin_dev_deb" "$dev_deb"; do
  [ "$(field "$deb" Section)" = libdevel ] || fail "$(basename "$deb") section"
done
[ "$(field "$tools_deb" Section)" = utils ] || fail "tools package section"
for deb in "${all_debs[@]}"; do
  [ -n "$(field "$deb" Maintainer)" ] || fail "$(basename "$deb") has no maintainer"
  [ "$(field "$deb" Version)" = "$deb_version" ] || fail "$(basename "$deb") version"
done
# The synopses (the first line of Description) tell the packages apart.
synopses=$(for deb in "${all_debs[@]}"; do field "$deb" Description | head -n 1; done)
[ "$(sort -u <<<"$synopses" | wc -l)" -eq ${#all_debs[@]} ] || fail "two packages share a synopsis: $synopses"
field "$standin_deb" Description | tr -s '\n ' ' ' |
  grep -qF "a stand-in for the maker's support library, for machines without it" ||
  fail "libqxlib$major does not say it is a stand-in: $(field "$standin_deb" Description)"
for deb in "$standin_deb" "$runtime_deb" "$tools_deb"; do
  field "$deb" Depends | grep -q 'libc6' ||
    fail "$(basename "$deb") Depends lacks the shared-library dependencies: $(field "$deb" Depends)"
done
# libqxappclient takes the maker's support library as well as the stand-in;
# qxapp uses the stand-in's handler, so it takes only the stand-in.
[ "$(field "$standin_deb" Provides)" = "libqxlib.so.$major" ] ||
  fail "libqxlib$major Provides: $(field "$standin_deb" Provides)"
field "$runtime_deb" Depends | grep -qF "libqxlib$major (>= $version~) | libqxlib.so.$major" ||
  fail "runtime package Depends: $(field "$runtime_deb" Depends)"
field "$tools_deb" Depends | grep -qE "(^|, )libqxappclient$major \(>= $version~\), libqxlib$major \(>= $version~\)," ||
  fail "tools package Depends: $(field "$tools_deb" Depends)"
[ "$(field "$standin_dev_deb" Depends)" = "libqxlib$major (= $deb_version)" ] ||
  fail "libqxlib-dev Depends: $(field "$standin_dev_deb" Depends)"
[ "$(field "$dev_deb" Depends)" = "libqxappclient$major (= $deb_version), libqxlib-dev (= $deb_version)" ] ||
  fail "development package Depends: $(field "$dev_deb" Depends)"
dpkg-deb -I "$runtime_deb" shlibs | grep -qx "libqxappclient $major libqxappclient$major (>= $version~)" ||
  fail "runtime package shlibs: $(dpkg-deb -I "$runtime_deb" shlibs)"
dpkg-deb -I "$standin_deb" shlibs | grep -qxF "libQxLib $major libqxlib$major (>= $version~) | libqxlib.so.$major" ||
  fail "libqxlib$major shlibs: $(dpkg-deb -I "$standin_deb" shlibs)"

# The newest changelog entry is this version, for UNRELEASED while
# ChangeLog.md says "(unreleased)".
# A snapshot's version sorts before the release's, which upgrades it.
distribution=unstable
if head -n 5 ChangeLog.md | grep -q '^## [^ ]* (unreleased)$'; then
  distribution=UNRELEASED
  dpkg --compare-versions "$deb_version" lt "$version" ||
    fail "the snapshot's Debian version $deb_version does not sort before the release $version"
else
  [ "$deb_version" = "$version" ] || fail "the release's Debian version is $deb_version, not $version"
fi
root=$work/root
for deb in "${all_debs[@]}"; do
  dpkg-deb -x "$deb" "$root"
  file=$root/usr/$(copyright "$deb")
  head -n 1 "$file" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "$(basename "$deb"): the copyright file is not in the machine-readable format"
  grep -qx 'License: Apache-2.0' "$file" || fail "$(basename "$deb"): the copyright file names no licence"
  zcat "$root/usr/$(changelog "$deb")" | head -n 1 |
    grep -qxF "qxappclient ($deb_version) $distribution; urgency=medium" ||
    fail "$(basename "$deb"): the changelog does not start with this version"
done
for file in "$root/usr/$deb_libdir"/lib*.so."$version" "$root/usr/bin/qxapp"; do
  [ -z "$(runpath "$file")" ] || fail "$file in the Debian packages has a run path"
done
# Under /usr, qxappclient.pc names /usr itself, as the system's own do.
grep -qx 'prefix=/usr' "$root/usr/$deb_libdir/pkgconfig/qxappclient.pc" ||
  fail "the packaged qxappclient.pc does not name /usr: $(head -n 5 "$root/usr/$deb_libdir/pkgconfig/qxappclient.pc")"
check_man_page "$root/usr/share/man/man1/qxapp.1.gz"
echo "ok: the five packages:"
for deb in "${all_debs[@]}"; do
  dpkg-deb -f "$deb" Package Version Section Provides Depends | sed 's/^/    /'
done

# The packages unpacked into one tree hold a complete, working install.
# Installed, they live in /usr/lib/<arch>, where the loader looks by itself;
# unpacked elsewhere, LD_LIBRARY_PATH stands for that, and
# PKG_CONFIG_SYSROOT_DIR puts the tree before the .pc file's /usr.
export LD_LIBRARY_PATH=$root/usr/$deb_libdir
check_tool "$root/usr/bin/qxapp"
cmake_consumer packaged "$work/consumer-deb" "$root/usr/$deb_libdir" -DCMAKE_PREFIX_PATH="$root/usr"
PKG_CONFIG_SYSROOT_DIR=$root check_c_interface packaged "$root/usr" "$deb_libdir"
