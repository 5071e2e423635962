#include "web/spoken_text.h"

#include "web/row_reading.h"

namespace nightjar::web {

std::string spokenText(const console::TextScreen& screen, const console::ScreenSpeech& speech) {
  std::string out;
  for (const RowReading& row : rowReadings(screen, speech)) {
    if (row.kind == RowReading::Kind::Silent || row.words.empty()) continue;
    if (!out.empty()) out += '\n';
    out += row.words;
  }
  return out;
}

}  // namespace nightjar::web
