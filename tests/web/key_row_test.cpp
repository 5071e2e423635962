#include "web/key_row.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "issue/issue.h"
#include "reader/read_through.h"
#include "web/browser_keys.h"

namespace nightjar::web {
namespace {

// Along the whole tour, every wait of a kind offers the same keys, labelled as a person names
// them; each key, sent as its browser event, is the very key a tap on its target gives (up to
// case, which the flow ignores), and the screen the flow ends on offers none.
TEST(KeyRow, EachWaitOffersItsKeysAndEachSendsTheKeyItsLabelNames) {
  const std::map<console::WaitKind, std::vector<std::string>> wanted = {
      {console::WaitKind::AnyKey, {"Enter"}},
      {console::WaitKind::Continue, {"Y", "N"}},
      {console::WaitKind::Menu, {"1", "2", "3", "4", "5", "6", "Q"}},
  };
  const reader::Issue& issue = issue::theIssue();
  const std::vector<reader::Shown> shown = reader::shownAlong(issue, reader::tourKeys(issue));
  std::map<console::WaitKind, int> seen;
  for (const reader::Shown& s : shown) {
    if (!s.wait) continue;
    ++seen[*s.wait];
    const console::Wait wait = s.waitUp();
    std::vector<std::string> labels;
    for (const RowKey& k : rowKeys(wait)) {
      labels.push_back(k.label);
      BrowserKeys keys;
      const KeyAction sent = keys.keyDown(keyEvent(k.key, k.code, 0));
      EXPECT_TRUE(sent.taken) << k.label;
      bool aTapGivesIt = false;
      for (const console::TapTarget& t : wait.targets) {
        aTapGivesIt |= console::toUpperAscii(t.key) == console::toUpperAscii(sent.key);
      }
      EXPECT_TRUE(aTapGivesIt) << k.label << " sends a key no tap gives";
    }
    EXPECT_EQ(labels, wanted.at(*s.wait));
  }
  EXPECT_EQ(seen.size(), 3U);
  EXPECT_FALSE(shown.back().wait) << "the closing screen waits for nothing";
}

TEST(KeyRow, AKeyIsAButtonLabelledWithItsKeyAndCarryingItsEvent) {
  const console::TapTarget targets[] = {
      {23, 23, 1, 12, console::KeyString::character('Y')},
      {23, 23, 14, 15, console::KeyString::character('n')},
  };
  EXPECT_EQ(keyRowMarkup(console::Wait{console::WaitKind::Continue, targets}),
            "<button type=\"button\" data-key=\"y\" data-code=\"KeyY\">Y</button>"
            "<button type=\"button\" data-key=\"n\" data-code=\"KeyN\">N</button>");
  EXPECT_EQ(waitName(console::WaitKind::Continue), "continue");
}

}  // namespace
}  // namespace nightjar::web
