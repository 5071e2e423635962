"""The expected screens: the tour as nightjar_tour prints it, each screen checked against its
golden snapshot in tests/golden where one exists, and the calibration frame built from the
glyphs and colours the tour uses."""
import os
import subprocess
from dataclasses import dataclass, field

COLUMNS = 80
# The PC numbers its colours blue-green-red, the ANSI colours run red-green-blue.
ANSI_OF_PC = (0, 4, 2, 6, 1, 5, 3, 7)


def sgr_foreground(colour):
    """The PC colour 0-15 as an SGR foreground: 30-37 for the dark eight, 90-97 for the bright."""
    return (30 if colour < 8 else 90) + ANSI_OF_PC[colour % 8]


@dataclass
class Screen:
    name: str
    key: str  # X keysym that brings it up; "-" for the first screen
    text: list = field(default_factory=list)  # 25 rows of 80 characters
    colours: list = field(default_factory=list)  # 25 rows of 80 of "." or a hex digit
    cursor: tuple = (1, 1)
    snapshot: str = ""  # the screen in the golden format

    def cell(self, row, column):
        """(glyph, colour) at 1-based row and column; colour None for a blank."""
        c = self.colours[row - 1][column - 1]
        return self.text[row - 1][column - 1], (None if c == "." else int(c, 16))


    def with_cell(self, row, column, glyph, colour):
        """A copy with one cell changed (colour None: blank), for proving a check sees it."""
        text, colours = list(self.text), list(self.colours)
        text[row - 1] = text[row - 1][: column - 1] + (glyph if colour is not None else " ") + text[row - 1][column:]
        digit = "." if colour is None else "%x" % colour
        colours[row - 1] = colours[row - 1][: column - 1] + digit + colours[row - 1][column:]
        return Screen(self.name, self.key, text, colours, self.cursor)

    def mistakes(self):
        """Three one-cell faults a person would see on this screen, as (what, changed screen): a
        thin light grey glyph shown bright white, a glyph missing, a stray glyph in a blank."""
        cells = [(r, c) for r in range(1, len(self.text) + 1) for c in range(1, COLUMNS + 1)]
        grey = [rc for rc in cells if self.cell(*rc)[1] == 7]
        thin = [rc for rc in grey if self.cell(*rc)[0] in ".,'`:"] or grey
        blank = [rc for rc in cells if self.cell(*rc)[1] is None]
        out = []
        if thin:
            r, c = thin[0]
            out.append(("light grey shown as white at row %d col %d" % (r, c), (r, c), self.with_cell(r, c, self.cell(r, c)[0], 15)))
            r, c = grey[len(grey) // 2]
            out.append(("a missing glyph at row %d col %d" % (r, c), (r, c), self.with_cell(r, c, " ", None)))
        if blank and grey:
            r, c = blank[len(blank) // 2]
            out.append(("a stray glyph at row %d col %d" % (r, c), (r, c), self.with_cell(r, c, self.cell(*grey[0])[0], 7)))
        return out


def parse_snapshot(lines):
    text, colours, cursor = [], [], (1, 1)
    for line in lines:
        if line.startswith("cursor "):
            pos = line.split()[1]
            cursor = tuple(int(v) for v in pos.split(","))
            continue
        body = line[4:]  # "NN |"
        text.append(body[:COLUMNS])
        colours.append(body[COLUMNS + 2 : COLUMNS + 2 + COLUMNS])
    return text, colours, cursor


def load_tour(tool):
    out = subprocess.run([tool], check=True, capture_output=True, text=True).stdout
    lines = out.splitlines()
    assert lines[0] == "nightjar tour", "unexpected output from " + tool
    screens, current = [], None
    for line in lines[1:]:
        if line.startswith("screen "):
            _, name, key = line.split(" ")
            current = Screen(name, key)
            screens.append(current)
            continue
        current.snapshot += line + "\n"
    for s in screens:
        s.text, s.colours, s.cursor = parse_snapshot(s.snapshot.splitlines())
    return screens


def check_against_golden(screens, golden_dir):
    """Names of the golden files that the tour's screens differ from (none, when all is well)."""
    differ = []
    for s in screens:
        path = os.path.join(golden_dir, s.name + ".txt")
        if os.path.exists(path):
            with open(path, encoding="utf-8") as f:
                if f.read() != s.snapshot:
                    differ.append(s.name)
    return differ


@dataclass
class Calibration:
    """Where each sample sits in the calibration frame (1-based row, column)."""
    rows: int
    corners: tuple  # the two cells filled with a red background: top left, bottom right
    palette: dict  # colour -> cell of a full block in that colour
    glyphs: dict  # (glyph, colour) -> cell
    blank: tuple  # a blank cell well away from everything
    own_background: tuple  # a space in the terminal's own default colours
    data: bytes = b""


def calibration_frame(screens, rows):
    """The frame shown before the reader starts: a red cell in two opposite corners (the grid),
    the 16 colours as full blocks (the palette), every glyph of the tour in every colour the
    tour uses, each beside a blank so no neighbour touches it, and one space in the terminal's
    own default colours. Every cell is written, none left to an erase: a terminal that erases
    in its own background rather than in the colour in force (GNU screen with `defbce off`)
    then still shows the frame as sent, and only the reader's own erases show that."""
    glyphs = sorted({ch for s in screens for r in range(rows) for ch, c in zip(s.text[r], s.colours[r]) if c != "."})
    colours = sorted({int(c, 16) for s in screens for r in range(rows) for c in s.colours[r] if c != "."})
    # Wrapping off: the last cell of the last row is written without scrolling.
    out = ["\x1b[?25l\x1b[?7l\x1b[0;40;37m\x1b[H\x1b[2J"]
    out += ["\x1b[%d;1H%s" % (r, " " * COLUMNS) for r in range(1, rows + 1)]
    cal = Calibration(rows, ((1, 1), (rows, COLUMNS)), {}, {}, (3, 40), (3, 44))
    out.append("\x1b[3;44H\x1b[0m \x1b[0;40;37m")
    for colour in range(16):
        column = 4 + 2 * colour
        cal.palette[colour] = (2, column)
        out.append("\x1b[2;%dH\x1b[0;40;%dm\u2588" % (column, sgr_foreground(colour)))
    row, column = 4, 1
    for colour in colours:
        for g in glyphs:
            if column > COLUMNS - 1:
                row, column = row + 1, 1
            cal.glyphs[(g, colour)] = (row, column)
            out.append("\x1b[%d;%dH\x1b[0;40;%dm%s" % (row, column, sgr_foreground(colour), g))
            column += 2
    assert row < rows, "the calibration frame does not fit"
    # The corners last: once both show, the frame before them is on the window too.
    out.append("\x1b[1;1H\x1b[0;41m \x1b[%d;%dH \x1b[0;40;37m" % (rows, COLUMNS))
    cal.data = "".join(out).encode("utf-8")
    return cal
