#include "support/read_through.h"

#include "content/issue.h"
#include "reader/flow.h"
#include "reader/prompts.h"
#include "support/scripted_keyboard.h"

namespace nightjar::testing {

std::vector<Step> readThrough() {
  std::string keys = "  ";
  for (const reader::Article* article : content::theIssue().articles) {
    keys += article->key;
    keys += std::string(article->pages.size(), '\r');
  }
  keys += 'q';

  std::vector<Step> steps;
  console::TextScreen screen;
  ScriptedKeyboard keyboard(typed(keys));
  keyboard.beforePoll = [&](std::size_t next) {
    steps.push_back(Step{next == 0 ? std::string() : std::string(1, keys[next - 1]), screen});
  };
  reader::Prompts prompts(screen, keyboard);
  reader::run(prompts, content::theIssue());
  steps.push_back(Step{std::string(1, keys.back()), screen});
  return steps;
}

}  // namespace nightjar::testing
