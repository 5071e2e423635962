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
    red = (p[:, :, 0] - np.maximum(p[:, :, 1], p[:, :, 2])) > 80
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
    return Calibration(grid, background, palette, samples, refs, colours, pixels)


def frame_drawn(cal):
    """Whether every sample of the calibration frame has ink, so the whole frame was drawn."""
    bg = np.array(cal.background, dtype=np.int16)
    for (_, colour), i in cal.samples.items():
        if not (np.abs(cal.refs[i] - bg).max() > INK * cal.contrast(colour)):
            return False
    return True


def colour_name(cal, rgb):
    """The palette entry nearest to a colour, as the emulator draws its palette."""
    d = [sum(abs(a - b) for a, b in zip(rgb, p)) for p in cal.palette]
    return int(np.argmin(d))


def channel_max(pixels):
    # Much quicker than .max(axis=2), which numpy reduces three values at a time.
    return np.maximum(np.maximum(pixels[:, :, 0], pixels[:, :, 1]), pixels[:, :, 2])


class Expected:
    """One screen as the calibrated emulator must show it: for every cell its calibration sample
    (a blank one for a blank cell) and how bright its ink must be. Built once per screen, so the
    wait for the screen can test every picture quickly."""

    def __init__(self, screen, cal, skip=()):
        self.screen, self.cal = screen, cal
        rows = cal.grid.rows
        self.index = np.zeros((rows, COLUMNS), dtype=np.int32)
        self.glyph = np.zeros((rows, COLUMNS), dtype=bool)
        faintest = min(cal.contrast(k) for k in cal.colours)
        self.threshold = np.full((rows, COLUMNS), INK * faintest)
        for r in range(rows):
            for c in range(COLUMNS):
                ch, colour = screen.cell(r + 1, c + 1)
                if colour is not None:
                    self.index[r, c] = cal.samples[(ch, colour)]
                    self.glyph[r, c] = True
                    self.threshold[r, c] = INK * cal.contrast(colour)
        # `skip` holds cells left out, such as the cursor once the reader has shown it again.
        self.checked = np.ones((rows, COLUMNS), dtype=bool)
        for r, c in skip:
            if r <= rows:
                self.checked[r - 1, c - 1] = False
        # The whole grid as it must look, laid out like the picture, so comparing needs no copy.
        g = cal.grid
        self.image = cal.refs[self.index].transpose(0, 2, 1, 3, 4).reshape(rows * g.cell_h, COLUMNS * g.cell_w, 3)
        self.outside = g.outside_mask(cal.window.shape)
        self.window = cal.window.astype(np.int16)
        self.bg = np.array(cal.background, dtype=np.int16)
        self.thresholds = np.repeat(np.repeat(self.threshold, g.cell_h, axis=0), g.cell_w, axis=1)

    def _compare(self, pixels):
        g = self.cal.grid
        rows = g.rows
        whole = pixels.astype(np.int16)
        block = whole[g.top : g.top + rows * g.cell_h, g.left : g.left + COLUMNS * g.cell_w]
        per_cell = (rows, g.cell_h, COLUMNS, g.cell_w)
        d = np.abs(block - self.image)
        diff = (d[:, :, 0] + d[:, :, 1] + d[:, :, 2]).reshape(per_cell).sum(axis=(1, 3)) / (3 * g.cell_h * g.cell_w)
        inked = (channel_max(np.abs(block - self.bg)) > self.thresholds).reshape(per_cell)
        # A glyph may reach a pixel into the next cell (DejaVu's box-drawing lines do, to join
        # up): a blank cell's own ink is what lies inside its outermost pixel columns.
        ink = np.where(self.glyph, inked.any(axis=(1, 3)), inked[:, :, :, 1:-1].any(axis=(1, 3)))
        bad = ((diff > SAME_CELL) | (ink != self.glyph)) & self.checked
        moved = (channel_max(np.abs(whole - self.window)) > OUTSIDE) & self.outside
        return g.region(pixels), diff, ink, bad, moved

    def matches(self, pixels):
        if pixels.shape != self.cal.window.shape:
            return False
        _, _, _, bad, moved = self._compare(pixels)
        return not bad.any() and not moved.any()

    def faults(self, pixels):
        """What differs, as short texts naming the cell (empty when the picture matches)."""
        if pixels.shape != self.cal.window.shape:
            return ["the window changed size"]
        cells, diff, ink, bad, moved = self._compare(pixels)
        cal, faults = self.cal, []
        for r, c in zip(*np.nonzero(bad)):
            ch, colour = self.screen.cell(r + 1, c + 1)
            where = "row %d col %d" % (r + 1, c + 1)
            if colour is None:
                faults.append(where + ": ink in a blank cell")
            elif not ink[r, c]:
                faults.append(where + ": no ink for %r" % ch)
            else:
                # Which colour of this glyph it looks like, among the tour's colours.
                best = min(cal.colours, key=lambda k: np.abs(cells[r, c] - cal.refs[cal.samples[(ch, k)]]).mean())
                if best != colour:
                    faults.append(where + ": %r in colour %d, expected %d" % (ch, best, colour))
                else:
                    faults.append(where + ": %r drawn differently (%.0f)" % (ch, diff[r, c]))
        if moved.any():
            ys, xs = np.nonzero(moved)
            faults.append("%d pixels drawn outside the grid, first at x %d y %d" % (len(ys), xs[0], ys[0]))
        return faults
