#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "reader/article.h"

// The shape an article must have, written down as data independent of its wording: pages, rows,
// widths, indentation and the exact text of the functional rows. The checker compares an
// article's pages with it and names the article, page and row of every difference.
namespace nightjar::testing {

enum class RowKind {
  Empty,       // the empty row
  Exact,       // exactly `text` (header rows, signatures, separators, single-space rows ...)
  Paragraph8,  // first row of a paragraph: 8 spaces, then text
  Paragraph9,  // first row of a paragraph: 9 spaces, then text
  More,        // a further row of a paragraph: 1 space, then text
  Turn,        // first row of an interview turn: " cl> ", then text
  TurnMore,    // a further row of a turn: "   + ", then text
  Column1,     // text from column 1, no indentation
  Indented,    // `text` as a prefix (e.g. 10 spaces), then text
  DayLabel,    // "DAY nn:", 2 spaces, text from column 10
  DayRule,     // 7 times 0xC4, 2 spaces, text from column 10
  DayMore,     // 9 spaces, text from column 10
  Note,        // a ParenNote of `text` standing alone at column 1
  Art,         // free-form art of the given width (`text`, if set, is a required prefix)
};

struct RowShape {
  RowKind kind = RowKind::Empty;
  int width = 0;
  std::string_view text = {};
  // Most rows may not end in a space; the few that do say so.
  bool endsInSpace = false;
};

struct PageShape {
  std::vector<RowShape> rows;
};

// Shorthand for writing the tables.
inline RowShape empty() {
  return {RowKind::Empty, 0};
}
inline RowShape exact(std::string_view text, bool endsInSpace = false) {
  return {RowKind::Exact, static_cast<int>(text.size()), text, endsInSpace};
}
inline RowShape para8(int width) {
  return {RowKind::Paragraph8, width};
}
inline RowShape para9(int width) {
  return {RowKind::Paragraph9, width};
}
inline RowShape more(int width, bool endsInSpace = false) {
  return {RowKind::More, width, {}, endsInSpace};
}
inline RowShape turn(int width) {
  return {RowKind::Turn, width};
}
inline RowShape turnMore(int width) {
  return {RowKind::TurnMore, width};
}
inline RowShape column1(int width) {
  return {RowKind::Column1, width};
}
inline RowShape indented(std::string_view prefix, int width) {
  return {RowKind::Indented, width, prefix};
}
inline RowShape dayLabel(int day, int width);
inline RowShape dayRule(int width) {
  return {RowKind::DayRule, width};
}
inline RowShape dayMore(int width) {
  return {RowKind::DayMore, width};
}
inline RowShape note(std::string_view text) {
  return {RowKind::Note, static_cast<int>(text.size()) + 2, text};
}
inline RowShape art(int width, std::string_view prefix = {}) {
  return {RowKind::Art, width, prefix};
}

// Labels are "DAY 05:"; the table keeps them as text so a wrong day number shows.
std::string_view dayLabelText(int day);
inline RowShape dayLabel(int day, int width) {
  return {RowKind::DayLabel, width, dayLabelText(day)};
}

// Checks every page and row of `article` against `shape`, with non-fatal failures that name
// the place; `allowedGlyphs` lists the bytes above 0x7E the article may use.
void expectArticleShape(const reader::Article& article, std::span<const PageShape> shape,
                        std::string_view allowedGlyphs = {});

}  // namespace nightjar::testing
