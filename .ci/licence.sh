#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Licence check: every file of the repository (tracked, or new and not
# ignored) carries the line "SPDX-License-Identifier: Apache-2.0" within its
# first three lines, in a comment of its own kind, unless it is exempt below.
# A file without it fails the check, and so does a file of a kind the script
# does not know: comment it by hand, or teach the script its kind.
#   bash .ci/licence.sh         checks
#   bash .ci/licence.sh --add   first adds the line to the files that lack
#                               it (after a #! line), then checks
set -euo pipefail
. "$(dirname "$0")/lib.sh"

need_packages git

line='SPDX-License-Identifier: Apache-2.0'

# Exempt: data that cannot carry a comment, or must stay byte for byte.
exemptions=(
  LICENSE            # the licence text itself
  '*.md'             # documentation, not a source
  CMakePresets.json  # JSON has no comments
  cmake/copyright.in # the Debian copyright file, which states the licence itself
  'abi/*.abi'        # ABI baselines, written by abi/update.sh
  'abi/*.versions'   # the version node of each export, written by abi/update.sh
  bench/instructions.baseline # instruction counts, written by bench/instructions.sh --update
  'cmake/*.symbols'  # Debian symbols files, written by abi/update.sh
  'fuzz/corpus/*'    # fuzzer inputs, read as raw bytes
)
exempt() {
  local pattern
  for pattern in "${exemptions[@]}"; do
    # shellcheck disable=SC2053 # the pattern is a glob on purpose
    [[ $1 == $pattern ]] && return 0
  done
  return 1
}

# comment FILE: the line as a comment of the file's kind; fails for a kind
# not known here.
comment() {
  case "$1" in
    *.cpp | *.h | *.h.in) echo "// $line" ;;
    *.map) echo "/* $line */" ;;
    *.1.in) echo ".\\\" $line" ;;
    CMakeLists.txt | */CMakeLists.txt | *.cmake | *.cmake.in | *.sh | .ci/run | */Makefile | \
      *.pc.in | *.py | *.supp | *.symbols | .gitignore | .clang-format | .clang-tidy)
      echo "# $line" ;;
    *) return 1 ;;
  esac
}

has_line() { head -n 3 "$1" | grep -qF "$line"; }

# The files that must carry the line: every file of the repository that is
# not exempt.
files=()
while IFS= read -r file; do
  [ -f "$file" ] && ! exempt "$file" && files+=("$file")
done < <(git ls-files --cached --others --exclude-standard | LC_ALL=C sort -u)

if [ "${1:-}" = --add ]; then
  for file in "${files[@]}"; do
    has_line "$file" && continue
    text=$(comment "$file") || continue  # reported by the check below
    if head -n 1 "$file" | grep -q '^#!'; then
      sed -i "1a $text" "$file"
    else
      sed -i "1i $text" "$file"
    fi
    echo "added: $file"
  done
fi

missing=()
unknown=()
for file in "${files[@]}"; do
  has_line "$file" && continue
  if comment "$file" >/dev/null; then
    missing+=("$file")
  else
    unknown+=("$file")
  fi
done

echo "exempt: ${exemptions[*]}"
if [ ${#missing[@]} -gt 0 ] || [ ${#unknown[@]} -gt 0 ]; then
  if [ ${#missing[@]} -gt 0 ]; then
    echo "FAIL: these files lack \"$line\" near their top:" >&2
    printf '  %s\n' "${missing[@]}" >&2
    echo "bash .ci/licence.sh --add adds it to them." >&2
  fi
  if [ ${#unknown[@]} -gt 0 ]; then
    echo "FAIL: these files lack it too, and are of a kind .ci/licence.sh does not know:" >&2
    printf '  %s\n' "${unknown[@]}" >&2
  fi
  exit 1
fi
echo "ok: all ${#files[@]} files that are not exempt carry \"$line\""
