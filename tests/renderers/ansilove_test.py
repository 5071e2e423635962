#!/usr/bin/python3
"""Every screen of the tour as ansilove draws it, dot for dot: ansilove is an independent
renderer of code page 437 ANSI (Debian's, the VGA font, 80 columns, wrapping at column 80 as a BBS
client does), so the same picture from what the reader sends and from the model written out plainly
proves that the reader's CP437 stream draws exactly the model's glyphs and colours.

For each screen two streams are drawn:

- what the reader's frame encoder sends a CP437 client to draw that screen on a cleared display
  (nightjar_tour --cp437-frames: ED 2, then the cells with CUP, CUF, CR LF and SGR). ansilove
  clears its canvas and homes on ED 2, but ignores EL, which the reader's frames between two
  screens use: the whole stream up to a screen would leave there what a client erases. So each
  screen is drawn from blank. That these frames are the reader's own is checked on the real
  binary (nightjar --cp437 with its input redirected): its first frame is the same bytes, and
  every later frame it starts with ED 2 is drawn too, from that ED 2;
- the model's screen written plainly: ED 2, a CUP for each of rows 1-24, each cell's SGR and its
  code page 437 byte, with no optimisation (and nothing in the last row's 80th column, so that
  nothing could scroll).

Both are drawn with ansilove's IBM VGA font (-f 80x25), 80 columns, iCE colours (-i: the blink
bit shows as a bright background, so a blink sent wrong shows in the picture) and no SAUCE (none
is written, and -S is not given), and compared pixel for pixel, the canvas taken as 25 rows of
black below what ansilove drew (it is as tall as the rows written). A screen that differs fails
with its number and name, the first differing pixel's cell and the region that differs; the
pictures are kept in OUT.

    tests/renderers/ansilove_test.py READER TOUR_TOOL OUT
"""
import os
import re
import shutil
import subprocess
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "labs", "emulators"))

import screens  # noqa: E402  (the tour, as the labs read it)

COLUMNS, ROWS, TEXT_ROWS = 80, 25, 24
CELL_W, CELL_H = 8, 16  # ansilove's 80x25 font, 8 dots wide without -b 9
SKIP = 77  # ctest's SKIP_RETURN_CODE for this test


def skip(reason):
    """Skipped, with the reason in the form tools/skipped-tests reads from ctest's report."""
    print("%s: Skipped\n%s\n[  SKIPPED ]" % (os.path.basename(__file__), reason))
    return SKIP

# Code page 437 by glyph: Python's codec has 0x01-0x1F and 0x7F as controls, not the PC's glyphs.
CP437 = {bytes([b]).decode("cp437"): b for b in range(0x20, 0x7F)}
CP437.update({bytes([b]).decode("cp437"): b for b in range(0x80, 0x100)})
CP437.update({ch: i + 1 for i, ch in enumerate("☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼")})
CP437["⌂"] = 0x7F

# What the tour's X keysyms type into the reader's redirected input.
KEY_BYTES = {"Escape": b"\x1b", "space": b" ", "Return": b"\r", "Left": b"\x1b[D"}

END = re.compile(rb"\x1b\[0m\x1b\[\?7h\x1b\[\d+;\d+H\x1b\[\?25h\Z")  # the reader's hand-back


def plain_stream(screen):
    """The model's screen as the simplest CP437 ANSI: every cell of rows 1-24 with its own SGR."""
    if any(d != "." for d in screen.colours[TEXT_ROWS]):
        raise SystemExit("%s: row 25 is not blank, which this test cannot draw" % screen.name)
    out = bytearray(b"\x1b[2J")
    for r in range(TEXT_ROWS):
        out += b"\x1b[%d;1H" % (r + 1)
        for c in range(COLUMNS):
            digit = screen.colours[r][c]
            if digit == ".":
                if r == TEXT_ROWS - 1 and c == COLUMNS - 1:
                    break
                out += b"\x1b[0;40;37m "
                continue
            colour = int(digit, 32)  # 0-f, and g-v for the blinking ones
            bold = b"1;" if colour & 8 else b""
            blink = b";5" if colour & 16 else b""
            ansi = screens.ANSI_OF_PC[colour & 7]
            out += b"\x1b[0;40;%s3%d%sm" % (bold, ansi, blink) + bytes([CP437[screen.text[r][c]]])
    return bytes(out)


def render(data, path):
    """ansilove's picture of a stream, as RGB on a canvas of 25 rows."""
    from PIL import Image

    with open(path + ".ans", "wb") as f:
        f.write(data)
    subprocess.run(["ansilove", "-q", "-i", "-c", str(COLUMNS), "-f", "80x25", "-t", "ans",
                    "-o", path + ".png", path + ".ans"], check=True, stdout=subprocess.DEVNULL)
    with Image.open(path + ".png") as img:
        drawn = img.convert("RGB")
    if drawn.width != COLUMNS * CELL_W or drawn.height > ROWS * CELL_H:
        raise SystemExit("ansilove drew %s as %dx%d, not 80 columns of 25 rows at most" % (
            path + ".ans", drawn.width, drawn.height))
    canvas = Image.new("RGB", (COLUMNS * CELL_W, ROWS * CELL_H))
    canvas.paste(drawn, (0, 0))
    return canvas


def difference(got, want):
    """None where the pictures are the same, else where they first differ and the region."""
    from PIL import ImageChops

    diff = ImageChops.difference(got, want).convert("L").point(lambda v: 255 if v else 0)
    box = diff.getbbox()
    if box is None:
        return None, diff
    width = diff.width
    first = next(i for i, v in enumerate(diff.getdata()) if v)
    x, y = first % width, first // width
    left, top, right, bottom = box
    return ("first at pixel %d,%d (row %d col %d); the region x %d-%d y %d-%d, rows %d-%d cols %d-%d" % (
        x, y, y // CELL_H + 1, x // CELL_W + 1, left, right - 1, top, bottom - 1,
        top // CELL_H + 1, (bottom - 1) // CELL_H + 1, left // CELL_W + 1, (right - 1) // CELL_W + 1),
        diff)


def encoder_frames(tool):
    """(name, keysym, frame bytes) for each step, as nightjar_tour --cp437-frames prints them."""
    data = subprocess.run([tool, "--cp437-frames"], check=True, capture_output=True).stdout
    head = b"nightjar tour\n"
    assert data.startswith(head), "unexpected output from " + tool
    at, frames = len(head), []
    while at < len(data):
        end = data.index(b"\n", at)
        word, name, key, size = data[at:end].decode().split(" ")
        assert word == "frame", data[at:end]
        start = end + 1
        frames.append((name, key, data[start:start + int(size)]))
        at = start + int(size) + 1
    return frames


def reader_frames(reader, keysyms):
    """The frames the real reader writes at each wait of the tour (nightjar --cp437, the keys
    as its redirected input): the stream for the first n keys, less the stream for n - 1 and the
    hand-back that ends each."""
    def run(keys):
        out = subprocess.run([reader, "--cp437"], input=keys, capture_output=True, check=True).stdout
        m = END.search(out)
        assert m, "the reader's stream does not end with its hand-back"
        return out[:m.start()]

    typed = b""
    before = run(b"")
    frames = [before]
    for key in keysyms[1:]:
        typed += KEY_BYTES.get(key, key.encode())
        now = run(typed)
        assert now.startswith(before), "the stream for %r is not a prefix of the next" % typed
        frames.append(now[len(before):])
        before = now
    return frames


def main():
    reader, tool, out = sys.argv[1:4]
    if shutil.which("ansilove") is None:
        return skip("no ansilove (apt-get install ansilove)")
    try:
        import PIL  # noqa: F401
    except ImportError:
        return skip("no Python imaging (apt-get install python3-pil)")
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    tour = screens.load_tour(tool)
    frames = encoder_frames(tool)
    assert [(n, k) for n, k, _ in frames] == [(s.name, s.key) for s in tour], "the tours differ"
    sent = reader_frames(reader, [s.key for s in tour])
    failed = 0
    if frames[0][2] not in sent[0]:
        failed += 1
        print("FAIL the reader's first frame is not the encoder's frame from blank")

    def check(n, label, stream, screen):
        stem = os.path.join(out, "%02d-%s" % (n, label))
        want = render(plain_stream(screen), stem + ".model")
        got = render(stream, stem)
        where, diff = difference(got, want)
        if where is None:
            return 0
        diff.save(stem + ".diff.png")
        print("FAIL screen %d/%d %s: ansilove draws it differently from the model, %s (see %s.*)" % (
            n, len(tour), label, where, os.path.relpath(stem)))
        return 1

    cleared, whole = 0, b""
    for n, ((name, _, frame), screen, real) in enumerate(zip(frames, tour, sent), 1):
        failed += check(n, name, frame, screen)
        whole += real
        if n > 1 and b"\x1b[2J" in real:
            # From the frame's last clear on, with the colours in force there: every SGR before it.
            cut = len(whole) - len(real) + real.rindex(b"\x1b[2J")
            colours = b"".join(re.findall(rb"\x1b\[[0-9;]*m", whole[:cut]))
            cleared += 1
            failed += check(n, name + ".reader", colours + whole[cut:], screen)
    print("ansilove: %d screens, and %d of the reader's frames that clear: %s" % (
        len(tour), cleared, "%d failed" % failed if failed else "every one the model's, dot for dot"))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
