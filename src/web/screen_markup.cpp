#include "web/screen_markup.h"

#include "console/cp437.h"
#include "console/markup_text.h"

namespace nightjar::web {

namespace {

constexpr std::string_view kHidden = " aria-hidden=\"true\"";
// Art is more than hidden: inert, it is nothing to interact with either, and so, as WCAG has it
// for pure decoration and logotypes, no text whose contrast is to be judged. (Written as a browser
// writes it back, so that the page can tell the rows it was served from the reader's own.)
constexpr std::string_view kArt = " aria-hidden=\"true\" inert=\"\"";

void appendClasses(std::string& out, const console::Cell& cell, std::string_view hidden) {
  out += "<span class=\"f";
  out += std::to_string(cell.fg & 15);
  if ((cell.bg & 15) != console::kBlack) {
    out += " b";
    out += std::to_string(cell.bg & 15);
  }
  out += '"';
  out += hidden;
  out += '>';
}

// What a screen reader meets in place of the row's spans: the words, or a named picture, in a
// heading where the row is the screen's title.
void appendSaid(std::string& out, const RowReading& reading) {
  const std::string_view tag = reading.heading ? "h2" : "span";
  out += "<";
  out += tag;
  out += " class=\"said\">";
  if (reading.kind == RowReading::Kind::Image) {
    out += "<span role=\"img\" aria-label=\"";
    console::appendEscaped(out, reading.words, true);
    out += "\"></span>";
  } else {
    console::appendEscaped(out, reading.words);
  }
  out += "</";
  out += tag;
  out += ">";
}

// Whether the spans stand for themselves in the accessibility tree.
bool spansAreRead(const RowReading& reading) {
  return reading.kind == RowReading::Kind::Shown &&
         (reading.words.empty() || (!reading.splitByColour && !reading.heading));
}

}  // namespace

std::string rowMarkup(const console::TextScreen& screen, int row, const RowReading& reading) {
  std::string out;
  const bool read = spansAreRead(reading);
  const bool art =
      reading.kind == RowReading::Kind::Silent || reading.kind == RowReading::Kind::Image;
  if (!read && reading.kind != RowReading::Kind::Silent) appendSaid(out, reading);
  // Blanks after the row's last glyph are nothing to a screen reader either.
  int lastGlyph = console::kColumns;
  while (lastGlyph >= 1 && screen.at(row, lastGlyph).ch == ' ') --lastGlyph;
  for (int c = 1; c <= console::kColumns; ++c) {
    const console::Cell& cell = screen.at(row, c);
    if (c == 1 || !sameColours(cell, screen.at(row, c - 1))) {
      if (c != 1) out += "</span>";
      appendClasses(out, cell, art ? kArt : read && c <= lastGlyph ? std::string_view{} : kHidden);
    }
    console::appendEscaped(out, console::kCp437Utf8[cell.ch].view());
  }
  out += "</span>";
  return out;
}

std::string screenMarkup(const console::TextScreen& screen, const console::ScreenSpeech& speech) {
  return screenMarkup(screen, rowReadings(screen, speech));
}

std::string screenMarkup(const console::TextScreen& screen,
                         const std::array<RowReading, console::kRows>& readings) {
  std::string out;
  for (int r = 1; r <= console::kRows; ++r) {
    if (r != 1) out += '\n';
    out += rowMarkup(screen, r, readings[static_cast<std::size_t>(r - 1)]);
  }
  return out;
}

}  // namespace nightjar::web
