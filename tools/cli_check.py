# SPDX-License-Identifier: Apache-2.0
"""Checks of qxapp's output that the CMake test table cannot make itself.

  cli_check.py json EXPECTED FILE
      FILE must hold strict UTF-8, one line, one JSON object, equal to the
      JSON text EXPECTED (true stays apart from 1, key order aside).
  cli_check.py closed-pipe default|ignored QXAPP ARGS...
      Runs qxapp with its standard output a pipe whose reader has gone, and
      SIGPIPE at its default (qxapp must die of it, silently) or ignored (it
      must exit 3 and say that the output could not be written).
  cli_check.py full-device QXAPP ARGS...
      Runs qxapp with its standard output /dev/full, where every write fails:
      it must exit 3 and say that the output could not be written.
  cli_check.py size-limit BYTES QXAPP ARGS...
      Runs qxapp with its standard output a new file that may grow to BYTES
      bytes (RLIMIT_FSIZE, SIGXFSZ ignored), so that the write that reaches
      the limit is cut short and later ones fail: it must exit 3 and say so,
      and the file must hold the first BYTES bytes that it wrote.
"""
import json
import os
import resource
import signal
import subprocess
import sys
import tempfile

NOT_WRITTEN = (3, b"qxapp: the output could not be written\n")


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
    want = (-signal.SIGPIPE, b"") if disposition == "default" else NOT_WRITTEN
    expect_status("SIGPIPE " + disposition, run, want)


def expect_status(case, run, want):
    got = (run.returncode, run.stderr)
    if got != want:
        fail("%s: got status and stderr %r, expected %r" % (case, got, want))


def check_full_device(command):
    with open("/dev/full", "wb") as full:
        run = subprocess.run(command, stdout=full, stderr=subprocess.PIPE, check=False)
    expect_status("/dev/full", run, NOT_WRITTEN)


def check_size_limit(limit, command):
    def limit_file_size():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE,
                           (limit, resource.getrlimit(resource.RLIMIT_FSIZE)[1]))

    with tempfile.TemporaryFile() as output:
        run = subprocess.run(command, stdout=output, stderr=subprocess.PIPE, check=False,
                             preexec_fn=limit_file_size)
        expect_status("a file of at most %d bytes" % limit, run, NOT_WRITTEN)
        output.seek(0, os.SEEK_END)
        if output.tell() != limit:
            fail("the file holds %d bytes, not the %d up to the limit" % (output.tell(), limit))


def main(argv):
    if len(argv) == 4 and argv[1] == "json":
        check_json(argv[2], argv[3])
    elif len(argv) > 3 and argv[1] == "closed-pipe" and argv[2] in ("default", "ignored"):
        check_closed_pipe(argv[2], argv[3:])
    elif len(argv) > 2 and argv[1] == "full-device":
        check_full_device(argv[2:])
    elif len(argv) > 3 and argv[1] == "size-limit" and argv[2].isdigit():
        check_size_limit(int(argv[2]), argv[3:])
    else:
        fail("usage: see the head of this file")


if __name__ == "__main__":
    main(sys.argv)
