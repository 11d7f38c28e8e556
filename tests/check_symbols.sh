#!/bin/sh
# Fails when a shared library exports a symbol that no allowlist names.
#   check_symbols.sh NM LIBRARY ALLOWLIST...
# Each allowlist holds one extended regular expression a line, matched
# against the demangled name of every defined dynamic symbol; '#' starts a
# comment. Only the public interface belongs in a library's dynamic symbol
# table: anything else there is a helper that leaked into the ABI.
set -eu
[ $# -ge 3 ] || { echo "usage: $0 NM LIBRARY ALLOWLIST..." >&2; exit 2; }
nm=$1
library=$2
shift 2

patterns=$(mktemp)
symbols=$(mktemp)
leaked=$(mktemp)
trap 'rm -f "$patterns" "$symbols" "$leaked"' EXIT
sed -e 's/#.*//' -e 's/[[:space:]]*$//' -e '/^$/d' "$@" >"$patterns"

# "address type name": keep the name, which may itself hold spaces, without
# a symbol version (@@NODE). The version nodes themselves are absolute (A)
# symbols that hold neither code nor data.
"$nm" -DC --defined-only "$library" |
  sed -E -e '/^[0-9a-fA-F]* +A /d' -e 's/^[0-9a-fA-F]* *[A-Za-z] //' -e 's/@@?[A-Za-z0-9_.]+$//' \
    >"$symbols"
if [ ! -s "$symbols" ]; then
  echo "FAIL: $library exports nothing (is it the library, and built?)" >&2
  exit 1
fi

if grep -vE -f "$patterns" "$symbols" >"$leaked"; then
  echo "FAIL: $library exports symbols outside its interface:" >&2
  sed 's/^/  /' "$leaked" >&2
  exit 1
fi
echo "ok: $(wc -l <"$symbols") symbols of $library, all in the allowlist"
