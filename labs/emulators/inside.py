#!/usr/bin/python3
"""Runs inside the emulator's window, as its command: waits for the window to have the size the
run asked for, shows the calibration frame until a key is typed, then runs the reader with the terminal as the emulator set it up, and records around it
what the reader must leave as it found: `stty -a` before and after, and the kitty keyboard
protocol's flags. Files appear in OUTDIR as each stage is reached, for the driver to wait on.

    inside.py OUTDIR READER CALIBRATION_FILE COLUMNSxROWS
"""
import fcntl
import json
import os
import select
import struct
import subprocess
import sys
import termios
import time
import tty

# The kitty keyboard protocol's flag query, then the primary device attributes, which every
# terminal answers: the second reply ends the wait whether or not the first ever comes.
QUERY = b"\x1b[?u\x1b[c"
REPLY_LIMIT_S = 5.0
# Some emulators start their command before the window has its final size (foot under cage
# does, at 80x24, then takes the size of cage's output): only a hang takes this long.
SIZE_LIMIT_S = 10.0


def write_file(outdir, name, data):
    tmp = os.path.join(outdir, name + ".tmp")
    with open(tmp, "w") as f:
        f.write(data)
    os.rename(tmp, os.path.join(outdir, name))


def read_until(fd, done, limit_s):
    """Bytes from the terminal until done(bytes) holds or the limit (only a hang) passes."""
    got = b""
    end = time.monotonic() + limit_s
    while not done(got):
        left = end - time.monotonic()
        if left <= 0:
            break
        ready, _, _ = select.select([fd], [], [], left)
        if ready:
            got += os.read(fd, 1024)
    return got


def kitty_flags(fd):
    """The kitty protocol's current flags, or None where the terminal does not speak it."""
    saved = termios.tcgetattr(fd)
    tty.setraw(fd)
    try:
        os.write(fd, QUERY)
        reply = read_until(fd, lambda b: b"\x1b[?" in b and b.endswith(b"c"), REPLY_LIMIT_S)
    finally:
        termios.tcsetattr(fd, termios.TCSANOW, saved)
    start = reply.find(b"\x1b[?")
    while start >= 0:
        end = start + 3
        while end < len(reply) and reply[end : end + 1].isdigit():
            end += 1
        if reply[end : end + 1] == b"u":
            return int(reply[start + 3 : end] or b"0")
        start = reply.find(b"\x1b[?", end)
    return None


def window_size(fd):
    rows, columns, _, _ = struct.unpack("HHHH", fcntl.ioctl(fd, termios.TIOCGWINSZ, b"\0" * 8))
    return "%dx%d" % (columns, rows)


def wait_for_size(fd, wanted):
    """The window's size once it is `wanted`, or as it is when the limit passes."""
    end = time.monotonic() + SIZE_LIMIT_S
    while window_size(fd) != wanted and time.monotonic() < end:
        time.sleep(0.02)  # the poll interval of a wait for a state
    return window_size(fd)


def stty(fd):
    return subprocess.run(["stty", "-a"], stdin=fd, capture_output=True, text=True).stdout


def main():
    outdir, reader, calibration, size = sys.argv[1:5]
    fd = sys.stdin.fileno()
    write_file(outdir, "inside.pid", str(os.getpid()))
    # The terminal's name, for a driver that puts keys into its input queue itself.
    write_file(outdir, "tty", os.ttyname(fd))
    write_file(outdir, "size", wait_for_size(fd, size))
    offered = kitty_flags(fd)

    with open(calibration, "rb") as f:
        os.write(fd, f.read())
    write_file(outdir, "calibration-shown", "")
    saved = termios.tcgetattr(fd)
    tty.setraw(fd)
    read_until(fd, lambda b: len(b) > 0, 600)  # the driver types a key once it has the picture
    termios.tcsetattr(fd, termios.TCSANOW, saved)
    # Back to the terminal's own state: default colours, wrapping on, cursor home and shown, so
    # the reader alone hides it and draws every cell.
    os.write(fd, b"\x1b[0m\x1b[?7h\x1b[H\x1b[2J\x1b[?25h")

    before = stty(fd)
    write_file(outdir, "reader-started", "")
    status = subprocess.run([reader], stdin=fd, stdout=fd, stderr=fd).returncode
    after = stty(fd)
    # Only a terminal that answered before is asked again: st takes CSI ? u for CSI u, restore
    # cursor, and the question would move the cursor the reader left at the end.
    flags_after = kitty_flags(fd) if offered is not None else None
    write_file(
        outdir,
        "result.json",
        json.dumps(
            {
                "status": status,
                "kitty_offered": offered is not None,
                "kitty_flags_after": flags_after,
                "stty_before": before,
                "stty_after": after,
            },
            indent=1,
        ),
    )
    # The window must stay up with the closing screen on it until the driver has its picture,
    # and no longer: once the emulator is gone the terminal hangs up, and reading it fails or
    # finds its end. (A hang-up signal may not come: pterm starts its command with SIGHUP
    # ignored, and the reader gets the terminal exactly as the emulator set it up.)
    while True:
        select.select([fd], [], [])
        try:
            if not os.read(fd, 1024):
                return
        except OSError:
            return


if __name__ == "__main__":
    main()
