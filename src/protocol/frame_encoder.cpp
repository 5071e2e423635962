#include "protocol/frame_encoder.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>

#include <type_traits>
#include <variant>

#include "protocol/sequences.h"

namespace nightjar::protocol {

namespace {

// The PC numbers its colours blue-green-red, ANSI red-green-blue.
constexpr std::array<int, 8> kAnsiOfPc = {0, 4, 2, 6, 1, 5, 3, 7};

using sequences::appendNumber;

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
    sequences::Cup{kProbeRow, 1}.appendTo(out);
    out += "\x0e\x0f\xc2\xb7\x1b[6n";  // SO SI and U+00B7, then where the cursor is
  }
  out += "\x1b[c";
  return out;
}

void FrameEncoder::encodeNotice(std::span<const std::string> lines, int rows, int columns,
                                std::string& out) {
  out += glyphs_.plainTextBytes();  // the DEC graphics may be shifted in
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
      sequences::Cup{top + i, column(i)}.appendTo(out);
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
  out += glyphs_.plainTextBytes();
  out += "\x1b[?7h\x1b[";
  appendNumber(cursor.row, out);
  out += ';';
  appendNumber(cursor.column > console::kColumns ? console::kColumns : cursor.column, out);
  out += "H\x1b[?25h";
  return out;
}

void FrameEncoder::setColour(console::Colour fg, std::string& out) {
  if (colour_ == fg) return;
  if (terminal_.cp437) {
    setBbsColour(fg, out);
    return;
  }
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

std::size_t FrameEncoder::MovePlan::cost() const {
  const std::size_t alongBytes = std::visit(
      [](const auto& move) -> std::size_t {
        using Move = std::decay_t<decltype(move)>;
        if constexpr (std::is_same_v<Move, std::monostate>) {
          return 0;
        } else if constexpr (std::is_same_v<Move, Rewrite>) {
          return move.bytes;
        } else {
          return move.size();
        }
      },
      along);
  return (lead ? lead->size() : 0) + alongBytes;
}

std::optional<FrameEncoder::Rewrite> FrameEncoder::rewrite(int from, int column,
                                                           const console::Cell* wanted,
                                                           std::size_t within) const {
  // Blanks show in any colour, but only once the black background is known to be in force.
  if (!colour_) return std::nullopt;
  const console::Cell& target = wanted[column - 1];
  bool inForce = true;
  bool inTarget = !isBlank(target);
  std::size_t bytes = 0;
  for (int k = from; k < column; ++k) {
    const console::Cell& cell = wanted[k - 1];
    bytes += glyphs_.glyphBytes(cell.ch);
    if (bytes >= within || !glyphs_.showsWithoutShift(cell.ch)) return std::nullopt;
    if (isBlank(cell)) continue;
    inForce = inForce && cell.fg == colour_;
    inTarget = inTarget && cell.fg == target.fg;
    if (!inForce && !inTarget) return std::nullopt;
  }
  return Rewrite{from, inForce ? std::nullopt : std::optional(target.fg), bytes};
}

void FrameEncoder::planAlongRow(std::optional<sequences::LineStart> lead, int from, int column,
                                const console::Cell* wanted, MovePlan& best) const {
  const auto keep = [&best](const MovePlan& plan) {
    if (plan.cost() < best.cost()) best = plan;
  };
  if (from == column) {
    keep({lead, std::monostate{}});
    return;
  }
  if (!terminal_.cp437) keep({lead, sequences::Cha{column}});  // ANSI.SYS has no CHA
  if (column < from) return;
  keep({lead, sequences::Cuf{column - from}});
  const std::size_t leadBytes = lead ? lead->size() : 0;
  if (best.cost() <= leadBytes) return;
  if (const auto again = rewrite(from, column, wanted, best.cost() - leadBytes)) {
    keep({lead, *again});
  }
}

void FrameEncoder::setBbsColour(console::Colour fg, std::string& out) {
  // ANSI-BBS has no SGR 22 or 25: bright is bold (1) with 30-37, and turning bold or blinking
  // off takes a reset, after which the black background is set again.
  const bool bright = (fg & 8) != 0;
  const bool blink = (fg & console::kBlinkBit) != 0;
  const bool reset = !colour_ || (((*colour_ & 8) != 0) && !bright) ||
                     (((*colour_ & console::kBlinkBit) != 0) && !blink);
  const bool wasBright = !reset && (*colour_ & 8) != 0;
  const bool wasBlink = !reset && (*colour_ & console::kBlinkBit) != 0;
  const bool sameBase = !reset && (*colour_ & 7) == (fg & 7);
  out += "\x1b[";
  if (reset) out += "0;40;";
  if (bright && !wasBright) out += "1;";
  if (blink && !wasBlink) out += "5;";
  if (sameBase) {
    out.back() = 'm';  // only bold or blink came on
  } else {
    appendNumber(30 + kAnsiOfPc[static_cast<std::size_t>(fg & 7)], out);
    out += 'm';
  }
  colour_ = fg;
}

FrameEncoder::MovePlan FrameEncoder::planMove(Place fromRow, Place fromColumn, int row, int column,
                                              const console::Cell* wanted) const {
  if (fromRow.is(row) && fromColumn.is(column)) return {};
  MovePlan best{std::nullopt, sequences::Cup{row, column}};
  // The column the cursor is known to be in on the target row, if any.
  const std::optional<int> knownColumn = fromRow.is(row) ? fromColumn.known() : std::nullopt;
  if (knownColumn && *knownColumn == column - 1) {
    // One cell to step over, the gap between two words: written again it costs at most the
    // three bytes of the shortest move, ESC [ C.
    if (const auto again = rewrite(*knownColumn, column, wanted, SIZE_MAX)) {
      return {std::nullopt, *again};
    }
  }
  if (fromRow.is(row)) {
    if (knownColumn) planAlongRow(std::nullopt, *knownColumn, column, wanted, best);
    planAlongRow(sequences::LineStart{0}, 1, column, wanted, best);
  } else if (const std::optional<int> above = fromRow.known(); above && row > *above) {
    // CR first, then LFs straight down.
    planAlongRow(sequences::LineStart{row - *above}, 1, column, wanted, best);
  }
  return best;
}

void FrameEncoder::jumpCursor(int row, int column, const console::Cell* wanted, std::string& out) {
  const MovePlan plan = planMove(row_, column_, row, column, wanted);
  if (plan.lead) plan.lead->appendTo(out);
  row_ = Place(row);
  std::visit(
      [&](const auto& move) {
        using Move = std::decay_t<decltype(move)>;
        if constexpr (std::is_same_v<Move, Rewrite>) {
          if (move.colour) setColour(*move.colour, out);
          for (int k = move.from; k < column; ++k) putCell(row, k, wanted[k - 1], out);
        } else if constexpr (!std::is_same_v<Move, std::monostate>) {
          move.appendTo(out);
        }
      },
      plan.along);
  column_ = Place(column);
}

void FrameEncoder::putCell(int row, int column, const console::Cell& cell, std::string& out) {
  // A blank is drawn in whatever colour is in force: only its black background shows.
  if (!isBlank(cell) || !colour_) setColour(cell.fg, out);
  glyphs_.put(cell.ch, out);
  shown_[static_cast<std::size_t>((row - 1) * console::kColumns + (column - 1))] = cell;
  // Wrapping is off, so the row stays; but after the last column terminals disagree about
  // whether the cursor is then in that column or just past it: never rely on the column. A BBS
  // client wraps at once, whatever DECAWM says, to the next row: never rely on the row either.
  column_ = column == console::kColumns ? Place() : Place(column + 1);
  if (column == console::kColumns && terminal_.cp437) row_ = Place();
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
      (next != 0 ? planMove(Place(row), afterSpaces, row, next, want).cost() : 0);
  std::size_t erase = sequences::El::size();
  if (terminal_.erasesToDefaultBackground) {
    erase = SIZE_MAX;  // an erase would leave its cells in the terminal's default background
  } else if (end <= console::kColumns && terminal_.cp437) {
    erase = SIZE_MAX;  // ANSI.SYS has no ECH
  } else if (end <= console::kColumns) {
    erase = sequences::Ech{count}.size() +
            (next != 0 ? planMove(Place(row), Place(column), row, next, want).cost() : 0);
  }
  if (erase >= spaces) {
    for (int k = column; k <= last; ++k) putCell(row, k, want[k - 1], out);
    return last + 1;
  }
  if (end > console::kColumns) {
    sequences::El::appendTo(out);
    last = console::kColumns;
  } else {
    sequences::Ech{count}.appendTo(out);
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
  if (terminal_.cp437) {
    // ANSI.SYS homes the cursor with the clear, other terminals leave it: it is where neither
    // says.
    row_ = Place();
    column_ = Place();
  }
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
