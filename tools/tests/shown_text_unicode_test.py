# SPDX-License-Identifier: Apache-2.0
"""What qxapp shows as it is and what it escapes, for every code point from
U+0001 to U+10FFFF and for every byte that may lead a sequence, held to a
classification made here from Unicode's general categories (Python's
unicodedata) and to UTF-8 as Python's own decoder reads it.

  shown_text_unicode_test.py PROBE     PROBE: the program shown_text_probe

The texts are written to PROBE for a UTF-8 reader (C.UTF-8) and for a
reader of C, and each line that it prints, the quoted form and the JSON
members, must be the one computed here. The texts go in slices, each slice
and reader a probe run of its own, checked side by side on the cores there
are.
"""
import multiprocessing
import os
import sys
import subprocess
import unicodedata

# Shown as it is to a UTF-8 reader: what Unicode draws. Never shown:
# controls (Cc), surrogates (Cs), private use (Co), unassigned code points
# (Cn), line and paragraph separators (Zl, Zp), spaces (Zs) other than the
# ASCII one, which look like one another, and the default-ignorable code
# points, which look like nothing or move, reorder or join what is around
# them. Unicode derives those (DerivedCoreProperties) from properties that
# unicodedata does not carry, so they are written out here:
# Default_Ignorable_Code_Point = Other_Default_Ignorable_Code_Point + Cf +
# Variation_Selector - White_Space - U+FFF9..U+FFFB - U+13430..U+13440 -
# Prepended_Concatenation_Mark.
NOT_IGNORABLE_FORMAT = [  # the format characters (Cf) that are drawn
    (0xfff9, 0xfffb), (0x13430, 0x13440),  # interlinear annotation; hieroglyph format controls
    (0x0600, 0x0605), (0x06dd, 0x06dd), (0x070f, 0x070f), (0x0890, 0x0891),  # prepended
    (0x08e2, 0x08e2), (0x110bd, 0x110bd), (0x110cd, 0x110cd),  # concatenation marks
]
IGNORABLE_NOT_FORMAT = [  # the assigned default-ignorable code points that are not Cf
    (0x034f, 0x034f), (0x115f, 0x1160), (0x17b4, 0x17b5), (0x180b, 0x180d), (0x180f, 0x180f),
    (0x3164, 0x3164), (0xfe00, 0xfe0f), (0xffa0, 0xffa0), (0xe0100, 0xe01ef),
]
HIDDEN_CATEGORIES = {"Cc", "Cs", "Co", "Cn", "Zl", "Zp", "Zs"}
# Where qxapp hides more, on purpose: the interlinear annotation characters
# mark where an annotation starts and ends, which a terminal does not show
# as such, so the annotation would read as part of the text.
HIDDEN_ON_PURPOSE = [(0xfff9, 0xfffb)]


def in_ranges(point, ranges):
    return any(first <= point <= last for first, last in ranges)


def shown_to_utf8_reader(point):
    if point < 0x80:
        return 0x20 <= point < 0x7f
    category = unicodedata.category(chr(point))
    ignorable = (category == "Cf" and not in_ranges(point, NOT_IGNORABLE_FORMAT)) or in_ranges(
        point, IGNORABLE_NOT_FORMAT)
    return not (category in HIDDEN_CATEGORIES or ignorable or in_ranges(point, HIDDEN_ON_PURPOSE))


def json_escape(char):
    """A \\u escape per UTF-16 unit, as Python's codec makes the units."""
    units = char.encode("utf-16-be").hex()
    return "".join("\\u" + units[i:i + 4] for i in range(0, len(units), 4))


def expected_line(data, utf8):
    """The quoted form and the JSON members of a text, a tab between. A byte
    that Python's decoder finds outside any valid UTF-8 sequence comes back
    from surrogateescape as a lone surrogate of its own, U+DC80 to U+DCFF."""
    quoted, json, stray = [], [], False
    for char in data.decode("utf-8", "surrogateescape"):
        point = ord(char)
        if 0xdc80 <= point <= 0xdcff:
            quoted.append("\\x%02x" % (point - 0xdc00))
            json.append("\\ufffd")
            stray = True
        elif char in '"\\':
            quoted.append("\\" + char)
            json.append("\\" + char)
        elif (point < 0x80 or utf8) and SHOWN[point]:
            quoted.append(char)
            json.append(char)
        else:
            quoted.append("\\x" + char.encode("utf-8").hex(" ").replace(" ", "\\x"))
            json.append(json_escape(char))
    line = '"%s"\t"text":"%s"' % ("".join(quoted), "".join(json))
    if stray:
        line += ',"hex":"%s"' % data.hex()
    return line.encode("utf-8")


def four_bytes(value):
    """Any value below 2**21 in the four-byte form, valid or not."""
    return bytes([0xf0 | value >> 18, 0x80 | (value >> 12) & 0x3f, 0x80 | (value >> 6) & 0x3f,
                  0x80 | value & 0x3f])


def texts():
    # Every code point, surrogates in the three-byte form that they would
    # have, which is not UTF-8.
    for point in range(1, 0x110000):
        yield chr(point).encode("utf-8", "surrogatepass")
    # Every value in each longer form than its own (overlong), then values
    # past U+10FFFF at the ends of each block of 4096.
    for value in range(0x80):
        yield bytes([0xc0 | value >> 6, 0x80 | value & 0x3f])
    for value in range(0x800):
        yield bytes([0xe0, 0x80 | value >> 6, 0x80 | value & 0x3f])
    for value in range(0x10000):
        yield four_bytes(value)
    for block in range(0x110, 0x200):
        yield four_bytes(block << 12)
        yield four_bytes(block << 12 | 0xfff)
    # Each byte over 127 as the first of a text, followed by nothing, by
    # continuation bytes at either end of their range and of the ranges that
    # a second byte may take, by an ASCII byte, or by another lead byte.
    tails = [b"", b"\x80", b"\x80\x80", b"\x80\x80\x80", b"\xbf\xbf\xbf", b"\x8f\xbf\xbf",
             b"\x90\x80\x80", b"\x9f\xbf\xbf", b"\xa0\x80\x80", b"\x7f", b"\x80\x7f",
             b"\x80\x80\x7f", b"\xc0\x80\x80", b"\x80\xc0\x80", b"\x80\x80\xc0"]
    for lead in range(0x80, 0x100):
        for tail in tails:
            yield bytes([lead]) + tail


def ranges_of(points):
    """Points as a short list of first-last ranges."""
    shown = []
    for point in sorted(points):
        if shown and shown[-1][1] == point - 1:
            shown[-1][1] = point
        else:
            shown.append([point, point])
    return ", ".join("U+%04X" % a if a == b else "U+%04X-U+%04X" % (a, b) for a, b in shown)


SHOWN = [shown_to_utf8_reader(point) for point in range(0x110000)]


LOCALES = [("C.UTF-8", True), ("C", False)]
SLICES = 4  # per locale
INPUTS = list(texts())


def shown_otherwise(job):
    """The texts of one slice that the probe shows otherwise to one reader,
    each with the line it printed; or a text that says why it could not be
    checked."""
    probe, (locale, utf8), first, last = job
    inputs = INPUTS[first:last]
    run = subprocess.run([probe, locale], input=b"".join(text + b"\0" for text in inputs),
                         stdout=subprocess.PIPE, check=True)
    lines = run.stdout.split(b"\n")
    if lines[-1] != b"" or len(lines) != len(inputs) + 1:
        return "%s: %d lines for texts %d to %d" % (locale, len(lines) - 1, first, last - 1)
    return [(text, got) for text, got in zip(inputs, lines) if got != expected_line(text, utf8)]


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    bounds = [len(INPUTS) * i // SLICES for i in range(SLICES + 1)]
    jobs = [(sys.argv[1], reader, bounds[i], bounds[i + 1])
            for reader in LOCALES for i in range(SLICES)]
    # The workers are forked, so they share the classification made above.
    workers = min(len(jobs), len(os.sched_getaffinity(0)))
    with multiprocessing.get_context("fork").Pool(workers) as pool:
        results = pool.map(shown_otherwise, jobs)
    failed = False
    for index, (locale, utf8) in enumerate(LOCALES):
        wrong = []
        for result in results[index * SLICES:(index + 1) * SLICES]:
            if isinstance(result, str):
                sys.exit(result)
            wrong += result
        if not wrong:
            continue
        failed = True
        print("%s: %d of %d texts shown otherwise (unicodedata %s); the first of them:"
              % (locale, len(wrong), len(INPUTS), unicodedata.unidata_version))
        for text, got in wrong[:20]:
            print("  %s\n    got      %r\n    expected %r"
                  % (text.hex(), got.decode("utf-8", "backslashreplace"),
                     expected_line(text, utf8).decode("utf-8", "backslashreplace")))
        points = [ord(c) for text, _ in wrong
                  for c in [text.decode("utf-8", "surrogateescape")] if len(c) == 1]
        if points:
            print("  code points among them: " + ranges_of(points))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
