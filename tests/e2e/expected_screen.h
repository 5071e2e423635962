#pragma once

#include <string_view>

#include "console/text_screen.h"
#include "issue/issue.h"
#include "reader/read_through.h"
#include "support/scripted_keyboard.h"

namespace nightjar::e2e {

// What the reader's screen model holds after these keys, worked out in-process with the same
// flow and content the binary runs: the terminal must show exactly this, whatever the articles
// say by the time the test runs. Where the keys run out at a wait, that wait's screen is shown.
inline console::TextScreen screenAfter(std::string_view keys) {
  return reader::screensAlong(issue::theIssue(), testing::typed(keys)).back();
}

}  // namespace nightjar::e2e
