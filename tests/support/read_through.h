#pragma once

#include <optional>
#include <string>
#include <vector>

#include "console/keyboard.h"
#include "console/screen_speech.h"
#include "console/text_screen.h"

namespace nightjar::testing {

// One step of the tour: the key typed and the screen the reader then waits on.
struct Step {
  std::string key;  // bytes typed (empty for the first screen, which needs no key)
  console::TextScreen screen;
  console::ScreenSpeech speech;           // how its rows are heard
  std::optional<console::WaitKind> wait;  // what the reader waits for on it (none at the end)
};

// The whole tour (reader::tourKeys) as the reader's own screensAlong shows it: both
// opening screens, every page of every article, back to the menu after each, and Q, with the
// screen after each key.
std::vector<Step> tour();

}  // namespace nightjar::testing
