#pragma once

#include <string_view>

#include "reader/page.h"

namespace nightjar::screens {

// The table of contents: banner, an entry for each article, quotation and footer
// (rows 1-22).
const reader::Page& menuScreen();

// Drawn by the flow at row 23 as a fade-in lead under the menu.
inline constexpr std::string_view kQuitLine = "Press Q to quit.";

}  // namespace nightjar::screens
