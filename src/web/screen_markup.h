#pragma once

#include <string>

#include "console/screen_speech.h"
#include "console/text_screen.h"
#include "web/row_reading.h"

namespace nightjar::web {

// One row of the screen as HTML for the page's grid: one span per run of cells in the same
// colours, classed "f<n>" for the foreground (and "b<n>" for a background other than black),
// the code page 437 glyphs as UTF-8 with &, < and > escaped. Blinking shows steady.
//
// The accessibility tree gets the row as `reading` says: where the row is decoration, or what a
// screen reader should meet differs from the spans (words in place of art, words a colour change
// would split, a heading, a named picture), the spans are hidden from it and a copy of its own
// comes first, classed "said" (the page keeps it out of sight and out of a selection).
std::string rowMarkup(const console::TextScreen& screen, int row, const RowReading& reading);

// All 25 rows, one per line.
std::string screenMarkup(const console::TextScreen& screen, const console::ScreenSpeech& speech);
// The same from the rows' readings, where the live region's words are made from them too.
std::string screenMarkup(const console::TextScreen& screen,
                         const std::array<RowReading, console::kRows>& readings);

}  // namespace nightjar::web
