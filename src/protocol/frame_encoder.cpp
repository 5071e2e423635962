#include "protocol/frame_encoder.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>

#include "console/cp437.h"
#include "protocol/eight_bit_glyphs.h"

namespace nightjar::protocol {

namespace {

// The PC numbers its colours blue-green-red, ANSI red-green-blue.
constexpr std::array<int, 8> kAnsiOfPc = {0, 4, 2, 6, 1, 5, 3, 7};

void appendNumber(int n, std::string& out) {
  char digits[12];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, n);
  (void)ec;
  out.append(digits, end);
}

bool isBlank(const console::Cell& c) {
  return c.ch == ' ';
}

// A cell an erase left in the terminal's own default background, where that is not the one in
// force: it looks like no cell of the model, so each one is written again.
constexpr console::Cell kErasedToDefault{' ', console::kLightGrey, 0xFF};

// Whether the terminal already shows what the model wants in a cell.
bool showsAlready(const console::Cell& want, const console::Cell& have) {
  return console::looksAlike(want, have) && want.bg == have.bg;
}

constexpr char kShiftOut = 0x0E;  // SO: G1 into use
constexpr char kShiftIn = 0x0F;   // SI: G0 into use

int digits(int n) {
  return n >= 10 ? 2 : 1;  // rows and columns never reach 100
}

// ESC [ n final, with the count left out when it is 1.
void appendCountSequence(int n, char final, std::string& out) {
  out += "\x1b[";
  if (n != 1) appendNumber(n, out);
  out += final;
}

std::size_t countSequenceCost(int n) {
  return n == 1 ? 3 : static_cast<std::size_t>(3 + digits(n));
}

std::size_t cupCost(int row, int column) {
  // ESC [ row ; column H, with the column left out when it is 1 and the row too at the top left.
  if (row == 1 && column == 1) return 3;
  return static_cast<std::size_t>(3 + digits(row) + (column > 1 ? 1 + digits(column) : 0));
}

void appendCup(int row, int column, std::string& out) {
  out += "\x1b[";
  if (row != 1 || column != 1) appendNumber(row, out);
  if (column != 1) {
    out += ';';
    appendNumber(column, out);
  }
  out += 'H';
}

}  // namespace

void appendSgrForeground(console::Colour fg, std::string& out) {
  const int base = fg & 0x0F;
  appendNumber(base < 8 ? 30 + kAnsiOfPc[static_cast<std::size_t>(base)]
                        : 90 + kAnsiOfPc[static_cast<std::size_t>(base - 8)],
               out);
}

std::string FrameEncoder::beginSequence() {
  return "\x1b[?25l\x1b[?7l";
}

std::string FrameEncoder::startQuery(bool probeUtf8) {
  std::string out = "\x1b[?u\x1b[>c";
  if (probeUtf8) {
    appendCup(kProbeRow, 1, out);
    out += "\xc2\xb7\x1b[6n";  // U+00B7, then where the cursor is
  }
  out += "\x1b[c";
  return out;
}

void FrameEncoder::encodeNotice(std::span<const std::string> lines, int rows, int columns,
                                std::string& out) {
  if (terminal_.eightBit) out += kShiftIn;  // the DEC graphics may be shifted in
  out += "\x1b[0;40;37m\x1b[H";
  const int shown = std::min<int>(static_cast<int>(lines.size()), rows);
  const int top = std::max(1, (rows - shown) / 2 + 1);
  // Line i's width in the window, and the column it starts in.
  auto width = [&](int i) {
    return std::min<int>(static_cast<int>(lines[static_cast<std::size_t>(i)].size()), columns);
  };
  auto column = [&](int i) { return (columns - width(i)) / 2 + 1; };
  if (!terminal_.erasesToDefaultBackground) {
    out += "\x1b[2J";
    for (int i = 0; i < shown; ++i) {
      appendCup(top + i, column(i), out);
      out.append(lines[static_cast<std::size_t>(i)], 0, static_cast<std::size_t>(width(i)));
    }
  } else {
    // Every cell, row by row: CR LF between rows, none after the last, which would scroll.
    for (int row = 1; row <= rows; ++row) {
      if (row > 1) out += "\r\n";
      const int i = row - top;
      if (i < 0 || i >= shown) {
        out.append(static_cast<std::size_t>(columns), ' ');
        continue;
      }
      const auto before = static_cast<std::size_t>(column(i) - 1);
      const auto text = static_cast<std::size_t>(width(i));
      out.append(before, ' ');
      out.append(lines[static_cast<std::size_t>(i)], 0, text);
      out.append(static_cast<std::size_t>(columns) - before - text, ' ');
    }
  }
  invalidate();
}

std::string FrameEncoder::clearingEndSequence() const {
  return "\x1b[0m\x1b[H\x1b[2J" + endSequence(console::Cursor{1, 1});
}

std::string FrameEncoder::endSequence(console::Cursor cursor) const {
  std::string out = "\x1b[0m";
  if (terminal_.eightBit) out += kShiftIn;
  out += "\x1b[?7h\x1b[";
  appendNumber(cursor.row, out);
  out += ';';
  appendNumber(cursor.column > console::kColumns ? console::kColumns : cursor.column, out);
  out += "H\x1b[?25h";
  return out;
}

void FrameEncoder::setColour(console::Colour fg, std::string& out) {
  if (colour_ == fg) return;
  out += "\x1b[";
  const bool blink = (fg & console::kBlinkBit) != 0;
  if (!colour_) {
    // Unknown attributes: reset everything, then black background and the colour.
    out += "0;40;";
    if (blink) out += "5;";
  } else {
    if (blink != ((*colour_ & console::kBlinkBit) != 0)) out += blink ? "5;" : "25;";
    // The Linux console takes SGR 90-97 as bold with the dark colour, shows bold as bright and
    // keeps it through a later 30-37: a dark colour after a bright one turns bold off first
    // (SGR 22, normal intensity, a no-op on terminals where 90-97 set no bold). Sent to every
    // terminal, since the first frame goes out before any answer could tell the console apart.
    if ((fg & 8) == 0 && (*colour_ & 8) != 0) out += "22;";
  }
  appendSgrForeground(fg, out);
  out += 'm';
  colour_ = fg;
}

FrameEncoder::MovePlan FrameEncoder::planMove(Place fromRow, Place fromColumn, int row, int column,
                                              const console::Cell* wanted) const {
  MovePlan best;
  best.cost = cupCost(row, column);
  if (fromRow.is(row) && fromColumn.is(column))
    return MovePlan{-1, MovePlan::Along::kNone, 0, std::nullopt, 0};
  // The column the cursor is known to be in on the target row, if any.
  const std::optional<int> knownColumn = fromRow.is(row) ? fromColumn.known() : std::nullopt;
  auto consider = [&](int lineFeeds, MovePlan::Along along, int from,
                      std::optional<console::Colour> colour, std::size_t cost) {
    if (cost < best.cost) best = MovePlan{lineFeeds, along, from, colour, cost};
  };
  // Writing the cells in between again moves the cursor as well, when they all show in one
  // colour: the colour in force, or the one the target cell is about to set anyway. Blanks show
  // in any colour, but only once the black background is known to be in force.
  const console::Cell& target = wanted[column - 1];
  const bool targetSetsColour = !isBlank(target);
  if (knownColumn && *knownColumn == column - 1 && colour_) {
    // One cell to step over, the gap between two words: written again it costs at most the
    // three bytes of the shortest move, ESC [ C.
    const console::Cell& cell = wanted[*knownColumn - 1];
    const bool inForce = isBlank(cell) || cell.fg == colour_;
    if ((inForce || (targetSetsColour && cell.fg == target.fg)) && showsInShiftInForce(cell)) {
      return MovePlan{-1, MovePlan::Along::kRewrite, *knownColumn,
                      inForce ? std::nullopt : std::optional(target.fg), glyphBytes(cell)};
    }
  }
  // From column `from` of the target row, after `lead` bytes of CR and LFs.
  auto alongRow = [&](int lineFeeds, int from) {
    const std::size_t lead = lineFeeds < 0 ? 0 : 1 + static_cast<std::size_t>(lineFeeds);
    if (from == column) {
      consider(lineFeeds, MovePlan::Along::kNone, from, std::nullopt, lead);
      return;
    }
    consider(lineFeeds, MovePlan::Along::kCha, from, std::nullopt,
             lead + countSequenceCost(column));
    if (column < from) return;
    consider(lineFeeds, MovePlan::Along::kCuf, from, std::nullopt,
             lead + countSequenceCost(column - from));
    if (!colour_) return;
    std::size_t bytes = lead;
    bool inForce = true;
    bool inTarget = targetSetsColour;
    bool inShift = true;
    for (int k = from; k < column && bytes < best.cost && (inForce || inTarget) && inShift; ++k) {
      const console::Cell& cell = wanted[k - 1];
      bytes += glyphBytes(cell);
      inShift = showsInShiftInForce(cell);
      if (isBlank(cell)) continue;
      inForce = inForce && cell.fg == colour_;
      inTarget = inTarget && cell.fg == target.fg;
    }
    if ((inForce || inTarget) && inShift) {
      consider(lineFeeds, MovePlan::Along::kRewrite, from,
               inForce ? std::nullopt : std::optional(target.fg), bytes);
    }
  };
  if (fromRow.is(row)) {
    if (knownColumn) alongRow(-1, *knownColumn);
    alongRow(0, 1);
  } else if (const std::optional<int> above = fromRow.known(); above && row > *above) {
    // CR first, so that each LF goes straight down even where the output is replayed through a
    // terminal that turns LF into CR LF.
    alongRow(row - *above, 1);
  }
  return best;
}

void FrameEncoder::jumpCursor(int row, int column, const console::Cell* wanted, std::string& out) {
  const MovePlan plan = planMove(row_, column_, row, column, wanted);
  if (plan.lineFeeds >= 0) {
    out += '\r';
    out.append(static_cast<std::size_t>(plan.lineFeeds), '\n');
  }
  row_ = Place(row);
  switch (plan.along) {
    case MovePlan::Along::kNone:
      break;
    case MovePlan::Along::kCup:
      appendCup(row, column, out);
      break;
    case MovePlan::Along::kCha:
      appendCountSequence(column, 'G', out);
      break;
    case MovePlan::Along::kCuf:
      appendCountSequence(column - plan.from, 'C', out);
      break;
    case MovePlan::Along::kRewrite:
      if (plan.colour) setColour(*plan.colour, out);
      for (int k = plan.from; k < column; ++k) putCell(row, k, wanted[k - 1], out);
      break;
  }
  column_ = Place(column);
}

std::size_t FrameEncoder::glyphBytes(const console::Cell& cell) const {
  return terminal_.eightBit ? 1 : console::kCp437Utf8[cell.ch].size;
}

bool FrameEncoder::showsInShiftInForce(const console::Cell& cell) const {
  if (!terminal_.eightBit) return true;
  switch (kCp437EightBit[cell.ch].set) {
    case EightBitGlyph::Set::kEither:
      return true;
    case EightBitGlyph::Set::kText:
      return shift_ == Shift::kIn;
    case EightBitGlyph::Set::kGraphics:
      return shift_ == Shift::kOut;
  }
  return false;
}

void FrameEncoder::putGlyph(std::uint8_t ch, std::string& out) {
  if (!terminal_.eightBit) {
    out += console::kCp437Utf8[ch].view();
    return;
  }
  const EightBitGlyph glyph = kCp437EightBit[ch];
  if (glyph.set == EightBitGlyph::Set::kGraphics) {
    if (!graphicsInG1_) {
      out += "\x1b)0";  // G1: the DEC special graphics
      graphicsInG1_ = true;
    }
    if (shift_ != Shift::kOut) out += kShiftOut;
    shift_ = Shift::kOut;
  } else if (glyph.set == EightBitGlyph::Set::kText) {
    if (shift_ != Shift::kIn) out += kShiftIn;
    shift_ = Shift::kIn;
  }
  out += static_cast<char>(glyph.byte);
}

void FrameEncoder::putCell(int row, int column, const console::Cell& cell, std::string& out) {
  // A blank is drawn in whatever colour is in force: only its black background shows.
  if (!isBlank(cell) || !colour_) setColour(cell.fg, out);
  putGlyph(cell.ch, out);
  shown_[static_cast<std::size_t>((row - 1) * console::kColumns + (column - 1))] = cell;
  // Wrapping is off, so the row stays; but after the last column terminals disagree about
  // whether the cursor is then in that column or just past it: never rely on the column.
  column_ = column == console::kColumns ? Place() : Place(column + 1);
}

// Cells from `column` that are to be blank, some of them still showing a glyph: spaces, an
// erase of that many characters (ECH, which leaves the cursor where it is) or, when the blanks
// reach the end of the row, an erase to the end of the line (EL), whichever is cheapest with the
// move to the next change. Returns the next column to look at.
int FrameEncoder::blankStretch(const console::TextScreen& screen, int row, int column,
                               std::string& out) {
  const console::Cell* want =
      &screen.cells()[static_cast<std::size_t>((row - 1) * console::kColumns)];
  console::Cell* have = &shown_[static_cast<std::size_t>((row - 1) * console::kColumns)];
  int last = column;  // the last cell of the stretch still to be blanked
  int end = column;   // the first cell after the stretch that is not to be blank
  while (end <= console::kColumns && isBlank(want[end - 1])) {
    if (!showsAlready(want[end - 1], have[end - 1])) last = end;
    ++end;
  }
  int next = 0;  // the next cell to change after the stretch
  for (int k = end; k <= console::kColumns && next == 0; ++k) {
    if (!showsAlready(want[k - 1], have[k - 1])) next = k;
  }
  moveCursor(row, column, want, out);
  if (!colour_) setColour(console::kLightGrey, out);  // erases need the black background
  const int count = last - column + 1;
  const Place afterSpaces = last == console::kColumns ? Place() : Place(last + 1);
  const std::size_t spaces =
      static_cast<std::size_t>(count) +
      (next != 0 ? planMove(Place(row), afterSpaces, row, next, want).cost : 0);
  std::size_t erase = 3;  // ESC [ K
  if (terminal_.erasesToDefaultBackground) {
    erase = SIZE_MAX;  // an erase would leave its cells in the terminal's default background
  } else if (end <= console::kColumns) {
    erase = countSequenceCost(count) +
            (next != 0 ? planMove(Place(row), Place(column), row, next, want).cost : 0);
  }
  if (erase >= spaces) {
    for (int k = column; k <= last; ++k) putCell(row, k, want[k - 1], out);
    return last + 1;
  }
  if (end > console::kColumns) {
    out += "\x1b[K";
    last = console::kColumns;
  } else {
    appendCountSequence(count, 'X', out);
  }
  for (int k = column; k <= last; ++k) have[k - 1] = want[k - 1];
  return last + 1;
}

void FrameEncoder::encodeRow(const console::TextScreen& screen, int row, std::string& out) {
  const console::Cell* want =
      &screen.cells()[static_cast<std::size_t>((row - 1) * console::kColumns)];
  const console::Cell* have = &shown_[static_cast<std::size_t>((row - 1) * console::kColumns)];
  int c = 1;
  while (c <= console::kColumns) {
    if (showsAlready(want[c - 1], have[c - 1])) {
      ++c;
    } else if (isBlank(want[c - 1])) {
      c = blankStretch(screen, row, c, out);
    } else {
      moveCursor(row, c, want, out);
      putCell(row, c, want[c - 1], out);
      ++c;
    }
  }
}

void FrameEncoder::encodeFromBlank(const console::TextScreen& screen, int rows, std::string& out) {
  // The erase needs the black background in force: set it with the colour the first glyph
  // wants, so that glyph needs no colour change of its own. ED 2 clears the whole display
  // wherever the cursor stands.
  console::Colour first = console::kLightGrey;
  for (const console::Cell& cell : screen.cells()) {
    if (!isBlank(cell)) {
      first = cell.fg;
      break;
    }
  }
  setColour(first, out);
  out += "\x1b[2J";
  shown_.fill(terminal_.erasesToDefaultBackground
                  ? kErasedToDefault
                  : console::Cell{' ', console::kLightGrey, console::kBlack});
  known_ = true;
  encodeChanges(screen, rows, out, SIZE_MAX);
}

bool FrameEncoder::encodeChanges(const console::TextScreen& screen, int rows, std::string& out,
                                 std::size_t limit) {
  const std::size_t before = out.size();
  for (int row = 1; row <= rows; ++row) {
    encodeRow(screen, row, out);
    if (out.size() - before > limit) return false;
  }
  return true;
}

void FrameEncoder::encode(const console::TextScreen& screen, std::string& out, int rows) {
  if (!known_) {
    encodeFromBlank(screen, rows, out);
    return;
  }
  // A new page usually shares little with the last one: clearing and drawing it afresh can be
  // cheaper than changing it cell by cell. Work out both and send the shorter; the change is
  // given up as soon as it is no shorter.
  FrameEncoder fresh = *this;
  std::string freshBytes;
  fresh.encodeFromBlank(screen, rows, freshBytes);
  const std::size_t before = out.size();
  if (!encodeChanges(screen, rows, out, freshBytes.size())) {
    out.resize(before);
    out += freshBytes;
    *this = fresh;
  }
}

}  // namespace nightjar::protocol
