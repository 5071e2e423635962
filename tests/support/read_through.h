#pragma once

#include <string>
#include <vector>

#include "console/key_string.h"
#include "console/text_screen.h"

namespace nightjar::testing {

// One step of the read-through: the key typed and the screen the reader then waits on.
struct Step {
  std::string key;  // bytes typed (empty for the first screen, which needs no key)
  console::TextScreen screen;
};

// The whole issue read through: both opening screens, every page of every article, back to the
// menu after each, and Q, with the screen expected after each key (worked out on the model).
std::vector<Step> readThrough();

// The reader run once on the cell model with these keys: the screen up at the wait each key
// answers, in order, and last the screen it ends on (or waits on, once the keys run out).
std::vector<console::TextScreen> screensAlong(std::vector<console::KeyString> keys);

}  // namespace nightjar::testing
