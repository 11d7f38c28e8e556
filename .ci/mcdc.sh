#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# MC/DC and branch coverage of appclient/, events/ and tools/*.cpp by the
# whole CTest run, qxapp's processes included, with clang's source-based
# coverage (preset "mcdc"). Counted per function record of `llvm-cov export`,
# so each template instantiation on its own: a record passes when none of its
# code regions has a zero count, every branch has been taken both ways and
# every condition of every decision has been shown independent. Fails on any
# record that does not, except for what the allow-list below names, each
# with its reason; it prints a report per file and per instantiation.
# The preset updates counters and MC/DC bitmaps atomically: the concurrency
# tests run the same code on several threads, and an increment lost there
# makes a count that is derived as a difference of counters too small, enough
# to cancel a branch side that one other test takes once.
#   bash .ci/mcdc.sh
set -euo pipefail
. "$(dirname "$0")/lib.sh"
need_preset_packages clang-19 llvm-19 libclang-rt-19-dev

build=build/mcdc
# The objects that carry the measured sources. Each module of a process
# writes a profile of its own, named by the module's signature (%m); each
# object is read with the profiles of its own build ID only, since one
# profile merged over every program would mix functions of one name (each
# test program's main, say) from different programs.
# The text unit of qxapp is linked into its two test programs as well, which
# reach what qxapp's command line cannot.
objects=(libqxappclient.so libQxLib.so tools/qxapp tools/tests/shown_text_test
  tools/tests/shown_text_probe)

step "build (clang 19, -fcoverage-mcdc) and run every test"
build_preset mcdc
rm -rf "$build/profiles" "$build/merged" && mkdir -p "$build/profiles" "$build/merged"
LLVM_PROFILE_FILE="$PWD/$build/profiles/%p-%m.profraw" ctest --preset mcdc

step "profiles of each object"
declare -A groupOf  # build ID -> profile signature
declare -A seen     # the signatures read
for profile in "$build"/profiles/*.profraw; do
  signature=${profile##*-}
  [ -n "${seen[$signature]+x}" ] && continue
  seen[$signature]=1
  id=$(llvm-profdata-19 show --binary-ids "$profile" | sed -n '/^Binary IDs:/{n;p}')
  [ -n "$id" ] && groupOf[$id]=$signature
done
exports=()
for object in "${objects[@]}"; do
  path="$build/$object"
  id=$(readelf -n "$path" | sed -n 's/^ *Build ID: //p')
  signature=${groupOf[$id]:-}
  if [ -z "$signature" ]; then
    echo "FAIL: no profile of $object: no test ran its code" >&2
    exit 1
  fi
  name=${object//\//_}
  llvm-profdata-19 merge -sparse -o "$build/merged/$name.profdata" "$build"/profiles/*-"$signature"
  llvm-cov-19 export -format=text -instr-profile "$build/merged/$name.profdata" "$path" \
    >"$build/merged/$name.json"
  exports+=("$build/merged/$name.json")
done

step "MC/DC and branches of appclient/, events/, tools/*.cpp, per instantiation"
mapfile -t sources < <(git ls-files ':(glob)appclient/*.cpp' ':(glob)events/*.cpp' ':(glob)tools/*.cpp')
python3 - "$PWD" "${#sources[@]}" "${sources[@]}" "${exports[@]}" <<'PY'
import json
import os
import subprocess
import sys

root = sys.argv[1]
count = int(sys.argv[2])
sources = sys.argv[3:3 + count]
exports = sys.argv[3 + count:]

# What may stay uncovered: (file, text in the demangled function name, line)
# and why. The line itself carries a comment saying the same. Empty: nothing
# is excused.
ALLOWED = {
}

def gated(path):
    rel = os.path.relpath(path, root)
    return (rel.startswith("appclient/") or rel.startswith("events/")
            or (rel.startswith("tools/") and rel.endswith(".cpp") and rel.count("/") == 1))

# One record per function (instantiation), summed over the objects that
# carry it: an inline function of a header may sit in more than one.
records = {}
for export in exports:
    for data in json.load(open(export))["data"]:
        for function in data["functions"]:
            files = function["filenames"]
            key = (function["name"], tuple(files),
                   tuple(tuple(r[:4]) + (r[5], r[7]) for r in function["regions"]))
            known = records.get(key)
            if known is None:
                records[key] = function
                continue
            for mine, other in zip(known["regions"], function["regions"]):
                mine[4] += other[4]
            for mine, other in zip(known["branches"], function["branches"]):
                mine[4] += other[4]
                mine[5] += other[5]
            for mine, other in zip(known["mcdc_records"], function["mcdc_records"]):
                mine[6] = [a or b for a, b in zip(mine[6], other[6])]

names = sorted({key[0] for key in records})
demangled = dict(zip(names, subprocess.run(
    ["llvm-cxxfilt-19"], input="\n".join(names), capture_output=True, text=True,
    check=True).stdout.split("\n")))

# Per file: [records, records fully covered, branch sides taken, branch
# sides, conditions shown independent, conditions].
CODE = 0  # region kind of plain code (the others: expansion, skipped, gap, ...)
totals = {}
missing = {}  # file -> [(function, [what])]
excused = []
for key, function in sorted(records.items(), key=lambda item: demangled[item[0][0]]):
    files = function["filenames"]
    where = lambda index: os.path.relpath(files[index], root)
    name = demangled[function["name"]]
    home = where(0)
    if not gated(files[0]):
        continue
    total = totals.setdefault(home, [0, 0, 0, 0, 0, 0])
    gaps = []

    def miss(file, line, column, what):
        for (allowedFile, text, allowedLine), reason in ALLOWED.items():
            if file == allowedFile and line == allowedLine and text in name:
                excused.append("%s:%d %s: %s (%s)" % (file, line, name, what, reason))
                return
        gaps.append("%s:%d:%d %s" % (file, line, column, what))

    for region in function["regions"]:
        if region[7] == CODE and region[4] == 0 and gated(files[region[5]]):
            miss(where(region[5]), region[0], region[1], "never runs")
    for branch in function["branches"]:
        if not gated(files[branch[6]]):
            continue
        total[3] += 2
        total[2] += (branch[4] > 0) + (branch[5] > 0)
        if branch[4] == 0:
            miss(where(branch[6]), branch[0], branch[1], "branch never true")
        if branch[5] == 0:
            miss(where(branch[6]), branch[0], branch[1], "branch never false")
    for decision in function["mcdc_records"]:
        if not gated(files[decision[4]]):
            continue
        shown = decision[6]
        total[5] += len(shown)
        total[4] += sum(shown)
        if not all(shown):
            lost = ", ".join(str(i + 1) for i, ok in enumerate(shown) if not ok)
            miss(where(decision[4]), decision[0], decision[1],
                 "condition %s of %d never shown independent" % (lost, len(shown)))
    total[0] += 1
    if gaps:
        missing.setdefault(home, []).append((name, gaps))
    else:
        total[1] += 1

def percent(part, whole):
    return "%6.1f%%" % (100.0 * part / whole) if whole else "     - "

print("%-32s %17s %24s %24s" % ("file", "instantiations", "branches", "MC/DC conditions"))
for file in sorted(totals):
    t = totals[file]
    print("%-32s %7d/%-4d%s %9d/%-5d%s %9d/%-5d%s" % (
        file, t[1], t[0], percent(t[1], t[0]), t[2], t[3], percent(t[2], t[3]),
        t[4], t[5], percent(t[4], t[5])))
absent = [source for source in sources if source not in totals]
for source in absent:
    print("%-32s in none of the measured objects" % source)

for file in sorted(missing):
    print("\n%s: %d instantiations short of full coverage" % (file, len(missing[file])))
    for name, gaps in missing[file]:
        print("  %s" % name)
        for gap in gaps:
            print("    %s" % gap)
if excused:
    print("\nAllowed, with their reasons:")
    for line in excused:
        print("  " + line)

if missing or absent:
    print("\nmcdc: FAIL: %d files short of 100%% MC/DC and branches, per instantiation"
          % (len(missing) + len(absent)))
    sys.exit(1)
print("\nmcdc: every instantiation covered: 100% MC/DC and branches")
PY
