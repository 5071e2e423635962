#!/usr/bin/env python3
"""Runs a command on a pseudo-terminal of 80x25, as if typed at a shell prompt, and answers it:
each STEP is TEXT=KEYS, wait until TEXT has been shown (escape sequences left out), then type
KEYS. Everything the command shows goes to LOG, as a terminal got it. Exits with the command's
status, or 1 when a text never showed (naming it) or the command outlived the steps.

Usage: on_a_terminal.py LOG [--first-wait SECONDS] STEP... -- COMMAND...
"""

import os
import pty
import re
import select
import struct
import sys
import termios
import fcntl
import time

# CSI, OSC and the two-byte escapes: what is left is the text as the screen shows it, save for
# runs the encoder draws apart (a phrase of one colour and no skipped blank stays whole).
ESCAPES = re.compile(rb"\x1b\[[0-?]*[ -/]*[@-~]|\x1b\][^\x07\x1b]*(?:\x07|\x1b\\)|\x1b[ -/]*[0-~]")
LATER_WAIT = 60  # seconds for each screen after the first, which has a build before it
END_WAIT = 60


def main(argv):
    if "--" not in argv or len(argv) < 4:
        sys.exit(__doc__)
    split = argv.index("--")
    log_path, options, command = argv[1], argv[2:split], argv[split + 1 :]
    first_wait = 1800.0
    if options[:1] == ["--first-wait"]:
        first_wait = float(options[1])
        options = options[2:]
    steps = [step.split("=", 1) for step in options]

    pid, master = pty.fork()
    if pid == 0:
        os.execvp(command[0], command)
    fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))

    shown = b""
    searched_from = 0
    with open(log_path, "wb") as log:

        def read_for(seconds):
            nonlocal shown
            ready, _, _ = select.select([master], [], [], seconds)
            if not ready:
                return True
            try:
                data = os.read(master, 65536)
            except OSError:  # the command has ended and closed its side
                return False
            if not data:
                return False
            log.write(data)
            log.flush()
            shown += data
            return True

        for number, (text, keys) in enumerate(steps):
            limit = time.monotonic() + (first_wait if number == 0 else LATER_WAIT)
            while True:
                plain = ESCAPES.sub(b"", shown)
                found = plain.find(text.encode(), searched_from)
                if found >= 0:
                    searched_from = found + len(text)
                    break
                left = limit - time.monotonic()
                if left <= 0 or not read_for(min(left, 1.0)):
                    print(f"on_a_terminal: '{text}' never showed (log: {log_path})", file=sys.stderr)
                    os.kill(pid, 15)
                    os.waitpid(pid, 0)
                    return 1
            # A moment for the reader to start waiting, as a person's key comes later than that.
            time.sleep(0.2)
            os.write(master, keys.encode())
        limit = time.monotonic() + END_WAIT
        while time.monotonic() < limit:
            done, status = os.waitpid(pid, os.WNOHANG)
            if done:
                while read_for(0.1):
                    pass
                return os.waitstatus_to_exitcode(status)
            read_for(0.5)
    print(f"on_a_terminal: the command did not end after its last step (log: {log_path})", file=sys.stderr)
    os.kill(pid, 15)
    os.waitpid(pid, 0)
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
