#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# ABI guard: builds the two libraries, describes their ABI with abidw exactly
# as abi/update.sh does, and compares it with the committed baselines in abi/
# using abidiff. Any difference fails, compatible ones (an added function)
# included: a change of the ABI is made on purpose, by rerunning
# abi/update.sh and committing abi/ in the same commit.
set -euo pipefail
cd "$(dirname "$0")/.."
. .ci/lib.sh

need_packages cmake g++ make abigail-tools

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
if [ "$failed" -ne 0 ]; then
  echo "If the change is intended, run 'bash abi/update.sh' and commit abi/ with it;" \
    "docs/maintaining.md, 'ABI promise', says which changes .so.1 may take." >&2
  exit 1
fi
