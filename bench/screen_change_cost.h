#pragma once

#include <cstddef>

#include "console/text_screen.h"

namespace nightjar::bench {

// What a screen change costs at the least, in bytes, measured two ways. `before` is what the
// terminal shows, or nullptr when nothing is known of it (the first frame: every cell has to be
// drawn or erased).

// The cell-by-cell redraw: the UTF-8 bytes of every cell that changes, blanks included, with no
// cursor moves, colour changes or erase operations. A figure to compare with, not a limit.
std::size_t cellByCellBytes(const console::TextScreen* before, const console::TextScreen& after);

// The floor: fewer bytes than this cannot bring a terminal of the emulator matrix from `before`
// to `after`, for any stream that draws and erases cells (text, repeats, erases, cursor moves,
// colour changes) without moving text already shown (no scrolling, inserting or deleting).
// Writing a cell again with what it shows counts as a cursor move; erasing a glyph the change
// leaves alone, only as part of erasing whole rows or the whole screen first:
//   - every changed glyph is written, except that a stretch of one glyph in one colour may be
//     written with a repeat (ESC [ n b) instead, even over cells that already show that glyph;
//   - every group of cells that turn blank costs a byte (an erase or a space), where one erase
//     may cover several runs unless a cell it leaves showing a glyph lies between them;
//   - every colour after the first among the changed glyphs costs the shortest SGR, ESC [ 3 n m;
//   - every run of contiguous changed cells but one is reached by a cursor move of one byte (CR,
//     LF, BS, HT to a tab stop, or one glyph written again) where one of those could reach it
//     from the end of another run, and of two bytes (ESC 8, CR LF, ...) otherwise;
//   - the least of that and the same with whole rows, or the screen, erased first for a byte.
// The parts are counted independently, each at its cheapest, so no real stream reaches it.
std::size_t byteFloor(const console::TextScreen* before, const console::TextScreen& after);

}  // namespace nightjar::bench
