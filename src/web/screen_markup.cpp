#include "web/screen_markup.h"

#include "console/cp437.h"
#include "console/markup_text.h"

namespace nightjar::web {

namespace {

void appendClasses(std::string& out, const console::Cell& cell) {
  out += "<span class=\"f";
  out += std::to_string(cell.fg & 15);
  if ((cell.bg & 15) != console::kBlack) {
    out += " b";
    out += std::to_string(cell.bg & 15);
  }
  out += "\">";
}

bool sameColours(const console::Cell& a, const console::Cell& b) {
  return (a.fg & 15) == (b.fg & 15) && (a.bg & 15) == (b.bg & 15);
}

}  // namespace

std::string rowMarkup(const console::TextScreen& screen, int row) {
  std::string out;
  for (int c = 1; c <= console::kColumns; ++c) {
    const console::Cell& cell = screen.at(row, c);
    if (c == 1 || !sameColours(cell, screen.at(row, c - 1))) {
      if (c != 1) out += "</span>";
      appendClasses(out, cell);
    }
    console::appendEscaped(out, console::kCp437Utf8[cell.ch].view());
  }
  out += "</span>";
  return out;
}

std::string screenMarkup(const console::TextScreen& screen) {
  std::string out;
  for (int r = 1; r <= console::kRows; ++r) {
    if (r != 1) out += '\n';
    out += rowMarkup(screen, r);
  }
  return out;
}

}  // namespace nightjar::web
