/*
 * Runs the issue's tour keys through the reader and pairs each resulting screen with the key
 * before it.
 */
#include "support/read_through.h"

#include "issue/issue.h"
#include "reader/read_through.h"

namespace nightjar::testing {

std::vector<Step> tour() {
  const std::vector<console::KeyString> keys = reader::tourKeys(issue::theIssue());
  const std::vector<reader::Shown> shown = reader::shownAlong(issue::theIssue(), keys);
  std::vector<Step> steps;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    // Screen 0 precedes any key, so shown[2] pairs with keys[1]; shown may be at most one longer
    // than keys.
    steps.push_back(Step{i == 0 ? std::string() : std::string(keys[i - 1].bytes()), shown[i].screen,
                         shown[i].speech, shown[i].wait});
  }
  return steps;
}

}  // namespace nightjar::testing
