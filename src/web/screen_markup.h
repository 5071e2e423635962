#pragma once

#include <string>
#include <string_view>

#include "console/text_screen.h"

namespace nightjar::web {

// One row of the screen as HTML for the page's grid: one span per run of cells in the same
// colours, classed "f<n>" for the foreground (and "b<n>" for a background other than black),
// the code page 437 glyphs as UTF-8 with &, < and > escaped. Blinking shows steady.
std::string rowMarkup(const console::TextScreen& screen, int row);

// All 25 rows, one per line.
std::string screenMarkup(const console::TextScreen& screen);

}  // namespace nightjar::web
