#include "web/row_reading.h"

#include <string_view>

#include "console/cp437.h"

namespace nightjar::web {

namespace {

// The row's text without its leading and trailing blanks, and whether a colour changes between
// two of its non-blank cells that touch.
RowReading shown(const console::TextScreen& screen, int row) {
  int first = 1;
  int last = console::kColumns;
  while (first <= last && screen.at(row, first).ch == ' ') ++first;
  while (last >= first && screen.at(row, last).ch == ' ') --last;
  RowReading out;
  for (int c = first; c <= last; ++c) {
    const console::Cell& cell = screen.at(row, c);
    out.words += console::kCp437Utf8[cell.ch].view();
    if (c > first && cell.ch != ' ' && screen.at(row, c - 1).ch != ' ' &&
        !sameColours(cell, screen.at(row, c - 1))) {
      out.splitByColour = true;
    }
  }
  return out;
}

}  // namespace

std::array<RowReading, console::kRows> rowReadings(const console::TextScreen& screen,
                                                   const console::ScreenSpeech& speech) {
  using Kind = console::RowSpeech::Kind;
  std::array<RowReading, console::kRows> out{};
  std::string_view lastName;  // the decoration just named, so its next rows say nothing
  for (int r = 1; r <= console::kRows; ++r) {
    const console::RowSpeech& row = speech.at(r);
    RowReading& reading = out[static_cast<std::size_t>(r - 1)];
    if (row.kind == Kind::Decoration) {
      if (!row.words.empty() && row.words != lastName) {
        reading.kind = RowReading::Kind::Image;
        reading.words = row.words;
      } else {
        reading.kind = RowReading::Kind::Silent;
      }
      lastName = row.words;
    } else if (row.kind == Kind::Words) {
      reading.kind = RowReading::Kind::Words;
      reading.words = row.words;
      lastName = {};
    } else {
      reading = shown(screen, r);
      if (!reading.words.empty()) lastName = {};  // a blank row parts nothing
    }
    reading.heading = row.heading;
  }
  return out;
}

}  // namespace nightjar::web
