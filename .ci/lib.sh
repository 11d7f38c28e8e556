# SPDX-License-Identifier: Apache-2.0
# Helpers shared by the CI scripts. Source it; do not run it.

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

# What configuring a preset with its tests needs, besides a compiler:
# GoogleTest; python3 for qxapp's tests (tools/tests/qxapp_test.py) and the
# ctypes test of the C interface; locales for qxapp's cases in a Latin-1
# locale.
preset_packages=(cmake ninja-build libgtest-dev python3 locales)

# step NAME: prints a heading, so a CI log reads as a list of steps.
step() { printf '\n== %s\n' "$*"; }

# Every build of a CI script uses all the cores it may run on, unless told otherwise.
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
