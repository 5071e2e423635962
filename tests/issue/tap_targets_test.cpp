#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "console/text_screen.h"
#include "issue/issue.h"
#include "reader/flow.h"
#include "support/key_text.h"
#include "support/scripted_keyboard.h"

namespace nightjar::issue {
namespace {

using console::KeyString;
using console::kNoKey;
using console::WaitKind;
using testing::ch;

// What the issue's flow says it waits for once these keys are typed from the start, and what a
// tap on each cell then gives, as the wait told the keyboard.
struct Waiting {
  WaitKind kind;
  testing::ScriptedKeyboard keyboard;
  console::TextScreen screen;
};

void runUntilWaiting(Waiting& w) {
  try {
    reader::run(w.screen, w.keyboard, theIssue());
  } catch (const console::SessionEnded&) {
    // The keys ran out at the wait under test.
  }
  w.kind = w.keyboard.waitKind;
}

struct Tap {
  int row;
  int column;
  KeyString key;
};

TEST(TapTargets, EachWaitSaysWhichCellsGiveWhichKey) {
  const struct {
    std::string_view keys;
    WaitKind kind;
    std::vector<Tap> taps;
  } cases[] = {
      // Any cell at an enter bar continues, and nothing off the screen does.
      {"",
       WaitKind::AnyKey,
       {{1, 1, ch(13)}, {12, 40, ch(13)}, {25, 80, ch(13)}, {0, 1, kNoKey}, {1, 81, kNoKey}}},
      {" ", WaitKind::AnyKey, {{1, 1, ch(13)}, {25, 80, ch(13)}}},
      // The continue bar answers on its letters: "[continue? Y" yes, "n]" no, the slash nothing,
      // and the page itself nothing.
      {"  1",
       WaitKind::Continue,
       {{23, 12, ch('Y')},
        {23, 2, ch('Y')},
        {23, 13, kNoKey},
        {23, 14, ch('n')},
        {23, 15, ch('n')},
        {23, 16, kNoKey},
        {10, 12, kNoKey}}},
      // The menu's Q and the cells beside it quit; the banner takes no tap.
      {"  ",
       WaitKind::Menu,
       {{23, 6, ch('Q')},
        {23, 7, ch('Q')},
        {23, 8, ch('Q')},
        {23, 1, kNoKey},
        {23, 16, kNoKey},
        {2, 40, kNoKey}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.keys));
    Waiting w{WaitKind::AnyKey, testing::ScriptedKeyboard(testing::typed(c.keys)), {}};
    runUntilWaiting(w);
    EXPECT_EQ(w.kind, c.kind);
    if (c.kind == WaitKind::Continue) {
      ASSERT_EQ(w.screen.at(23, 12).ch, 'Y');
    }
    for (const Tap& t : c.taps) {
      EXPECT_EQ(w.keyboard.tapAt(t.row, t.column), t.key) << t.row << "," << t.column;
    }
  }
}

// Every article's entry row, and only those, opens the article whose number the row shows.
TEST(TapTargets, MenuRowsOpenTheArticleTheyShow) {
  Waiting w{WaitKind::AnyKey, testing::ScriptedKeyboard(testing::typed("  ")), {}};
  runUntilWaiting(w);
  int articleRows = 0;
  for (int row = 1; row <= 22; ++row) {
    const KeyString key = w.keyboard.tapAt(row, 40);
    if (key.empty()) continue;
    ++articleRows;
    EXPECT_EQ(w.keyboard.tapAt(row, 1), key);
    EXPECT_EQ(w.keyboard.tapAt(row, 80), key);
    EXPECT_EQ(w.screen.at(row, 19).ch, key[0]) << "row " << row;
  }
  EXPECT_EQ(articleRows, static_cast<int>(theIssue().articles.size()));
}

}  // namespace
}  // namespace nightjar::issue
