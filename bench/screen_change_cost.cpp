#include "screen_change_cost.h"

#include <algorithm>
#include <bitset>
#include <vector>

#include "console/cp437.h"

namespace nightjar::bench {

namespace {

using Cells = console::TextScreen::Cells;

constexpr int kCells = console::kColumns * console::kRows;

bool isBlank(const console::Cell& c) {
  return c.ch == ' ';
}

bool sameGlyph(const console::Cell& a, const console::Cell& b) {
  return a.ch == b.ch && a.fg == b.fg;
}

int digits(int n) {
  int d = 1;
  while (n >= 10) {
    n /= 10;
    ++d;
  }
  return d;
}

// ESC [ n b repeats the last glyph written n times; the count is left out for one.
int repeatCost(int n) {
  return n == 1 ? 3 : 3 + digits(n);
}

constexpr int kShortestSgr = 5;  // ESC [ 3 n m

std::vector<bool> changedCells(const Cells* before, const Cells& after) {
  std::vector<bool> changed(kCells, true);
  if (before != nullptr) {
    for (int i = 0; i < kCells; ++i) {
      const auto k = static_cast<std::size_t>(i);
      changed[k] = !console::looksAlike((*before)[k], after[k]);
    }
  }
  return changed;
}

// The changed glyphs, each stretch of one glyph in one colour at its cheapest mix of plain
// glyphs and repeats. Cells of such a stretch that lie between two of its changed cells are
// marked `bridged`: a repeat may run over them, so reaching the far side needs no cursor move.
int glyphBytes(const Cells& after, const std::vector<bool>& changed, std::vector<bool>& bridged) {
  int total = 0;
  int start = 0;
  while (start < kCells) {
    const console::Cell& first = after[static_cast<std::size_t>(start)];
    int end = start + 1;
    while (end < kCells && sameGlyph(after[static_cast<std::size_t>(end)], first)) ++end;
    if (!isBlank(first)) {
      std::vector<int> at;  // the changed cells of the stretch
      for (int i = start; i < end; ++i) {
        if (changed[static_cast<std::size_t>(i)]) at.push_back(i);
      }
      const int glyph = static_cast<int>(console::kCp437Utf8[first.ch].size);
      // cost[j]: the cheapest way to draw the first j changed cells of the stretch.
      std::vector<int> cost(at.size() + 1, 0);
      for (std::size_t j = 1; j <= at.size(); ++j) {
        cost[j] = cost[j - 1] + glyph;
        for (std::size_t i = 1; i <= j; ++i) {
          cost[j] = std::min(cost[j], cost[i - 1] + repeatCost(at[j - 1] - at[i - 1] + 1));
        }
      }
      total += cost[at.size()];
      if (at.size() >= 2) {
        for (int i = at.front(); i <= at.back(); ++i) bridged[static_cast<std::size_t>(i)] = true;
      }
    }
    start = end;
  }
  return total;
}

// One byte per group of cells that turn blank: an erase reaches over changed glyphs (drawn
// afterwards) and over cells already blank, but not over a glyph the change leaves alone.
int blankingBytes(const Cells& after, const std::vector<bool>& changed) {
  int groups = 0;
  bool open = false;
  for (int i = 0; i < kCells; ++i) {
    const auto k = static_cast<std::size_t>(i);
    const bool blank = isBlank(after[k]);
    if (changed[k] && blank) {
      if (!open) ++groups;
      open = true;
    } else if (!changed[k] && !blank) {
      open = false;
    }
  }
  return groups;
}

int colourBytes(const Cells& after, const std::vector<bool>& changed) {
  std::bitset<32> colours;
  for (int i = 0; i < kCells; ++i) {
    const auto k = static_cast<std::size_t>(i);
    if (changed[k] && !isBlank(after[k])) colours.set(after[k].fg & 31);
  }
  return colours.count() > 1 ? static_cast<int>(colours.count() - 1) * kShortestSgr : 0;
}

// A run of contiguous changed cells: where it starts, and where the cursor stands after it
// (column 81 when it ends in the last column).
struct Run {
  int row, column;
  int exitRow, exitColumn;
};

// Can one byte take the cursor from where one run leaves it to the start of another? CR to
// column 1, BS one column back, HT forward along the row (to a tab stop set for it), LF down one
// row in the same column, or the one glyph left in a row written again so that the terminal's
// wrap goes on to the next row.
bool oneByteAway(const Run& from, const Run& to) {
  if (to.row == from.exitRow) {
    return to.column > from.exitColumn || to.column == 1 || to.column == from.exitColumn - 1;
  }
  if (to.row != from.exitRow + 1) return false;
  return to.column == std::min(from.exitColumn, console::kColumns) ||
         (to.column == 1 && from.exitColumn == console::kColumns);
}

// Runs are contiguous in reading order: the terminal's own wrap joins a row's end to the next
// row's start.
int moveBytes(const std::vector<bool>& changed, const std::vector<bool>& bridged) {
  std::vector<Run> runs;
  int i = 0;
  while (i < kCells) {
    if (!changed[static_cast<std::size_t>(i)]) {
      ++i;
      continue;
    }
    const int begin = i;
    while (i < kCells &&
           (changed[static_cast<std::size_t>(i)] || bridged[static_cast<std::size_t>(i)])) {
      ++i;
    }
    runs.push_back(Run{begin / console::kColumns + 1, begin % console::kColumns + 1,
                       (i - 1) / console::kColumns + 1, (i - 1) % console::kColumns + 2});
  }
  int total = 0;
  int dearest = 0;
  for (std::size_t j = 0; j < runs.size(); ++j) {
    int cost = 2;
    for (std::size_t k = 0; k < runs.size() && cost > 1; ++k) {
      if (k != j && oneByteAway(runs[k], runs[j])) cost = 1;
    }
    total += cost;
    dearest = std::max(dearest, cost);
  }
  // The cursor may already stand at the start of one run.
  return total - dearest;
}

}  // namespace

std::size_t cellByCellBytes(const console::TextScreen* before, const console::TextScreen& after) {
  const std::vector<bool> changed =
      changedCells(before == nullptr ? nullptr : &before->cells(), after.cells());
  std::size_t n = 0;
  for (int i = 0; i < kCells; ++i) {
    const auto k = static_cast<std::size_t>(i);
    // With nothing known the terminal is taken as cleared, as the old lower bound did.
    if (before == nullptr ? !isBlank(after.cells()[k]) : changed[k]) {
      n += console::kCp437Utf8[after.cells()[k].ch].size;
    }
  }
  return n;
}

namespace {

// The floor for a stream that never erases a glyph the change leaves alone.
int floorKeepingGlyphs(const Cells& before, const Cells& after) {
  const std::vector<bool> changed = changedCells(&before, after);
  std::vector<bool> bridged(kCells, false);
  const int glyphs = glyphBytes(after, changed, bridged);
  return glyphs + blankingBytes(after, changed) + colourBytes(after, changed) +
         moveBytes(changed, bridged);
}

// `cells` with its row `row` taken from `from`.
Cells withRow(Cells cells, const Cells& from, int row) {
  const auto first = static_cast<std::ptrdiff_t>((row - 1) * console::kColumns);
  std::copy(from.begin() + first, from.begin() + first + console::kColumns, cells.begin() + first);
  return cells;
}

}  // namespace

std::size_t byteFloor(const console::TextScreen* before, const console::TextScreen& after) {
  Cells blank;
  blank.fill(console::Cell{});
  // Erasing everything first (one byte at least) and drawing on a blank screen; with nothing
  // known of the terminal that is the only way.
  int best = 1 + floorKeepingGlyphs(blank, after.cells());
  if (before == nullptr) return static_cast<std::size_t>(best);
  best = std::min(best, floorKeepingGlyphs(before->cells(), after.cells()));
  // Erasing whole rows first where that is cheaper row by row, one byte per block of rows.
  Cells erased = before->cells();
  int blocks = 0;
  bool open = false;
  for (int r = 1; r <= console::kRows; ++r) {
    const Cells changedRow = withRow(before->cells(), after.cells(), r);
    const Cells blankRow = withRow(before->cells(), blank, r);
    const bool erase = 1 + floorKeepingGlyphs(blankRow, changedRow) <
                       floorKeepingGlyphs(before->cells(), changedRow);
    if (erase) {
      erased = withRow(erased, blank, r);
      if (!open) ++blocks;
    }
    open = erase;
  }
  if (blocks > 0) best = std::min(best, blocks + floorKeepingGlyphs(erased, after.cells()));
  return static_cast<std::size_t>(best);
}

}  // namespace nightjar::bench
