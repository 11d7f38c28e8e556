"""Checks of qxapp's output that the CMake test table cannot make itself.

  cli_check.py json EXPECTED FILE
      FILE must hold strict UTF-8, one line, one JSON object, equal to the
      JSON text EXPECTED (true stays apart from 1, key order aside).
  cli_check.py closed-pipe default|ignored QXAPP ARGS...
      Runs qxapp with its standard output a pipe whose reader has gone, and
      SIGPIPE at its default (qxapp must die of it, silently) or ignored (it
      must exit 3 and say that the output could not be written).
"""
import json
import os
import signal
import subprocess
import sys


def fail(why):
    sys.exit("cli_check: " + why)


def unique_keys(pairs):
    keys = [key for key, _ in pairs]
    if len(keys) != len(set(keys)):
        fail("a key appears twice in %r" % keys)
    return dict(pairs)


def reject_constant(name):
    fail("%s is not JSON" % name)


def canonical(value):
    return json.dumps(value, sort_keys=True, ensure_ascii=True)


def check_json(expected, path):
    with open(path, "rb") as stream:
        data = stream.read()
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError as error:
        fail("the output is not UTF-8: %s" % error)
    if not text.endswith("\n") or "\n" in text[:-1]:
        fail("the output is not one line: %r" % text)
    got = json.loads(text, object_pairs_hook=unique_keys, parse_constant=reject_constant)
    if not isinstance(got, dict):
        fail("the output is not a JSON object: %r" % text)
    want = json.loads(expected)
    if canonical(got) != canonical(want):
        fail("the JSON differs\n  got:      %s\n  expected: %s" % (canonical(got), canonical(want)))


def check_closed_pipe(disposition, command):
    reader, writer = os.pipe()
    os.close(reader)
    action = signal.SIG_DFL if disposition == "default" else signal.SIG_IGN
    run = subprocess.run(command, stdout=writer, stderr=subprocess.PIPE, check=False,
                         preexec_fn=lambda: signal.signal(signal.SIGPIPE, action))
    os.close(writer)
    got = (run.returncode, run.stderr)
    want = ((-signal.SIGPIPE, b"") if disposition == "default"
            else (3, b"qxapp: the output could not be written\n"))
    if got != want:
        fail("SIGPIPE %s: got status and stderr %r, expected %r" % (disposition, got, want))


def main(argv):
    if len(argv) == 4 and argv[1] == "json":
        check_json(argv[2], argv[3])
    elif len(argv) > 3 and argv[1] == "closed-pipe" and argv[2] in ("default", "ignored"):
        check_closed_pipe(argv[2], argv[3:])
    else:
        fail("usage: see the head of this file")


if __name__ == "__main__":
    main(sys.argv)
