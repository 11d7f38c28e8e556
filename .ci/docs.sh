#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Runs the shell blocks that README.md and docs/*.md mark as runnable, so that
# every command they show still runs as written, and holds every apt-get
# install of their shell blocks to -y.
#   bash .ci/docs.sh
# A block is runnable when its fence line is exactly ```sh and the line just
# before it is exactly <!-- runnable -->. The blocks of one document run in
# document order, from the repository root, in one bash shell with
# set -euo pipefail, so that a block may use what an earlier one built or
# exported. The first block that fails ends its document and fails this
# script; the list of the blocks run is printed at the end either way.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
need_preset_packages g++ clang libclang-rt-14-dev

# Writes the runnable blocks of document $1 as one script on stdout. Before
# each block it records where the block starts, so that a failure names it.
# A marker not followed by a ```sh fence, or a block never closed, is an
# error: a block meant to run must not be skipped unseen.
blocks_of() {
  awk -v doc="$1" '
    function fail(message) { printf "%s:%d: %s\n", doc, NR, message > "/dev/stderr"; bad = 1; exit 1 }
    inside && $0 == "```" { inside = 0; next }
    inside { print; next }
    marked && $0 == "```sh" {
      inside = 1; marked = 0; start = NR
      printf "qx_block=%s; echo \"-- %s\" >&2\n", "\"" doc ":" NR "\"", doc ":" NR
      next
    }
    marked { fail("<!-- runnable --> is not followed by a ```sh fence") }
    $0 == "<!-- runnable -->" { marked = 1 }
    END {
      if (bad) exit 1
      if (marked) fail("<!-- runnable --> at the end of the file")
      if (inside) { NR = start; fail("runnable block never closed") }
    }
  ' "$1"
}

# Prints each apt-get install of a ```sh block of document $1, run or only
# shown (such as the README's set-up line), that lacks -y: run unattended it
# stops at apt-get's question and fails. Prose may name the command as it
# likes.
asking_apt_lines() {
  awk -v doc="$1" '
    inside && /^```/ { inside = 0; next }
    $0 == "```sh" { inside = 1; next }
    inside && /(^|[^[:alnum:]_-])apt-get[[:space:]]([^#]*[[:space:]])?install([[:space:]]|$)/ &&
      !/[[:space:]](-[[:alnum:]]*y[[:alnum:]]*|--yes|--assume-yes)([[:space:]]|$)/ {
      printf "%s:%d: apt-get install without -y: %s\n", doc, NR, $0
    }
  ' "$1"
}

ran=()
status=0
step "apt-get install in the shell blocks"
asking=$(for doc in README.md docs/*.md; do asking_apt_lines "$doc"; done)
if [ -n "$asking" ]; then
  echo "FAIL: $asking" >&2
  status=1
else
  echo "each says -y"
fi

for doc in README.md docs/*.md; do
  script=$(blocks_of "$doc")
  [ -n "$script" ] || continue
  step "$doc"
  # The list of blocks, taken from the script before it runs.
  mapfile -t starts < <(sed -n 's/^qx_block="\(.*\)";.*/\1/p' <<<"$script")
  log=$(mktemp)
  if bash -c "set -euo pipefail
trap 'echo \"\$qx_block\" > \"$log\"' EXIT
$script" </dev/null; then
    ran+=("${starts[@]/%/: passed}")
  else
    failed=$(cat "$log")
    echo "FAIL: the runnable block at $failed failed" >&2
    for block in "${starts[@]}"; do
      if [ "$block" = "$failed" ]; then
        ran+=("$block: FAILED")
        break
      fi
      ran+=("$block: passed")
    done
    status=1
  fi
  rm -f "$log"
done

step "runnable blocks"
if [ ${#ran[@]} -eq 0 ]; then
  echo "FAIL: no runnable block found: a check that runs nothing must not pass" >&2
  exit 1
fi
printf '%s\n' "${ran[@]}"
exit "$status"
