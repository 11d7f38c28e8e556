# SPDX-License-Identifier: Apache-2.0
"""qxapp as a process: its exit status and both of its streams for each
command line of one table, then the cases that need more than a command line
(a pipe whose reader has gone, a full device, a file-size limit).

  qxapp_test.py --list           the name of every case, one a line
  qxapp_test.py --list-latin1    the cases that run in the Latin-1 locale
  qxapp_test.py --qxapp PATH --version VERSION --locales DIR
                --fail-new-array LIBRARY [NAME...]
                                 runs the cases named (all when none is):
                                 VERSION is the one qxapp --version must
                                 print, DIR the LOCPATH that holds the
                                 locale en_US.ISO-8859-1 (which the CTest
                                 case qxapp.latin1_locale builds), LIBRARY
                                 what a case preloads to fail the N-th
                                 nothrow new[] (fail_new_array.cpp)

What needs no process, how each code point is shown or escaped, is the
GoogleTest table of shown_text_test.cpp; this table keeps what the
environment decides (the locale read, the streams, the exit status).
"""
import argparse
import functools
import json
import os
import resource
import signal
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

# A locale whose character set is not UTF-8 and whose letter case, unlike
# C's, pairs bytes over 127 (b"\xc9" and b"\xe9"). Under AddressSanitizer its
# cases leave out the one leak of glibc's own that LOCPATH brings (lsan.supp).
LATIN1 = "en_US.ISO-8859-1"


class Case:
    """One command line: qxapp runs with args in the locale given (LC_ALL, C
    unless said; with lang, LC_ALL and LC_CTYPE are unset and LANG names
    it) and must exit with status, writing exactly stdout and stderr. With
    json, stdout must instead be one line of strict UTF-8 holding one JSON
    object equal to it (true apart from 1, key order aside), and hold the
    bytes of contains as they are written. In stdout, {version} stands for
    the version that qxapp_test.py is given. With fail_new_array N, the
    N-th nothrow new[] of the process fails."""

    def __init__(self, name, args, status=0, stdout=b"", stderr=b"", json=None,
                 contains=None, locale="C", lang=None, fail_new_array=None):
        self.name = name
        self.args = [os.fsencode(arg) for arg in args]
        self.status = status
        self.stdout = stdout
        self.stderr = stderr
        self.json = json
        self.contains = contains
        self.locale = locale
        self.lang = lang
        self.fail_new_array = fail_new_array


# The fields of a session message in the order of their offsets.
FIELDS = [  # name, offset, JSON member, shown when not filled
    ("scopeName", 0, "text", b"(null)"), ("clientName", 8, "text", b"(null)"),
    ("appType", 16, "value", b"0"), ("subclientName", 24, "text", b"(null)"),
    ("instanceName", 32, "text", b"(null)"), ("backupSetName", 40, "text", b"(null)"),
    ("numberString", 48, "text", b"(null)"), ("hasNames", 56, "value", b"0"),
    ("hasNumber", 60, "value", b"0"),
]


def message(**shown):
    """The text form of a message: each field as shown, else (null) or 0."""
    lines = b""
    for name, offset, _, empty in FIELDS:
        lines += b"%3d %-13s %s\n" % (offset, name.encode(), shown.get(name, empty))
    return lines


def message_json(**members):
    """The JSON form of a message: each field's text (or a dict of its "text"
    and "hex") or value, else null or 0."""
    fields = {}
    for name, offset, key, _ in FIELDS:
        value = members.get(name, None if key == "text" else 0)
        fields[name] = dict({"offset": offset}, **(value if isinstance(value, dict) else {key: value}))
    return fields


# The demo target's command line (tools/CMakeLists.txt runs the same one).
DEMO = ["message", "--scope", "payroll", "--client", "client01.corp", "--type", "22",
        "--instance", "prod", "--subclient", "default", "--backup-set", "nightly",
        "--number", "12:345", "--short-client", "client01"]
DEMO_SHOWN = b"""\
  0 scopeName     "payroll"
  8 clientName    "client01"
 16 appType       22
 24 subclientName "default"
 32 instanceName  "prod"
 40 backupSetName "nightly"
 48 numberString  "12:345"
 56 hasNames      1
 60 hasNumber     1
"""
NAMES = ["--client", "c", "--subclient", "u", "--backup-set", "b"]
OTHER_NAMES = ["--other-client", "c", "--other-subclient", "u", "--other-backup-set", "b"]
NAMED = dict(scopeName=b'"s"', clientName=b'"c"', subclientName=b'"u"', instanceName=b'""',
             backupSetName=b'"b"', hasNames=b"1")
NUMBER_ONLY = message(numberString=b'"7:x"', hasNumber=b"1")
N1024 = "n" * 1024


def help_sections():
    """{NAME: text} of tools/help.txt, the help's one home: each section runs
    from the line after "@ NAME" to the blank line before the next one."""
    with open(os.path.join(HERE, os.pardir, "help.txt"), "rb") as text:
        parts = (text.read() + b"\n@ ").split(b"\n\n@ ")[1:-1]
    return {name.decode(): body + b"\n" for name, _, body in (p.partition(b"\n") for p in parts)}


HELP_TEXT = help_sections()
TOOL_USAGE = HELP_TEXT["usage"]
# A command's usage: what it does, IDENTITY when it takes it, the options of
# every command and its exit status, a blank line between each two.
USAGE = {
    command: b"\n".join([HELP_TEXT[command]] + [HELP_TEXT["identity"]] * identities +
                        [HELP_TEXT["options"], HELP_TEXT[command + " exit"]])
    for command, identities in [("message", True), ("number", False), ("compare", True)]
}


def numbers(vorlen, number):
    return b"vorlen id          %d\napplication number %d\n" % (vorlen, number)


def not_meant(shown):
    return (b"qxapp: warning: %s is not of the form DIGITS:DIGITS, so this reading is"
            b" probably not what was meant\n" % shown)


def bad_usage(what, usage=b"qxapp", hint=b""):
    return b"qxapp: %s (%ssee %s --help)\n" % (what, hint, usage)


BY_NUMBER = b"decided by the number strings, byte for byte\n"
BY_NAMES = b"decided by the names, letter case ignored, and the type\n"
NO_IDENTITY = b"different: the first record has no identity, so it matches nothing\n"
CLIENT_MISSING = b"qxapp: refused: 0x1300001d client name missing (no --client given)\n"
SCOPE_MISSING = b"qxapp: refused: 0x1300008e scope name missing (no --scope given)\n"
SUBCLIENT_MISSING = b"qxapp: refused: 0x1300008f subclient name missing (no --subclient given)\n"
NO_MEMORY = b"qxapp: refused: 0x13000001 a client-name or message buffer could not be allocated\n"
SHORT_CLIENT_UNSENT = (b"qxapp: warning: --short-client is not sent: a record sends it only with"
                       b" a named identity\n")
# Bytes that the cases need: never part of UTF-8; U+00E9, printable; U+4E2D,
# printable and wide; U+202E, right-to-left override; U+009B, a C1 control.
XFF, E_ACUTE, CJK, RLO, CSI = b"\xff", b"\xc3\xa9", b"\xe4\xb8\xad", b"\xe2\x80\xae", b"\xc2\x9b"
E_ACUTE_SHOWN = b'"' + E_ACUTE + b'"'

# Help, before and after a command, and the version.
HELP = [
    Case("help", ["--help"], stdout=TOOL_USAGE),
    Case("help_short", ["-h"], stdout=TOOL_USAGE),
    Case("help_word", ["help"], stdout=TOOL_USAGE),
    Case("no_arguments", [], 2, stderr=TOOL_USAGE),
    *[
        Case(name, args, stdout=USAGE[command])
        for word in ["--help", "-h", "help"] for command in ["message", "number", "compare"]
        for name, args in [("help_%s_%s" % (word, command), [word, command]),
                           ("%s_%s" % (command, word), [command, word])]
    ],
    Case("message_help_text", ["message", "--help"], stdout=USAGE["message"]),
    Case("help_after_options", ["message", "--scope", "s", "--help", "--colour"],
         stdout=USAGE["message"]),
    Case("help_after_text", ["number", "12:345", "-h"], stdout=USAGE["number"]),
    Case("help_unknown_command", ["help", "show"], 2, stderr=bad_usage(b'unknown command "show"')),
    Case("help_two_commands", ["help", "message", "number"], 2,
         stderr=bad_usage(b'unexpected argument "number"')),
    Case("version", ["--version"], stdout=b"qxapp {version}\nlibqxappclient {version}\n"),
]

# message
MESSAGE = [
    Case("demo", DEMO, stdout=DEMO_SHOWN),
    Case("message_five_names", ["message", "--scope", "s", "--client", 'Client "01"', "--type", "-1",
                                "--subclient", "sub", "--backup-set", "bs"],
         stdout=message(scopeName=b'"s"', clientName=b'"Client \\"01\\""', appType=b"-1",
                        subclientName=b'"sub"', instanceName=b'""', backupSetName=b'"bs"',
                        hasNames=b"1")),
    Case("message_number_only", ["message", "--number", "7:x"], stdout=NUMBER_ONLY),
    # The ends of the int range, and the first and last digit.
    *[
        Case("type_" + name, ["message", "--scope", "s"] + NAMES + ["--type", value],
             stdout=message(**NAMED, appType=value.encode()))
        for name, value in [("int_max", "2147483647"), ("int_min", "-2147483648"), ("0", "0"),
                            ("9", "9")]
    ],
    # Options that the record cannot send: a warning, the status unchanged.
    Case("short_client_without_names", ["message", "--number", "7:x", "--short-client", "x"],
         stdout=NUMBER_ONLY, stderr=SHORT_CLIENT_UNSENT),
    Case("short_client_empty", ["message", "--scope", "s"] + NAMES + ["--short-client", ""],
         stdout=message(**NAMED),
         stderr=b"qxapp: warning: an empty --short-client is not sent; the client name is sent\n"),
]

# number, and how honest its reading is: a warning when TEXT has not the
# form DIGITS:DIGITS or holds a number outside the int range, exit 0 all
# the same.
NUMBER = [
    Case("number", ["number", "12:345"], stdout=numbers(12, 345)),
    Case("number_signs", ["number", "+1:-2"], stdout=numbers(1, -2)),
    Case("number_after_dashes", ["number", "--", "-1:2"], stdout=numbers(-1, 2)),
    Case("number_dashes_then_help", ["number", "--", "--help"], stdout=numbers(0, 0),
         stderr=not_meant(b'"--help"')),
    Case("number_dash_text_is_option", ["number", "-1:2"], 2,
         stderr=bad_usage(b'unknown option "-1:2"', b"qxapp number",
                          b"a TEXT that starts with - goes after --; ")),
    *[
        Case("number_not_form_" + name, ["number", text], stdout=numbers(vorlen, number),
             stderr=not_meant(b'"%s"' % text.encode()))
        for name, text, vorlen, number in [
            ("letters", "abc", 0, 0), ("empty", "", 0, 0), ("space", " 12:345", 12, 345),
            ("leading_colons", "::12:345", 12, 345), ("second_colon", "12::345", 12, 0),
            ("no_colon", "12", 12, 0), ("trailing", "12:345x", 12, 345),
            # ':' follows '9' in ASCII, and is no digit; a lone '-' is TEXT, not an option.
            ("colon_first", ":5", 5, 0), ("lone_dash", "-", 0, 0)]
    ],
    # The first and last digit, on either side of the ':'.
    *[
        Case("number_digits_" + name, ["number", text], stdout=numbers(vorlen, number))
        for name, text, vorlen, number in [("0_9", "0:9", 0, 9), ("9_0", "9:0", 9, 0)]
    ],
    # number takes no identity option.
    *[
        Case("number_option_" + option, ["number", "--" + option, "s", "1:2"], 2,
             stderr=bad_usage(b'unknown option "--%s"' % option.encode(), b"qxapp number",
                              b"a TEXT that starts with - goes after --; "))
        for option in ["scope", "number"]
    ],
    Case("number_past_long_long", ["number", "99999999999999999999:1"],
         stdout=numbers(2147483647, 1),
         stderr=b'qxapp: warning: "99999999999999999999:1" holds a number outside the int range,'
                b" which reads as the nearest int\n"),
    Case("number_out_of_range", ["number", "3000000000:-2147483649"],
         stdout=numbers(2147483647, -2147483648),
         stderr=b'qxapp: warning: "3000000000:-2147483649" holds a number outside the int range,'
                b" which reads as the nearest int\n"),
    Case("number_int_limits", ["number", "2147483647:-2147483648"],
         stdout=numbers(2147483647, -2147483648)),
]

# compare: 0 same, 1 different, 2 bad command line, 4 refused.
COMPARE = [
    Case("compare_number_same", ["compare", "--number", "12:345", "--scope", "a"] + NAMES +
         ["--other-number", "12:345", "--other-scope", "b"] + OTHER_NAMES,
         stdout=b"same: " + BY_NUMBER),
    Case("compare_number_different", ["compare", "--number", "12:345", "--scope", "a"] + NAMES +
         ["--other-number", "12:0345", "--other-scope", "a"] + OTHER_NAMES,
         1, stdout=b"different: " + BY_NUMBER),
    Case("compare_names_case", ["compare", "--scope", "Payroll"] + NAMES + ["--type", "7",
         "--other-scope", "PAYROLL"] + OTHER_NAMES + ["--other-type", "7", "--other-number", "1:2"],
         stdout=b"same: " + BY_NAMES),
    Case("compare_type_differs", ["compare", "--scope", "s"] + NAMES + ["--type", "7",
         "--other-scope", "s"] + OTHER_NAMES + ["--other-type", "8"],
         1, stdout=b"different: " + BY_NAMES),
    Case("compare_other_without_names", ["compare", "--scope", "s"] + NAMES +
         ["--other-number", "1:2"], 1, stdout=b"different: " + BY_NAMES),
    Case("compare_no_identity", ["compare", "--other-number", "1:2"], 1, stdout=NO_IDENTITY),
    Case("compare_nothing", ["compare"], 1, stdout=NO_IDENTITY),
    Case("compare_short_client", ["compare", "--number", "1:2", "--short-client", "x",
                                  "--other-number", "1:2", "--other-short-client", "y"],
         stdout=b"same: " + BY_NUMBER,
         stderr=b"qxapp: warning: compare does not look at --short-client\n"
                b"qxapp: warning: compare does not look at --other-short-client\n"),
    Case("compare_refused_first", ["compare", "--scope", "s", "--subclient", "u",
                                   "--backup-set", "b", "--other-number", "1:2"],
         4, stderr=CLIENT_MISSING),
    Case("compare_refused_other", ["compare", "--number", "1:2", "--other-scope", "s",
                                   "--other-client", "c", "--other-subclient", "u"],
         4, stderr=b"qxapp: refused: 0x13000090 backup set name missing"
                   b" (no --other-backup-set given)\n"),
    Case("compare_refused_other_scope_too_long", ["compare", "--number", "1:2",
                                                  "--other-scope", N1024] + OTHER_NAMES,
         4, stderr=b"qxapp: refused without an event: --other-scope longer than 1023 characters"
                   b" (it has 1024)\n"),
    Case("compare_unknown_option", ["compare", "--other-colour", "red"], 2,
         stderr=bad_usage(b'unknown option "--other-colour"', b"qxapp compare")),
    Case("compare_after_dashes", ["compare", "--number", "1:2", "--", "--other-number", "1:2"], 2,
         stderr=bad_usage(b'unexpected argument "--other-number"', b"qxapp compare")),
    Case("compare_other_prefix_elsewhere", ["message", "--other-scope", "s"], 2,
         stderr=bad_usage(b'unknown option "--other-scope"', b"qxapp message")),
]

# --json: one object; a text that is not UTF-8 comes with its bytes in
# "hex". In a UTF-8 locale a printable character is written as it is, the
# rest escaped.
JSON_OUTPUT = [
    Case("message_json", DEMO + ["--json"], json=message_json(
        scopeName="payroll", clientName="client01", appType=22, subclientName="default",
        instanceName="prod", backupSetName="nightly", numberString="12:345", hasNames=1,
        hasNumber=1)),
    Case("message_json_not_utf8", ["message", "--json", "--scope", b"a" + XFF + E_ACUTE,
                                   "--client", 'back\\slash "01"', "--subclient", "\n",
                                   "--backup-set", RLO, "--type", "-1"],
         json=message_json(
             scopeName={"text": "a\ufffd\u00e9", "hex": "61ffc3a9"},
             clientName='back\\slash "01"', appType=-1, subclientName="\n", instanceName="",
             backupSetName="\u202e", hasNames=1)),
    Case("message_json_utf8", ["message", "--json", "--number", E_ACUTE + CJK + RLO + b"\x1b" + CSI],
         json=message_json(numberString="\u00e9\u4e2d\u202e\u001b\u009b", hasNumber=1),
         contains=b'"text":"' + E_ACUTE + CJK + b'\\u202e\\u001b\\u009b"', locale="C.UTF-8"),
    Case("number_json", ["number", "--json", "12:345"],
         json={"text": "12:345", "vorlenId": 12, "appNumber": 345, "wellFormed": True}),
    Case("number_json_not_form", ["number", XFF + b":1", "--json"],
         json={"text": "\ufffd:1", "hex": "ff3a31", "vorlenId": 0, "appNumber": 1,
               "wellFormed": False},
         stderr=not_meant(b'"\\xff:1"')),
    Case("compare_json_same", ["compare", "--json", "--number", "1:2", "--other-number", "1:2"],
         json={"same": True, "rule": "number strings"}),
    Case("compare_json_different", ["compare", "--scope", "s"] + NAMES + ["--other-scope", "t"] +
         OTHER_NAMES + ["--json"], 1, json={"same": False, "rule": "names and type"}),
    Case("compare_json_no_identity", ["compare", "--json"], 1,
         json={"same": False, "rule": "no identity"}),
]

# Texts on screen as the user's locale has them: printable UTF-8 as it
# is in a UTF-8 locale; every byte over 127 escaped in C and in a locale
# of another character set (what each code point shows as is the table
# of shown_text_test.cpp).
SHOWN = [
    Case("text_utf8", ["message", "--number", E_ACUTE + CJK],
         stdout=message(numberString=b'"' + E_ACUTE + CJK + b'"', hasNumber=b"1"),
         locale="C.UTF-8"),
    Case("text_c", ["message", "--number", E_ACUTE + CJK],
         stdout=message(numberString=b'"\\xc3\\xa9\\xe4\\xb8\\xad"', hasNumber=b"1")),
    Case("text_latin1", ["message", "--number", b"\xe9"],
         stdout=message(numberString=b'"\\xe9"', hasNumber=b"1"), locale=LATIN1),
    # The locale is read from LC_ALL, else LANG; one that is not installed
    # counts as C, whatever its name says of its character set.
    *[
        Case(name, ["message", "--number", E_ACUTE], stdout=message(
            numberString=E_ACUTE_SHOWN if shown else b'"\\xc3\\xa9"', hasNumber=b"1"), **where)
        for name, where, shown in [
            ("locale_not_installed", dict(locale="xx_XX.UTF-8"), False),
            ("locale_from_lang", dict(lang="C.UTF-8"), True),
            ("locale_from_lang_not_installed", dict(lang="xx_XX.UTF-8"), False)]
    ],
    # The records work in the C locale whatever the user's: in Latin-1 the
    # two bytes would be one letter in two cases.
    Case("compare_latin1_c_case", ["compare", "--scope", b"\xc9"] + NAMES +
         ["--other-scope", b"\xe9"] + OTHER_NAMES, 1, stdout=b"different: " + BY_NAMES,
         locale=LATIN1),
]

# Bad command lines: one line on stderr, each refused value in quotes and
# escaped as the output is, exit 2.
BAD_COMMAND_LINES = [
    Case("unknown_command", ["show"], 2, stderr=bad_usage(b'unknown command "show"')),
    Case("unknown_option", ["message", "--colour", "red"], 2,
         stderr=bad_usage(b'unknown option "--colour"', b"qxapp message")),
    Case("unknown_option_escaped", ["message", "--a\x1b[31m\n"], 2,
         stderr=bad_usage(b'unknown option "--a\\x1b[31m\\x0a"', b"qxapp message")),
    Case("unexpected_argument", ["message", "s"], 2,
         stderr=bad_usage(b'unexpected argument "s"', b"qxapp message")),
    Case("unexpected_lone_dash", ["message", "-"], 2,
         stderr=bad_usage(b'unexpected argument "-"', b"qxapp message")),
    # An option as the last word, with no value; one for --type would be
    # read as a number.
    *[
        Case(name, ["message", "--scope", "s", "--" + option], 2,
             stderr=bad_usage(b"missing value for --%s" % option.encode(), b"qxapp message"))
        for name, option in [("missing_value", "backup-set"), ("missing_value_type", "type")]
    ],
    Case("number_without_text", ["number"], 2,
         stderr=bad_usage(b"number takes one TEXT", b"qxapp number")),
    Case("number_two_texts", ["number", "1:2", "3:4"], 2,
         stderr=bad_usage(b"number takes one TEXT", b"qxapp number")),
    Case("version_then_argument", ["--version", "x"], 2,
         stderr=bad_usage(b'unexpected argument "x"')),
    # Command, help, version and option names are matched in their own
    # letter case only: another case is refused as unknown.
    *[
        Case("case_" + name, args, 2, stderr=bad_usage(error, usage))
        for name, args, error, usage in [
            ("command_upper", ["MESSAGE"], b'unknown command "MESSAGE"', b"qxapp"),
            ("command_capital", ["Number", "1:2"], b'unknown command "Number"', b"qxapp"),
            ("help_command_upper", ["help", "MESSAGE"], b'unknown command "MESSAGE"', b"qxapp"),
            ("help_word_upper", ["HELP"], b'unknown command "HELP"', b"qxapp"),
            ("help_short_upper", ["-H"], b'unknown command "-H"', b"qxapp"),
            ("help_long_upper", ["--HELP"], b'unknown command "--HELP"', b"qxapp"),
            ("version_upper", ["--VERSION"], b'unknown command "--VERSION"', b"qxapp"),
            ("message_help_upper", ["message", "--HELP"], b'unknown option "--HELP"',
             b"qxapp message"),
            ("message_help_short_upper", ["message", "-H"], b'unknown option "-H"', b"qxapp message"),
            ("message_help_word_upper", ["message", "HELP"], b'unexpected argument "HELP"',
             b"qxapp message"),
            ("json_upper", ["message", "--JSON"], b'unknown option "--JSON"', b"qxapp message"),
            ("option_capital", ["message", "--Scope", "s"], b'unknown option "--Scope"',
             b"qxapp message"),
            ("option_upper", ["message", "--BACKUP-SET", "b"], b'unknown option "--BACKUP-SET"',
             b"qxapp message"),
            ("other_prefix_upper", ["compare", "--OTHER-scope", "s"],
             b'unknown option "--OTHER-scope"', b"qxapp compare"),
            ("other_option_upper", ["compare", "--other-SCOPE", "s"],
             b'unknown option "--other-SCOPE"', b"qxapp compare")]
    ],
    *[
        Case("type_" + name, ["message", "--type", value], 2,
             stderr=bad_usage(b'--type needs a 32-bit integer, not "%s"' % shown, b"qxapp message"))
        for name, value, shown in [
            ("_2147483648", "2147483648", b"2147483648"),
            ("_2147483649", "-2147483649", b"-2147483649"),
            ("_7x", "7x", b"7x"), ("_0x10", "0x10", b"0x10"), ("space_7", " 7", b" 7"),
            ("empty", "", b""), ("newline_7", "\n7", b"\\x0a7"),
            ("past_long_long", "99999999999999999999", b"99999999999999999999")]
    ],
]

# Refusals of the library: its event code and meaning, and the option
# that caused it, exit 1.
REFUSALS = [
    Case("refused_client_missing", ["message", "--scope", "s", "--subclient", "sub",
                                    "--backup-set", "bs"], 1, stderr=CLIENT_MISSING),
    # A refused named identity is not followed by the number string, which
    # the record would take.
    Case("refused_names_then_number", ["message", "--scope", "s", "--number", "1:2"], 1,
         stderr=CLIENT_MISSING),
    Case("refused_scope_missing", ["message", "--client", "c", "--subclient", "sub",
                                   "--backup-set", "bs"], 1, stderr=SCOPE_MISSING),
    Case("refused_subclient_missing", ["message", "--scope", "s", "--client", "c",
                                       "--backup-set", "bs"], 1, stderr=SUBCLIENT_MISSING),
    Case("refused_backup_set_missing", ["message", "--scope", "s", "--client", "c",
                                        "--subclient", "sub"],
         1, stderr=b"qxapp: refused: 0x13000090 backup set name missing (no --backup-set given)\n"),
    Case("refused_subclient_too_long", ["message", "--scope", "s", "--client", "c",
                                        "--subclient", N1024, "--backup-set", "bs"],
         1, stderr=b"qxapp: refused: 0x13000092 subclient name longer than 1023 characters"
                   b" (--subclient has 1024 characters)\n"),
    Case("refused_backup_set_too_long", ["message", "--scope", "s", "--client", "c",
                                         "--subclient", "sub", "--backup-set", N1024],
         1, stderr=b"qxapp: refused: 0x13000093 backup set name longer than 1023 characters"
                   b" (--backup-set has 1024 characters)\n"),
    Case("refused_scope_too_long", ["message", "--scope", N1024, "--client", "c",
                                    "--subclient", "sub", "--backup-set", "bs"],
         1, stderr=b"qxapp: refused without an event: --scope longer than 1023 characters"
                   b" (it has 1024)\n"),
    # The record tests the scope before the instance, and its reason names
    # the first that fails: the instance over its limit too goes unnamed.
    Case("refused_scope_and_instance_too_long", ["message", "--scope", N1024,
                                                 "--instance", N1024 + "n"] + NAMES,
         1, stderr=b"qxapp: refused without an event: --scope longer than 1023 characters"
                   b" (it has 1024)\n"),
    # Only the names over their limit are named: not one of exactly 1023
    # characters, nor a client or short client name of any length.
    *[
        Case("refused_%s_too_long_%s_1023" % (long, short),
             ["message", "--" + long, N1024, "--" + short, "n" * 1023, "--client", "client01",
              "--subclient", "u", "--backup-set", "b", "--short-client", "client"],
             1, stderr=b"qxapp: refused without an event: --%s longer than 1023 characters"
                       b" (it has 1024)\n" % long.encode())
        for long, short in [("scope", "instance"), ("instance", "scope")]
    ],
    *[
        # Any one part of a named identity given alone stores a named identity,
        # which the library refuses for the first name missing.
        Case("alone_" + option.replace("-", "_"), ["message", "--" + option, value], 1, stderr=refusal)
        for option, value, refusal in [
            ("scope", "s", CLIENT_MISSING), ("client", "c", SCOPE_MISSING),
            ("type", "5", SCOPE_MISSING), ("instance", "i", SCOPE_MISSING),
            ("subclient", "u", SCOPE_MISSING), ("backup-set", "b", SCOPE_MISSING)]
    ],
    Case("alone_short_client", ["message", "--short-client", "x"], stdout=message(),
         stderr=SHORT_CLIENT_UNSENT),
    Case("refused_message_number_too_long", ["message", "--number", "1234567890123456789012345"],
         1, stderr=b"qxapp: refused: 0x1300008d number string longer than 24 characters"
                   b" (--number has 25 characters)\n"),
    Case("refused_number_too_long", ["number", "1234567890123456789012345"],
         1, stderr=b"qxapp: refused: 0x1300008d number string longer than 24 characters"
                   b" (TEXT has 25 characters)\n"),
    # A buffer that the library could not obtain. The demo makes seven
    # nothrow new[] calls: the client name at init, then the six texts of
    # its message; an eighth would fail nothing.
    *[
        Case("no_memory_%d" % call, DEMO, fail_new_array=call,
             **(dict(stdout=DEMO_SHOWN) if call == 8 else dict(status=1, stderr=NO_MEMORY)))
        for call in range(1, 9)
    ],
]

# The conventions of command-line tools. An option's value may follow it as
# --name=value; with --json a refusal is a JSON object on stdout, with the
# status of the text form, while a bad command line stays on stderr; a help
# word among the options shows the usage wherever it stands, before or after
# what is wrong, but not as an option's value.
DEMO_EQUALS = ["message"] + ["%s=%s" % pair for pair in zip(DEMO[1::2], DEMO[2::2])]
CONVENTIONS = [
    Case("equals_demo", DEMO_EQUALS, stdout=DEMO_SHOWN),
    Case("equals_other", ["compare", "--number=1:2", "--other-number=1:02"], 1,
         stdout=b"different: " + BY_NUMBER),
    Case("equals_empty_and_equals_in_value", ["message", "--scope=", "--client=a=b",
                                              "--subclient=u", "--backup-set=b", "--type=-7"],
         stdout=message(scopeName=b'""', clientName=b'"a=b"', appType=b"-7", subclientName=b'"u"',
                        instanceName=b'""', backupSetName=b'"b"', hasNames=b"1")),
    *[
        # A refused value is named without its option, an unknown option whole.
        Case("equals_" + name, ["message", word], 2, stderr=bad_usage(error, b"qxapp message"))
        for name, word, error in [
            ("type_not_integer", "--type=7x", b'--type needs a 32-bit integer, not "7x"'),
            ("unknown_option", "--colour=red", b'unknown option "--colour=red"'),
            ("json_takes_no_value", "--json=yes", b'unknown option "--json=yes"')]
    ],
    # The reason's code is the event's where the refusal raised one, else
    # the library's own code of a refusal without an event.
    *[
        Case("json_refused_" + name, args + ["--json"], status,
             json={"refused": {"events": events, "reason": {"code": code, "text": reason}}})
        for name, args, status, events, code, reason in [
            ("event", ["message", "--scope", "s", "--client", "c", "--backup-set", "b"], 1,
             [0x1300008f], 0x1300008f, "subclient name missing (no --subclient given)"),
            ("too_long", ["number", "1234567890123456789012345"], 1, [0x1300008d], 0x1300008d,
             "number string longer than 24 characters (TEXT has 25 characters)"),
            ("without_event", ["message", "--scope", N1024, "--instance", N1024 + "n"] + NAMES, 1,
             [], 1, "--scope longer than 1023 characters (it has 1024)"),
            ("instance_without_event", ["message", "--scope", "s", "--instance", N1024] + NAMES,
             1, [], 2, "--instance longer than 1023 characters (it has 1024)"),
            ("compare_other", ["compare", "--number", "1:2", "--other-scope", "s"], 4,
             [0x1300001d], 0x1300001d, "client name missing (no --other-client given)"),
            ("compare_other_without_event", ["compare", "--number", "1:2", "--other-scope",
                                             N1024 + "nn"] + OTHER_NAMES, 4,
             [], 1, "--other-scope longer than 1023 characters (it has 1026)")]
    ],
    Case("no_memory_json", DEMO + ["--json"], 1, fail_new_array=7, json={"refused": {
        "events": [0x13000001], "reason": {
            "code": 0x13000001, "text": "a client-name or message buffer could not be allocated"}}}),
    Case("json_bad_command_line", ["message", "--json", "--colour"], 2,
         stderr=bad_usage(b'unknown option "--colour"', b"qxapp message")),
    *[
        Case("help_wherever_" + name, args, stdout=USAGE[args[0]])
        for name, args in [
            ("after_unknown_option", ["message", "--colour", "--help"]),
            ("before_unknown_option", ["message", "--help", "--colour"]),
            ("after_bad_type", ["message", "--type", "7x", "-h"]),
            ("before_missing_value", ["compare", "help", "--other-scope"]),
            ("after_operands", ["number", "1:2", "3:4", "--help"]),
            ("after_unexpected_argument", ["compare", "x", "--json", "help"])]
    ],
    # An option given twice keeps its last value, as in GNU tools.
    Case("repeated_option_last_value", ["message", "--scope", "a", "--type", "1"] + NAMES +
         ["--scope=s", "--type", "2"], stdout=message(**NAMED, appType=b"2")),
    Case("help_word_as_value", ["message", "--scope", "-h", "--client", "--help"] + NAMES[2:],
         stdout=message(**dict(NAMED, scopeName=b'"-h"', clientName=b'"--help"'))),
]

CASES = (HELP + MESSAGE + NUMBER + COMPARE + JSON_OUTPUT + SHOWN + BAD_COMMAND_LINES + REFUSALS +
         CONVENTIONS)



class Failure(Exception):
    pass


def environment(case, options):
    env = dict(os.environ, LC_ALL=case.locale)
    if case.lang is not None:
        del env["LC_ALL"]
        env.pop("LC_CTYPE", None)
        env["LANG"] = case.lang
    if case.locale == LATIN1:
        env["LOCPATH"] = options.locales
        env["LSAN_OPTIONS"] = ("suppressions=%s:print_suppressions=0"
                               % os.path.join(HERE, "lsan.supp"))
    if case.fail_new_array is not None:
        env["LD_PRELOAD"] = options.fail_new_array
        env["QXAPP_FAIL_NEW_ARRAY"] = str(case.fail_new_array)
        # AddressSanitizer wants its runtime first of all libraries; it is
        # loaded after the preloaded one here, which only wraps new[].
        env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"
    return env


def unique_keys(pairs):
    keys = [key for key, _ in pairs]
    if len(keys) != len(set(keys)):
        raise Failure("a key appears twice in %r" % keys)
    return dict(pairs)


def reject_constant(name):
    raise Failure("%s is not JSON" % name)


def canonical(value):
    return json.dumps(value, sort_keys=True, ensure_ascii=True)


def check_json(expected, data):
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError as error:
        raise Failure("stdout is not UTF-8: %s" % error)
    if not text.endswith("\n") or "\n" in text[:-1]:
        raise Failure("stdout is not one line")
    got = json.loads(text, object_pairs_hook=unique_keys, parse_constant=reject_constant)
    if not isinstance(got, dict):
        raise Failure("stdout is not a JSON object")
    if canonical(got) != canonical(expected):
        raise Failure("the JSON differs\n  got:      %s\n  expected: %s"
                      % (canonical(got), canonical(expected)))


def run_case(case, options):
    run = subprocess.run([options.qxapp] + case.args, env=environment(case, options),
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)
    failures = []
    if run.returncode != case.status:
        failures.append("exit status %d, expected %d" % (run.returncode, case.status))
    if case.json is None:
        want = case.stdout.replace(b"{version}", options.version.encode())
        if run.stdout != want:
            failures.append("stdout differs, expected:\n%s" % want.decode(errors="backslashreplace"))
    else:
        try:
            check_json(case.json, run.stdout)
        except Failure as failure:
            failures.append(str(failure))
        if case.contains is not None and case.contains not in run.stdout:
            failures.append("stdout does not hold %r" % case.contains)
    if run.stderr != case.stderr:
        failures.append("stderr differs, expected:\n%s"
                        % case.stderr.decode(errors="backslashreplace"))
    if failures:
        raise Failure("qxapp %r (%s)\n  %s\n--- stdout\n%s--- stderr\n%s" % (
            case.args, "LANG=" + case.lang if case.lang else "LC_ALL=" + case.locale,
            "\n  ".join(failures),
            run.stdout.decode(errors="backslashreplace"),
            run.stderr.decode(errors="backslashreplace")))


# Output that cannot be written is a failure, not a success: exit 3 and a
# line that says so, for every command. Into a pipe whose reader has gone,
# qxapp dies of SIGPIPE as a filter does, or, with SIGPIPE ignored, exits 3
# the same way.
NOT_WRITTEN = (3, b"qxapp: the output could not be written\n")
WRITES = {
    "help": ["--help"],
    "message": ["message", "--number", "1:2"],
    "number": ["number", "1:2"],
    "compare": ["compare", "--number", "1:2", "--other-number", "1:2"],
}
# Output of many buffers, whose writing fails part way: on a full device, or
# past a file-size limit once the first 64 KiB are out. In JSON the long text
# is the end of one long write, after which nothing is left to flush.
WRITES_LONG = {
    "text": ["message", "--scope", "s", "--client", "c" * 100000, "--subclient", "u",
             "--backup-set", "b"],
}
WRITES_LONG["json"] = WRITES_LONG["text"] + ["--json"]
# The limit holds for every file the process writes, so it leaves room for
# the data files that a coverage build writes at exit.
SIZE_LIMIT = 65536


def expect_status(what, run, want):
    got = (run.returncode, run.stderr)
    if got != want:
        raise Failure("%s: got status and stderr %r, expected %r" % (what, got, want))


def closed_pipe(disposition, command):
    reader, writer = os.pipe()
    os.close(reader)
    action = signal.SIG_DFL if disposition == "default" else signal.SIG_IGN
    try:
        run = subprocess.run(command, stdout=writer, stderr=subprocess.PIPE, check=False,
                             preexec_fn=lambda: signal.signal(signal.SIGPIPE, action))
    finally:
        os.close(writer)
    want = (-signal.SIGPIPE, b"") if disposition == "default" else NOT_WRITTEN
    expect_status("SIGPIPE " + disposition, run, want)


def full_device(command):
    with open("/dev/full", "wb") as full:
        run = subprocess.run(command, stdout=full, stderr=subprocess.PIPE, check=False)
    expect_status("/dev/full", run, NOT_WRITTEN)


def size_limit(command):
    def limit_file_size():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE,
                           (SIZE_LIMIT, resource.getrlimit(resource.RLIMIT_FSIZE)[1]))

    with tempfile.TemporaryFile() as output:
        run = subprocess.run(command, stdout=output, stderr=subprocess.PIPE, check=False,
                             preexec_fn=limit_file_size)
        expect_status("a file of at most %d bytes" % SIZE_LIMIT, run, NOT_WRITTEN)
        output.seek(0, os.SEEK_END)
        if output.tell() != SIZE_LIMIT:
            raise Failure("the file holds %d bytes, not the %d up to the limit"
                          % (output.tell(), SIZE_LIMIT))


def function_cases():
    """The cases that need more than a command line, by name: the function
    that runs one, and the arguments it gives qxapp."""
    cases = {}
    for command, args in WRITES.items():
        cases["output_not_written_" + command] = (full_device, args)
        for sigpipe in ["default", "ignored"]:
            cases["closed_pipe_%s_%s" % (sigpipe, command)] = (
                functools.partial(closed_pipe, sigpipe), args)
    for form, args in WRITES_LONG.items():
        cases["output_cut_full_device_" + form] = (full_device, args)
        cases["output_cut_size_limit_" + form] = (size_limit, args)
    return cases


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--list-latin1", action="store_true")
    parser.add_argument("--qxapp")
    parser.add_argument("--version")
    parser.add_argument("--locales")
    parser.add_argument("--fail-new-array")
    parser.add_argument("names", nargs="*")
    options = parser.parse_args()
    cases = {case.name: case for case in CASES}
    functions = function_cases()
    if len(cases) != len(CASES) or set(cases) & set(functions):
        sys.exit("qxapp_test: two cases have one name")
    if options.list or options.list_latin1:
        for name in list(cases) + list(functions):
            if options.list or (name in cases and cases[name].locale == LATIN1):
                print(name)
        return
    if not (options.qxapp and options.version and options.locales and options.fail_new_array):
        parser.error("--qxapp, --version, --locales and --fail-new-array are needed to run cases")
    unknown = [name for name in options.names if name not in cases and name not in functions]
    if unknown:
        parser.error("no case named %s" % ", ".join(unknown))
    os.environ["LC_ALL"] = "C"  # unless a case says otherwise
    failed = 0
    for name in options.names or list(cases) + list(functions):
        try:
            if name in cases:
                run_case(cases[name], options)
            else:
                function, args = functions[name]
                function([options.qxapp] + args)
        except Failure as failure:
            failed += 1
            print("FAIL %s: %s" % (name, failure), file=sys.stderr)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
