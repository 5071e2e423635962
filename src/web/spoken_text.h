#pragma once

#include <string>

#include "console/screen_speech.h"
#include "console/text_screen.h"
#include "web/row_reading.h"

namespace nightjar::web {

// What the page's live region says for a screen: each row's words in turn, one row a line, the
// blank rows left out. A row is heard as the flow drew it to be heard (console::ScreenSpeech,
// kept beside the screen): as shown (trimmed), as its words alone, or, for a row that is only
// decoration, as its name once for the block of rows that bear it, or not at all.
std::string spokenText(const console::TextScreen& screen, const console::ScreenSpeech& speech);
// The same from the rows' readings, where the grid's markup is made from them too.
std::string spokenText(const std::array<RowReading, console::kRows>& readings);

}  // namespace nightjar::web
