#pragma once

#include <string_view>

#include "console/keyboard.h"
#include "console/text_screen.h"
#include "content/issue.h"
#include "reader/flow.h"
#include "reader/prompts.h"
#include "support/scripted_keyboard.h"

namespace nightjar::e2e {

// What the reader's screen model holds after these keys, worked out in-process with the same
// flow and content the binary runs: the terminal must show exactly this, whatever the articles
// say by the time the test runs.
inline console::TextScreen screenAfter(std::string_view keys) {
  console::TextScreen screen;
  testing::ScriptedKeyboard keyboard(testing::typed(keys));
  reader::Prompts prompts(screen, keyboard);
  try {
    reader::run(prompts, content::theIssue());
  } catch (const console::SessionEnded&) {
    // The keys ran out at a wait: that wait's screen is the one shown.
  }
  return screen;
}

}  // namespace nightjar::e2e
