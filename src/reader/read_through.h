#pragma once

#include <optional>
#include <span>
#include <vector>

#include "console/key_string.h"
#include "console/keyboard.h"
#include "console/screen_speech.h"
#include "console/text_screen.h"
#include "reader/flow.h"

namespace nightjar::reader {

// The keys that read the whole issue: a space at each opening screen, then for every article in
// menu order its key and Enter at each of its pages (the last page's enter bar leads back to the
// menu), and last q.
std::vector<console::KeyString> tourKeys(const Issue& issue);

// The reader's own flow run once on the cell model with these keys: the screen up at the wait
// each key answers, in order, and last the screen it ends on (or waits on, once the keys run out).
std::vector<console::TextScreen> screensAlong(const Issue& issue,
                                              std::span<const console::KeyString> keys);

// The same, each screen with how its rows are heard, as the flow drew them beside it, and the
// wait it was up for (none for a screen the flow ended on).
struct Shown {
  console::TextScreen screen;
  console::ScreenSpeech speech;
  std::optional<console::WaitKind> wait;
  std::vector<console::TapTarget> targets;  // that wait's

  [[nodiscard]] console::Wait waitUp() const {
    return console::Wait{wait.value_or(console::WaitKind::AnyKey), targets};
  }
};
std::vector<Shown> shownAlong(const Issue& issue, std::span<const console::KeyString> keys);

// Every screen of the issue once, in reading order: the description, the poem, the menu, each
// article's pages in menu order, and the closing screen; the tour's screens without the menu each
// time it comes back.
std::vector<console::TextScreen> readThrough(const Issue& issue);

}  // namespace nightjar::reader
