#include "support/read_through.h"

#include "content/issue.h"
#include "reader/flow.h"
#include "reader/prompts.h"
#include "support/scripted_keyboard.h"

namespace nightjar::testing {

std::vector<console::TextScreen> screensAlong(std::vector<console::KeyString> keys) {
  const std::size_t count = keys.size();
  std::vector<console::TextScreen> screens;
  console::TextScreen screen;
  ScriptedKeyboard keyboard(std::move(keys));
  keyboard.beforePoll = [&](std::size_t next) {
    if (next < count) screens.push_back(screen);
  };
  reader::Prompts prompts(screen, keyboard);
  try {
    reader::run(prompts, content::theIssue());
  } catch (const console::SessionEnded&) {
    // The keys ran out at a wait: its screen is the last.
  }
  screens.push_back(screen);
  return screens;
}

std::vector<Step> readThrough() {
  std::string keys = "  ";
  for (const reader::Article* article : content::theIssue().articles) {
    keys += article->key;
    keys += std::string(article->pages.size(), '\r');
  }
  keys += 'q';

  std::vector<console::TextScreen> screens = screensAlong(typed(keys));
  std::vector<Step> steps;
  for (std::size_t i = 0; i < screens.size(); ++i) {
    steps.push_back(Step{i == 0 ? std::string() : std::string(1, keys[i - 1]), screens[i]});
  }
  return steps;
}

}  // namespace nightjar::testing
