/*
 * Joins the words of the rows to be heard, with a newline between two rows and none at the end; a
 * screen with nothing to say gives an empty string.
 */
#include "web/spoken_text.h"

namespace nightjar::web {

std::string spokenText(const console::TextScreen& screen, const console::ScreenSpeech& speech) {
  return spokenText(rowReadings(screen, speech));
}

std::string spokenText(const std::array<RowReading, console::kRows>& readings) {
  std::string out;
  for (const RowReading& row : readings) {
    if (row.kind == RowReading::Kind::Silent || row.words.empty()) continue;
    if (!out.empty()) out += '\n';
    out += row.words;
  }
  return out;
}

}  // namespace nightjar::web
