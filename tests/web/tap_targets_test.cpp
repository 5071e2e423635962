/*
 * Checks which key a tap on a cell stands for, on real screens of the issue. screenAfter gives the
 * screen a string of keys leads to, and tap asks keyForTap about one cell of it, with rows and
 * columns counted from 1. An empty key means the tap does nothing.
 */
#include "web/tap_targets.h"

#include <gtest/gtest.h>

#include "e2e/expected_screen.h"
#include "issue/issue.h"
#include "support/key_text.h"
#include "support/read_through.h"

namespace nightjar::web {
namespace {

using console::KeyString;
using console::kNoKey;
using e2e::screenAfter;
using testing::ch;

KeyString tap(const console::TextScreen& screen, int row, int column) {
  return keyForTap(screen, issue::theIssue(), row, column);
}

TEST(TapTargets, AnyCellAtAnEnterBarContinues) {
  for (const std::string_view keys : {"", " "}) {
    SCOPED_TRACE(keys);
    const console::TextScreen& screen = screenAfter(keys);
    EXPECT_EQ(tap(screen, 1, 1), ch(13));
    EXPECT_EQ(tap(screen, 12, 40), ch(13));
    EXPECT_EQ(tap(screen, 25, 80), ch(13));
    EXPECT_EQ(tap(screen, 0, 1), kNoKey);
    EXPECT_EQ(tap(screen, 1, 81), kNoKey);
  }
}

TEST(TapTargets, TheContinueBarAnswersYesOrNoOnItsLetters) {
  const console::TextScreen& screen = screenAfter("  1");
  // The columns below are measured from this Y, so the test stops here if the bar is laid out
  // otherwise.
  ASSERT_EQ(screen.at(23, 12).ch, 'Y');
  EXPECT_EQ(tap(screen, 23, 12), ch('Y'));
  EXPECT_EQ(tap(screen, 23, 2), ch('Y'));
  EXPECT_EQ(tap(screen, 23, 13), kNoKey);  // the slash
  EXPECT_EQ(tap(screen, 23, 14), ch('n'));
  EXPECT_EQ(tap(screen, 23, 15), ch('n'));
  EXPECT_EQ(tap(screen, 23, 16), kNoKey);
  EXPECT_EQ(tap(screen, 10, 12), kNoKey);  // the page itself
}

TEST(TapTargets, MenuRowsOpenTheirArticleAndTheQQuits) {
  const console::TextScreen& menu = screenAfter("  ");
  int articleRows = 0;
  for (int row = 1; row <= 22; ++row) {
    // Column 40 is the probe for each row. Rows without a key are passed over, and the count of 6
    // after the loop shows that the article rows were not among them.
    const KeyString key = tap(menu, row, 40);
    if (key.empty()) continue;
    ++articleRows;
    // Every cell of the row is the same key, and it is the number the row shows.
    EXPECT_EQ(tap(menu, row, 1), key);
    EXPECT_EQ(tap(menu, row, 80), key);
    EXPECT_EQ(menu.at(row, 19).ch, key[0]) << "row " << row;
  }
  EXPECT_EQ(articleRows, 6);
  EXPECT_EQ(tap(menu, 23, 7), ch('Q'));
  EXPECT_EQ(tap(menu, 23, 6), ch('Q'));
  EXPECT_EQ(tap(menu, 23, 8), ch('Q'));
  EXPECT_EQ(tap(menu, 23, 1), kNoKey);
  EXPECT_EQ(tap(menu, 23, 16), kNoKey);
  EXPECT_EQ(tap(menu, 2, 40), kNoKey);  // the banner
}

TEST(TapTargets, TheClosingScreenTakesNoTaps) {
  // Joining the keys of every step replays the whole read-through, so this is the screen it ends
  // on.
  const console::TextScreen& closing = screenAfter([] {
    std::string keys;
    for (const testing::Step& step : testing::tour()) keys += step.key;
    return keys;
  }());
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(tap(closing, row, 7), kNoKey) << row;
}

}  // namespace
}  // namespace nightjar::web
