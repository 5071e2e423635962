#pragma once

#include <string>
#include <vector>

#include "console/text_screen.h"
#include "reader/flow.h"

namespace nightjar::reader {

// Every screen of the issue once, in reading order: the description, the poem, the menu, each
// article's pages in menu order, and the closing screen. The reader's own flow draws them, led
// through the issue by a keyboard that answers each wait, so they are exactly what it shows.
std::vector<console::TextScreen> readThrough(const Issue& issue);

// The issue as plain UTF-8 text, for a pager, grep, a screen reader or a printer: each screen of
// readThrough as its rows 1 to 24 (row 25 is never written) in the same Unicode glyphs a terminal
// shows, without trailing blanks and without the blank rows at its foot, prompt bars included,
// so a page of the text is a page of the reader. A line holding one form feed separates screens.
std::string issueText(const Issue& issue);

}  // namespace nightjar::reader
