# SPDX-License-Identifier: Apache-2.0
# What every CI script starts with, and the helpers they share. A script
# begins
#   set -euo pipefail
#   . "$(dirname "$0")/lib.sh"
# and from then on runs in the repository root.
cd "$(dirname "${BASH_SOURCE[0]}")/.." || exit

# need_packages PKG...: installs the Debian packages that are missing, without
# asking. Refreshes the package lists once per run, and only when needed.
need_packages() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "== installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  if [ -z "${QX_APT_UPDATED:-}" ]; then
    $sudo apt-get update -qq
    export QX_APT_UPDATED=1
  fi
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# need_preset_packages PKG...: what configuring a preset with its tests
# needs, and the packages named (a compiler first): GoogleTest; python3 for
# qxapp's tests (tools/tests/qxapp_test.py) and the ctypes test of the C
# interface; locales for qxapp's cases in a Latin-1 locale; man-db for the
# test of its man page as man shows it.
need_preset_packages() {
  need_packages "$@" cmake ninja-build libgtest-dev python3 locales man-db
}

# build_preset PRESET [BUILD_ARGS...]: configures and builds the preset;
# nothing to do when it is built already.
build_preset() {
  cmake --preset "$1"
  cmake --build --preset "$1" "${@:2}"
}

# step NAME: prints a heading, so a CI log reads as a list of steps.
step() { printf '\n== %s\n' "$*"; }

# Every build and test run of a CI script uses all the cores it may run on,
# unless told otherwise.
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
export CTEST_PARALLEL_LEVEL="${CTEST_PARALLEL_LEVEL:-$(nproc)}"
