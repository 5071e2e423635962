#include "web/spoken_text.h"

#include <string_view>

#include "console/cp437.h"

namespace nightjar::web {

namespace {

std::string shownText(const console::TextScreen& screen, int row) {
  int first = 1;
  int last = console::kColumns;
  while (first <= last && screen.at(row, first).ch == ' ') ++first;
  while (last >= first && screen.at(row, last).ch == ' ') --last;
  std::string out;
  for (int c = first; c <= last; ++c) out += console::kCp437Utf8[screen.at(row, c).ch].view();
  return out;
}

}  // namespace

std::string spokenText(const console::TextScreen& screen, const console::ScreenSpeech& speech) {
  using Kind = console::RowSpeech::Kind;
  std::string out;
  std::string_view lastName;  // the decoration just named, so its next rows say nothing
  auto say = [&out](std::string_view words) {
    if (words.empty()) return;
    if (!out.empty()) out += '\n';
    out += words;
  };
  for (int r = 1; r <= console::kRows; ++r) {
    const console::RowSpeech& row = speech.at(r);
    if (row.kind == Kind::Decoration) {
      if (row.words != lastName) say(row.words);
      lastName = row.words;
      continue;
    }
    const std::string shown = shownText(screen, r);
    if (row.kind == Kind::AsShown && shown.empty()) continue;  // a blank row parts nothing
    lastName = {};
    say(row.kind == Kind::Words ? row.words : std::string_view(shown));
  }
  return out;
}

}  // namespace nightjar::web
