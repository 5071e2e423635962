#pragma once

#include <string>

#include "reader/flow.h"
#include "reader/read_through.h"

namespace nightjar::reader {

// The issue as plain UTF-8 text, for a pager, grep, a screen reader or a printer: each screen of
// readThrough as its rows 1 to 24 (row 25 is never written) in the same Unicode glyphs a terminal
// shows, without trailing blanks and without the blank rows at its foot, prompt bars included,
// so a page of the text is a page of the reader. A line holding one form feed separates screens.
std::string issueText(const Issue& issue);

}  // namespace nightjar::reader
