#include "terminal/frame_encoder.h"

#include <charconv>

#include "console/cp437.h"

namespace nightjar::terminal {

namespace {

// The PC numbers its colours blue-green-red, ANSI red-green-blue.
constexpr std::array<int, 8> kAnsiOfPc = {0, 4, 2, 6, 1, 5, 3, 7};

void appendNumber(int n, std::string& out) {
  char digits[12];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, n);
  (void)ec;
  out.append(digits, end);
}

// What a cell looks like: a blank shows only the (always black) background, whatever its colour.
bool looksSame(const console::Cell& a, const console::Cell& b) {
  if (a.ch != b.ch) return false;
  return a.ch == ' ' || a.fg == b.fg;
}

bool isBlank(const console::Cell& c) {
  return c.ch == ' ';
}

int cupCost(int row, int column) {
  // ESC [ row ; column H, with the column left out when it is 1.
  auto digits = [](int n) { return n >= 10 ? 2 : 1; };
  return 3 + digits(row) + (column > 1 ? 1 + digits(column) : 0);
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

std::string FrameEncoder::endSequence(console::Cursor cursor) {
  std::string out = "\x1b[0m\x1b[?7h\x1b[";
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
  if (colour_ < 0) {
    // Unknown attributes: reset everything, then black background and the colour.
    out += "0;40;";
    if (blink) out += "5;";
  } else if (blink != ((colour_ & console::kBlinkBit) != 0)) {
    out += blink ? "5;" : "25;";
  }
  appendSgrForeground(fg, out);
  out += 'm';
  colour_ = fg;
}

void FrameEncoder::moveCursor(int row, int column, std::string& out) {
  if (row == row_ && column == column_) return;
  const bool known = row_ != kUnknown && column_ != kUnknown;
  if (known && column == 1 && row == row_ + 1) {
    out += "\r\n";  // never below the last row drawn, so never a scroll
  } else if (known && column == 1 && row == row_) {
    out += '\r';
  } else if (known && row == row_ && column > column_ && column - column_ < 10 &&
             cupCost(row, column) > 4) {
    out += "\x1b[";
    appendNumber(column - column_, out);
    out += 'C';
  } else {
    out += "\x1b[";
    if (row != 1 || column != 1) appendNumber(row, out);
    if (column != 1) {
      out += ';';
      appendNumber(column, out);
    }
    out += 'H';
  }
  row_ = row;
  column_ = column;
}

void FrameEncoder::putCell(const console::Cell& cell, std::string& out) {
  // A blank is drawn in whatever colour is in force: only its black background shows.
  if (!isBlank(cell) || colour_ < 0) setColour(cell.fg, out);
  out += console::kCp437Utf8[cell.ch].view();
  shown_[static_cast<std::size_t>((row_ - 1) * console::kColumns + (column_ - 1))] = cell;
  if (column_ == console::kColumns) {
    // Terminals disagree about where the cursor is after the last column: never rely on it.
    row_ = kUnknown;
    column_ = kUnknown;
  } else {
    ++column_;
  }
}

void FrameEncoder::encodeRow(const console::TextScreen& screen, int row, std::string& out) {
  const console::Cell* want =
      &screen.cells()[static_cast<std::size_t>((row - 1) * console::kColumns)];
  console::Cell* have = &shown_[static_cast<std::size_t>((row - 1) * console::kColumns)];

  // Past the last non-blank wanted cell, one erase-to-end-of-line clears what is still shown.
  int lastWanted = 0;
  for (int c = console::kColumns; c >= 1; --c) {
    if (!isBlank(want[c - 1])) {
      lastWanted = c;
      break;
    }
  }

  int c = 1;
  while (c <= console::kColumns) {
    if (looksSame(want[c - 1], have[c - 1])) {
      ++c;
      continue;
    }
    if (c > lastWanted) {
      moveCursor(row, c, out);
      if (colour_ < 0) setColour(console::kLightGrey, out);
      out += "\x1b[K";
      for (int k = c; k <= console::kColumns; ++k) have[k - 1] = want[k - 1];
      return;
    }
    moveCursor(row, c, out);
    putCell(want[c - 1], out);
    ++c;
    // Bridge a short run of unchanged cells by writing them again when that is cheaper than
    // moving over them: they must be plain ASCII already in the colour in force.
    int gapEnd = c;
    while (gapEnd <= console::kColumns && gapEnd - c < 4 &&
           looksSame(want[gapEnd - 1], have[gapEnd - 1])) {
      ++gapEnd;
    }
    if (gapEnd > c && gapEnd <= lastWanted && gapEnd - c < 4 && column_ == c) {
      bool cheap = true;
      for (int k = c; k < gapEnd; ++k) {
        const console::Cell& w = want[k - 1];
        if (w.ch >= 0x80 || (!isBlank(w) && w.fg != colour_)) cheap = false;
      }
      if (cheap) {
        for (int k = c; k < gapEnd; ++k) putCell(want[k - 1], out);
        c = gapEnd;
      }
    }
  }
}

void FrameEncoder::encodeFromBlank(const console::TextScreen& screen, int rows, std::string& out) {
  row_ = kUnknown;
  column_ = kUnknown;
  colour_ = -1;
  setColour(console::kLightGrey, out);
  out += "\x1b[H\x1b[2J";  // the background is black by now, so the erase is too
  row_ = 1;
  column_ = 1;
  shown_.fill(console::Cell{' ', console::kLightGrey, console::kBlack});
  known_ = true;
  encodeChanges(screen, rows, out);
}

void FrameEncoder::encodeChanges(const console::TextScreen& screen, int rows, std::string& out) {
  for (int row = 1; row <= rows; ++row) encodeRow(screen, row, out);
}

void FrameEncoder::encode(const console::TextScreen& screen, std::string& out, int rows) {
  if (!known_) {
    encodeFromBlank(screen, rows, out);
    return;
  }
  // A new page usually shares little with the last one: clearing and drawing it afresh can be
  // cheaper than changing it cell by cell. Work out both and send the shorter.
  FrameEncoder fresh = *this;
  std::string freshBytes;
  fresh.encodeFromBlank(screen, rows, freshBytes);
  const std::size_t before = out.size();
  encodeChanges(screen, rows, out);
  if (freshBytes.size() < out.size() - before) {
    out.resize(before);
    out += freshBytes;
    *this = fresh;
  }
}

}  // namespace nightjar::terminal
