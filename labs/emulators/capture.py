"""Pictures of an emulator's window and what they show: the cell grid, the emulator's palette and
glyphs from the calibration frame, and a screen checked cell by cell against the expected one."""
from dataclasses import dataclass

import numpy as np
from PIL import Image, ImageGrab

from screens import COLUMNS

# A pixel is ink when some channel is this share of its colour's distance from the background
# away from the background: a thin anti-aliased stroke (an underscore in dark grey) reaches it,
# the fringe a glyph leaves on its neighbour stays below it. A blank cell is held to the share of
# the faintest colour of the tour.
INK = 0.3
# Mean difference (0-255, over a cell's pixels and channels) within which a cell is the same
# glyph in the same colour as its calibration sample.
SAME_CELL = 10.0
# Outside the grid the window must not change at all from the calibration frame.
OUTSIDE = 16
# How a blank cell is named that shows the terminal's own background rather than black.
OWN_BACKGROUND = "the terminal's own background"


def grab(display, box):
    """The window's pixels from the X server: (height, width, 3) uint8."""
    x, y, w, h = box
    img = ImageGrab.grab(bbox=(x, y, x + w, y + h), xdisplay=display)
    return np.asarray(img.convert("RGB"))


def save_png(pixels, path):
    Image.fromarray(pixels).save(path)


@dataclass
class Grid:
    left: int
    top: int
    cell_w: int
    cell_h: int
    rows: int

    def region(self, pixels):
        """The cells as (rows, columns, cell_h, cell_w, 3) int16."""
        h, w = self.rows * self.cell_h, COLUMNS * self.cell_w
        block = pixels[self.top : self.top + h, self.left : self.left + w].astype(np.int16)
        return block.reshape(self.rows, self.cell_h, COLUMNS, self.cell_w, 3).transpose(0, 2, 1, 3, 4)

    def outside_mask(self, shape):
        mask = np.ones(shape[:2], dtype=bool)
        mask[self.top : self.top + self.rows * self.cell_h, self.left : self.left + COLUMNS * self.cell_w] = False
        return mask


def find_grid(pixels, rows):
    """The grid from the calibration frame's two red corner cells, or None while they are not
    both drawn. The top-left cell gives the cell size (the font's advance and line height), the
    bottom-right one must then sit exactly rows x 80 cells further on."""
    p = pixels.astype(np.int16)
    # Red as foot's pale palette has it too (#cc9393); the only other red in the frame is the
    # palette's, in row 2, which neither the first nor the last row of red reaches.
    red = (p[:, :, 0] - np.maximum(p[:, :, 1], p[:, :, 2])) > 40
    ys, xs = np.nonzero(red)
    if len(ys) == 0:
        return None
    top = ys.min()
    left = xs[ys == top].min()
    cell_w = int(np.argmin(np.append(red[top, left:], False)))
    cell_h = int(np.argmin(np.append(red[top:, left], False)))
    bottom = ys.max()
    right = xs[ys == bottom].max()
    if cell_w < 4 or cell_h < 8:
        return None
    if right + 1 - left != COLUMNS * cell_w or bottom + 1 - top != rows * cell_h:
        return None
    return Grid(int(left), int(top), cell_w, cell_h, rows)


@dataclass
class Calibration:
    grid: Grid
    background: tuple  # a blank cell's colour: the emulator's black
    own_background: tuple  # a space in the terminal's own default colours
    palette: list  # the 16 colours as the emulator draws them, (r, g, b)
    samples: dict  # (glyph, colour) -> index into refs
    refs: np.ndarray  # (n, cell_h, cell_w, 3): index 0 is the blank cell
    colours: list  # the colours the tour uses
    window: np.ndarray  # the calibration picture, for what lies outside the grid

    def contrast(self, colour):
        """How far a colour lies from the background, in its most different channel."""
        return max(abs(a - b) for a, b in zip(self.palette[colour], self.background))


def calibrate(pixels, frame):
    grid = find_grid(pixels, frame.rows)
    if grid is None:
        return None
    cells = grid.region(pixels)

    def cell(rc):
        return cells[rc[0] - 1, rc[1] - 1]

    blank = cell(frame.blank)
    background = tuple(int(v) for v in np.median(blank.reshape(-1, 3), axis=0))
    own = tuple(int(v) for v in np.median(cell(frame.own_background).reshape(-1, 3), axis=0))
    palette = []
    for colour in range(16):
        block = cell(frame.palette[colour])
        h, w = block.shape[:2]
        centre = block[h // 4 : h - h // 4, w // 4 : w - w // 4].reshape(-1, 3)
        palette.append(tuple(int(v) for v in np.median(centre, axis=0)))
    keys = sorted(frame.glyphs)
    refs = np.stack([blank] + [cell(frame.glyphs[k]) for k in keys])
    samples = {k: i + 1 for i, k in enumerate(keys)}
    colours = sorted({c for _, c in keys})
    return Calibration(grid, background, own, palette, samples, refs, colours, pixels)


def frame_drawn(cal):
    """Whether every sample of the calibration frame has ink, so the whole frame was drawn."""
    bg = np.array(cal.background, dtype=np.int16)
    for (_, colour), i in cal.samples.items():
        if not (np.abs(cal.refs[i] - bg).max() > INK * cal.contrast(colour)):
            return False
    return True


def channel_max(pixels):
    # Much quicker than .max(axis=2), which numpy reduces three values at a time.
    return np.maximum(np.maximum(pixels[:, :, 0], pixels[:, :, 1]), pixels[:, :, 2])


class Expected:
    """One screen as the calibrated emulator must show it: for every cell its calibration sample
    (a blank one for a blank cell) and how bright its ink must be. Built once per screen, so the
    wait for the screen can test every picture quickly."""

    def __init__(self, screen, cal, skip=()):
        self.screen, self.cal = screen, cal
        g = cal.grid
        rows = g.rows
        self.colour = np.full((rows, COLUMNS), -1, dtype=np.int32)  # -1: blank
        faintest = min(cal.contrast(k) for k in cal.colours)
        threshold = np.full((rows, COLUMNS), INK * faintest)
        for r in range(rows):
            for c in range(COLUMNS):
                _, colour = screen.cell(r + 1, c + 1)
                if colour is not None:
                    self.colour[r, c] = colour
                    threshold[r, c] = INK * cal.contrast(colour)
        self.glyph = self.colour >= 0
        # `skip` holds cells left out, such as the cursor once the reader has shown it again.
        self.checked = np.ones((rows, COLUMNS), dtype=bool)
        for r, c in skip:
            if r <= rows:
                self.checked[r - 1, c - 1] = False
        self.image = self._layout(None)
        self.outside = g.outside_mask(cal.window.shape)
        self.window = cal.window.astype(np.int16)
        self.bg = np.array(cal.background, dtype=np.int16)
        self.thresholds = np.repeat(np.repeat(threshold, g.cell_h, axis=0), g.cell_w, axis=1)
        self._in_colour = None

    def _layout(self, colour):
        """The whole grid as it must look (every glyph in `colour` instead, if given), laid out
        like the picture so that comparing needs no copy of it."""
        g, cal = self.cal.grid, self.cal
        index = np.zeros((g.rows, COLUMNS), dtype=np.int32)
        for r, c in zip(*np.nonzero(self.glyph)):
            ch, own = self.screen.cell(r + 1, c + 1)
            index[r, c] = cal.samples[(ch, own if colour is None else colour)]
        cells = cal.refs[index].transpose(0, 2, 1, 3, 4)
        return cells.reshape(g.rows * g.cell_h, COLUMNS * g.cell_w, 3)

    def _cell_diff(self, block, image):
        """Mean difference per cell (0-255)."""
        g = self.cal.grid
        d = np.abs(block - image)
        per_cell = (g.rows, g.cell_h, COLUMNS, g.cell_w)
        return (d[:, :, 0] + d[:, :, 1] + d[:, :, 2]).reshape(per_cell).sum(axis=(1, 3)) / (3 * g.cell_h * g.cell_w)

    def _compare(self, pixels, colours):
        g = self.cal.grid
        whole = pixels.astype(np.int16)
        block = whole[g.top : g.top + g.rows * g.cell_h, g.left : g.left + COLUMNS * g.cell_w]
        diff = self._cell_diff(block, self.image)
        inked = (channel_max(np.abs(block - self.bg)) > self.thresholds).reshape(g.rows, g.cell_h, COLUMNS, g.cell_w)
        # A glyph may reach a pixel into the next cell (DejaVu's box-drawing lines do, to join
        # up): a blank cell's own ink is what lies inside its outermost pixel columns.
        ink = np.where(self.glyph, inked.any(axis=(1, 3)), inked[:, :, :, 1:-1].any(axis=(1, 3)))
        bad = (diff > SAME_CELL) | (ink != self.glyph)
        seen = self.colour
        if colours:
            # Each glyph in each of the tour's colours: the nearest is the colour it shows. Light
            # grey and white differ little over a thin glyph, so only this tells them apart.
            if self._in_colour is None:
                self._in_colour = [self._layout(k) for k in self.cal.colours]
            diffs = np.stack([self._cell_diff(block, image) for image in self._in_colour])
            seen = np.where(self.glyph, np.array(self.cal.colours)[np.argmin(diffs, axis=0)], -1)
            bad |= seen != self.colour
        moved = (channel_max(np.abs(whole - self.window)) > OUTSIDE) & self.outside
        return diff, ink, seen, bad & self.checked, moved

    def ink_at(self, pixels, row, column):
        """Whether the cell has ink of its own, such as the cursor in a blank cell."""
        g = self.cal.grid
        cell = g.region(pixels)[row - 1, column - 1]
        faintest = min(self.cal.contrast(k) for k in self.cal.colours)
        return bool(channel_max(np.abs(cell - self.bg).reshape(-1, 1, 3)).max() > INK * faintest)

    def matches(self, pixels):
        """A quick test, for every picture while waiting: each cell near its sample."""
        if pixels.shape != self.cal.window.shape:
            return False
        _, _, _, bad, moved = self._compare(pixels, colours=False)
        return not bad.any() and not moved.any()

    def fault_cells(self, pixels):
        """What differs: (row, column, what) for every cell wrong, and texts for what is wrong
        beyond the cells (nothing when the picture matches)."""
        if pixels.shape != self.cal.window.shape:
            return [], ["the window changed size"]
        diff, ink, seen, bad, moved = self._compare(pixels, colours=True)
        cells = []
        block = self.cal.grid.region(pixels) if bad.any() else None
        for r, c in zip(*np.nonzero(bad)):
            ch, colour = self.screen.cell(r + 1, c + 1)
            if colour is None:
                what = self._blank_fault(block[r, c])
            elif not ink[r, c]:
                what = "no ink for %r" % ch
            elif seen[r, c] != colour:
                what = "%r in colour %d, expected %d" % (ch, seen[r, c], colour)
            else:
                what = "%r drawn differently (%.0f)" % (ch, diff[r, c])
            cells.append((int(r) + 1, int(c) + 1, what))
        beyond = []
        if moved.any():
            ys, xs = np.nonzero(moved)
            beyond.append("%d pixels drawn outside the grid, first at x %d y %d" % (len(ys), xs[0], ys[0]))
        return cells, beyond

    def _blank_fault(self, cell):
        """Why a cell that must be blank is not: one flat colour (the terminal's own background
        where the reader's erase was not done in black, or another) or ink."""
        flat = np.median(cell.reshape(-1, 3), axis=0)
        if np.abs(cell - flat).max() <= OUTSIDE:
            rgb = tuple(int(v) for v in flat)
            if max(abs(a - b) for a, b in zip(rgb, self.cal.own_background)) <= OUTSIDE:
                return "%s %s, not black" % (OWN_BACKGROUND, hex_colour(rgb))
            return "flat %s, not black" % hex_colour(rgb)
        return "ink in a blank cell"

    def faults(self, pixels):
        """What differs, as short texts naming the cells (empty when the picture matches): runs
        of neighbouring cells wrong in the same way are named together, as "row 3 col 61-80" or
        "rows 5-9 col 1-80"."""
        cells, beyond = self.fault_cells(pixels)
        return group_cells(cells) + beyond


def hex_colour(rgb):
    return "#%02x%02x%02x" % tuple(rgb)


def group_cells(cells):
    """(row, column, what) cells as texts: each run along a row, then each run of rows with the
    same run of columns."""
    runs = []  # [first row, last row, first column, last column, what]
    open_runs = {}  # (first column, last column, what) -> the run that reached the row above
    by_row = {}
    for r, c, what in sorted(cells):
        row = by_row.setdefault(r, [])
        if row and row[-1][1] == c - 1 and row[-1][2] == what:
            row[-1][1] = c
        else:
            row.append([c, c, what])
    for r in sorted(by_row):
        for first, last, what in by_row[r]:
            key = (first, last, what)
            run = open_runs.get(key)
            if run is not None and run[1] == r - 1:
                run[1] = r
            else:
                run = [r, r, first, last, what]
                runs.append(run)
                open_runs[key] = run
    texts = []
    for r0, r1, c0, c1, what in sorted(runs):
        rows = "row %d" % r0 if r0 == r1 else "rows %d-%d" % (r0, r1)
        cols = "col %d" % c0 if c0 == c1 else "col %d-%d" % (c0, c1)
        texts.append("%s %s: %s" % (rows, cols, what))
    return texts
