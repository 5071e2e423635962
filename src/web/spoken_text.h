#pragma once

#include <string>

#include "console/screen_speech.h"
#include "console/text_screen.h"

namespace nightjar::web {

// What the page's live region says for a screen: each row's words in turn, one row a line, the
// blank rows left out. A row is heard as the flow drew it to be heard (console::ScreenSpeech,
// kept beside the screen): as shown (trimmed), as its words alone, or, for a row that is only
// decoration, as its name once for the block of rows that bear it, or not at all.
std::string spokenText(const console::TextScreen& screen, const console::ScreenSpeech& speech);

}  // namespace nightjar::web
