#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "console/screen_speech.h"
#include "console/text_screen.h"

namespace nightjar::web {

// How assistive technology meets one row of the grid: the live region's words for a screen and
// the grid's own markup are both made from these, so that what is heard and what the
// accessibility tree holds agree.
struct RowReading {
  enum class Kind : std::uint8_t {
    Silent,  // decoration without a name, or a named block's later rows: nothing at all
    Image,   // the first row of a named block of decoration: one image, `words` its name
    Words,   // `words` in place of what the row shows
    Shown,   // the row's text as shown (`words`, trimmed; empty for a blank row)
  };
  Kind kind = Kind::Shown;
  std::string words;
  bool heading = false;  // the screen's title
  // Shown only: a colour changes inside a word, so the row's spans would split it.
  bool splitByColour = false;
};

// Whether two cells show in the same colours (blinking shows steady).
inline bool sameColours(const console::Cell& a, const console::Cell& b) {
  return (a.fg & 15) == (b.fg & 15) && (a.bg & 15) == (b.bg & 15);
}

std::array<RowReading, console::kRows> rowReadings(const console::TextScreen& screen,
                                                   const console::ScreenSpeech& speech);

}  // namespace nightjar::web
