"""Checks of qxapp's output that the CMake test table cannot make itself.

  cli_check.py closed-pipe default|ignored QXAPP ARGS...
      Runs qxapp with its standard output a pipe whose reader has gone, and
      SIGPIPE at its default (qxapp must die of it, silently) or ignored (it
      must exit 3 and say that the output could not be written).
"""
import os
import signal
import subprocess
import sys


def fail(why):
    sys.exit("cli_check: " + why)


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
    if len(argv) > 3 and argv[1] == "closed-pipe" and argv[2] in ("default", "ignored"):
        check_closed_pipe(argv[2], argv[3:])
    else:
        fail("usage: see the head of this file")


if __name__ == "__main__":
    main(sys.argv)
