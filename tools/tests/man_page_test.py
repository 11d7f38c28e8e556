# SPDX-License-Identifier: Apache-2.0
"""Holds the manual page qxapp(1) and qxapp's own help to each other, and
the table of commands in docs/qxapp.md to the help.

    python3 man_page_test.py QXAPP PAGE DOC

PAGE is the roff source (tools/qxapp.1.in, or the page the build made from
it). The help is what `qxapp --help` and `qxapp COMMAND --help` print, from
tools/help.txt. Both must give the same synopsis, the same commands, for
each command the same options with the same values and the same exit
statuses, and the page must list every option the help names. The page is
dated (YYYY-MM-DD), and no line of `man -l PAGE` at 80 columns is wider than
80. Prints each difference and exits 1. DOC is docs/qxapp.md, whose table of
commands must give each command's form as the help's usage does.
"""

import os
import re
import subprocess
import sys

WIDTH = 80

# An option as the help and the page write it: --name, -h or a lone --.
OPTION = re.compile(r"(?<![\w-])(--?[a-z](?:[a-z-]*[a-z])?|--)(?![\w-])")


def help_text(qxapp, *args):
    done = subprocess.run([qxapp, *args, "--help"], capture_output=True, text=True, check=True)
    return done.stdout


def roff_to_text(line):
    """One line of roff source as man shows it, fonts and escapes resolved."""
    line = re.sub(r"\\f[BIRP]", "", line)
    return line.replace("\\-", "-").replace("\\e", "\\").replace("\\(aq", "'")


def page_sections(path):
    """{section or subsection: [text lines]}, and the .TP tags of each section."""
    sections, tags = {}, {}
    current, tag_next = None, False
    with open(path, encoding="utf-8") as page:
        for raw in page:
            raw = raw.rstrip("\n")
            match = re.match(r'^\.(SH|SS) "?([^"]*)"?$', raw)
            if match:
                current = match.group(2) if match.group(1) == "SH" else "SS " + match.group(2)
                sections[current], tags[current] = [], []
                continue
            if raw == ".TP":
                tag_next = True
                continue
            if raw.startswith((".\\\"", ".nf", ".fi", ".PP", ".RS", ".RE", ".TH")) or current is None:
                continue
            text = roff_to_text(re.sub(r"^\.(B|BR|I) ", "", raw)).replace('"', "")
            if tag_next:
                tags[current].append(text)
                tag_next = False
            sections[current].append(text)
    return sections, tags


def entries(tag_or_help_entry):
    """{(option, value)} of one option entry: "--scope S, --client C" or "--help, -h, help"."""
    found = set()
    for part in re.split(r",\s*", tag_or_help_entry.strip()):
        words = part.split()
        if words and OPTION.fullmatch(words[0]):
            found.add((words[0], words[1] if len(words) > 1 else ""))
    return found


def help_blocks(text):
    """{block heading ("IDENTITY", "Options"): {(option, value)}} of a command's help."""
    blocks, current = {}, None
    for line in text.splitlines():
        heading = re.match(r"^(\S[^:]*):$", line)
        if heading:
            current = heading.group(1)
            blocks[current] = set()
        elif current and re.match(r"^  -", line):
            blocks[current] |= entries(re.split(r"\s{2,}", line.strip())[0])
        elif not line.strip():
            current = None
    return blocks


def exit_codes(text):
    """The exit statuses a text lists after "Exit status": {0, 1, ...}."""
    tail = " ".join(text.split()).partition("Exit status")[2]
    return {int(code) for code in re.findall(r"(?:^|[:,]) ?([0-9]) ", tail)}


def usage_lines(text):
    """The forms of the top-level usage, each as one line of words."""
    lines = []
    for line in text.splitlines():
        if not line.strip():
            break
        form = re.split(r"\s{2,}", line.replace("usage:", "", 1).strip())[0]
        lines.append(" ".join(form.split()))
    return lines


def doc_forms(path):
    """The command forms of a Markdown table's rows that start | `qxapp ...` |."""
    with open(path, encoding="utf-8") as doc:
        return re.findall(r"^\| `(qxapp [^`]*)` \|", doc.read(), re.MULTILINE)


def page_date(path):
    """The date of the page's .TH line, "" when it has none."""
    with open(path, encoding="utf-8") as page:
        for line in page:
            match = re.match(r'^\.TH \S+ \S+ "([^"]*)"', line)
            if match:
                return match.group(1)
    return ""


def wide_lines(path):
    """The lines of the page as man shows it at WIDTH columns that are wider."""
    shown = subprocess.run(["man", "-l", path], capture_output=True, text=True, check=True,
                           env=dict(os.environ, MANWIDTH=str(WIDTH), MAN_KEEP_FORMATTING=""))
    plain = re.sub(r".\x08", "", shown.stdout)
    return [line for line in plain.splitlines() if len(line) > WIDTH]


def main():
    qxapp, page, doc = sys.argv[1], sys.argv[2], sys.argv[3]
    sections, tags = page_sections(page)
    problems = []

    def same(what, from_help, from_page):
        if from_help != from_page:
            problems.append(f"{what}: help {sorted(from_help)}, page {sorted(from_page)}")

    top = help_text(qxapp)
    synopsis = [" ".join(line.split()) for line in sections.get("SYNOPSIS", []) if line.strip()]
    same("synopsis", usage_lines(top), synopsis)
    commands = {form.split()[1] for form in usage_lines(top) if not form.split()[1].startswith("-")}
    same("commands", commands, {name[3:] for name in sections if name.startswith("SS ")})
    same("docs/qxapp.md commands",
         [form for form in usage_lines(top) if form.split()[1] in commands - {"help"}],
         doc_forms(doc))

    page_identity = set().union(*(entries(tag) for tag in tags.get("IDENTITY", [])))
    page_options = set().union(*(entries(tag) for tag in tags.get("OPTIONS", [])))
    all_options = {(option, "") for option in OPTION.findall(top)}
    all_codes = set()
    for command in sorted(commands - {"help"}):
        text = help_text(qxapp, command)
        blocks = help_blocks(text)
        described = " ".join(sections.get("SS " + command, []))
        if "IDENTITY" in blocks:
            same(f"{command}: IDENTITY options", blocks["IDENTITY"], page_identity)
        if ("IDENTITY" in blocks) != ("IDENTITY" in described):
            problems.append(f"{command}: the help and the page disagree on whether it takes IDENTITY")
        options = blocks.get("Options", set())
        all_options |= options
        for option, _ in sorted(options):
            if not re.search(rf"(?<![\w-]){re.escape(option)}(?![\w-])", described):
                problems.append(f"{command}: the page does not name {option} in its section")
        same(f"{command}: exit statuses", exit_codes(text), exit_codes(described))
        all_codes |= exit_codes(text)
    same("options", all_options, page_options)
    same("exit statuses", all_codes, {int(tag.split()[0]) for tag in tags.get("EXIT STATUS", [])})

    if not re.fullmatch(r"[0-9]{4}-[0-9]{2}-[0-9]{2}", page_date(page)):
        problems.append(f"the page's date is {page_date(page)!r}, not YYYY-MM-DD")
    for line in wide_lines(page):
        problems.append(f"wider than {WIDTH} columns in man: {line.strip()}")

    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
