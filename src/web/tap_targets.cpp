#include "web/tap_targets.h"

#include <string_view>

#include "reader/prompts.h"

namespace nightjar::web {

namespace {

using reader::kBarRow;

// The bars exactly as the prompts draw them, to recognise them on the screen.
struct Bars {
  console::TextScreen enter;
  console::TextScreen next;  // the continue bar
};

const Bars& bars() {
  struct NoKeys : console::Keyboard {
    console::KeyString pollKey() override { return console::kNoKey; }
  };
  static const Bars drawn = [] {
    Bars b;
    NoKeys keys;
    reader::Prompts(b.enter, keys).drawEnterBar();
    reader::Prompts(b.next, keys).drawContinueBar();
    return b;
  }();
  return drawn;
}

bool sameRow(const console::TextScreen& a, const console::TextScreen& b, int row) {
  for (int c = 1; c <= console::kColumns; ++c) {
    if (!console::looksAlike(a.at(row, c), b.at(row, c))) return false;
  }
  return true;
}

bool rowStartsWith(const console::TextScreen& screen, int row, std::string_view text) {
  if (text.size() > static_cast<std::size_t>(console::kColumns)) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (screen.at(row, static_cast<int>(i) + 1).ch != static_cast<std::uint8_t>(text[i])) {
      return false;
    }
  }
  return true;
}

// The last column showing `ch` ("continue" has an n of its own before the answer's).
int lastColumnOf(const console::TextScreen& screen, int row, char ch) {
  for (int c = console::kColumns; c >= 1; --c) {
    if (screen.at(row, c).ch == static_cast<std::uint8_t>(ch)) return c;
  }
  return 0;
}

console::KeyString character(char c) {
  return console::KeyString::character(static_cast<std::uint8_t>(c));
}

}  // namespace

console::KeyString keyForTap(const console::TextScreen& screen, const reader::Issue& issue, int row,
                             int column) {
  if (row < 1 || row > console::kRows || column < 1 || column > console::kColumns) {
    return console::kNoKey;
  }
  const Bars& b = bars();
  if (sameRow(screen, b.enter, kBarRow)) return console::charString(console::kEnterCode);
  if (sameRow(screen, b.next, kBarRow)) {
    // "[continue? Y" answers yes, "n]" no; the slash between them nothing.
    if (row != kBarRow) return console::kNoKey;
    const int yes = lastColumnOf(b.next, kBarRow, 'Y');
    const int no = lastColumnOf(b.next, kBarRow, 'n');
    if (column <= yes) return character('Y');
    if (column >= no && column <= no + 1) return character('n');
    return console::kNoKey;
  }
  if (!rowStartsWith(screen, kBarRow, issue.quitLine)) return console::kNoKey;
  if (row == kBarRow) {
    // The "Q" and the cells beside it, so a finger need not hit one narrow cell.
    const auto q = static_cast<int>(issue.quitLine.find('Q')) + 1;
    return column >= q - 1 && column <= q + 1 ? character('Q') : console::kNoKey;
  }
  const int entry = row - issue.firstEntryRow;
  if (entry < 0 || static_cast<std::size_t>(entry) >= issue.articles.size()) return console::kNoKey;
  return character(issue.articles[static_cast<std::size_t>(entry)].key[0]);
}

}  // namespace nightjar::web
