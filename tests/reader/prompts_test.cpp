/*
 * Checks the prompts one at a time, without the flow around them. The bar tests draw on row 23 and
 * read the cells back. The others feed a scripted keyboard to one of the waiting calls and compare
 * its answer and the number of keys it took, which shows which keys were skipped.
 */
#include "reader/prompts.h"

#include <gtest/gtest.h>

#include <string>

#include "issue/issue.h"
#include "support/scripted_keyboard.h"

namespace nightjar::reader {
namespace {

using console::KeyString;
using testing::ScriptedKeyboard;
using testing::typed;

struct BarCase {
  const char* name;
  // A pointer to member, so one test body serves both bars.
  void (Prompts::*draw)();
  // Its length also decides how many cells are read, so colours needs exactly as many digits.
  std::string text;
  std::string colours;  // one hex digit per cell
};

// Holds no state; each bar runs as its own test with its own screen.
class PromptBars : public ::testing::TestWithParam<BarCase> {};

TEST_P(PromptBars, DrawsTextAndColoursAtRow23) {
  console::TextScreen screen;
  screen.clear();
  ScriptedKeyboard keys({});
  Prompts prompts(screen, keys);
  (prompts.*GetParam().draw)();
  std::string text;
  std::string colours;
  // Screen columns count from 1.
  for (int c = 1; c <= static_cast<int>(GetParam().text.size()); ++c) {
    text += static_cast<char>(screen.at(23, c).ch);
    colours += "0123456789abcdef"[screen.at(23, c).fg];
  }
  EXPECT_EQ(text, GetParam().text);
  EXPECT_EQ(colours, GetParam().colours);
  // The cell after the bar must be blank, which shows that the bar ends where the expected text
  // does.
  EXPECT_EQ(screen.at(23, static_cast<int>(GetParam().text.size()) + 1).ch, ' ');
  // The bar ends its line, so the cursor moves from row 23 to row 24.
  EXPECT_EQ(screen.cursor(), (console::Cursor{24, 1}));
  EXPECT_EQ(screen.colour(), console::kBrightWhite);
}

INSTANTIATE_TEST_SUITE_P(Prompts, PromptBars,
                         ::testing::Values(BarCase{"EnterBar", &Prompts::drawEnterBar,
                                                   "[whack ENTER to continue!]",
                                                   "f222222aaaaa2222222222222f"},
                                           BarCase{"ContinueBar", &Prompts::drawContinueBar,
                                                   "[continue? Y/n]", "f2222222222a2af"}),
                         [](const auto& info) { return std::string(info.param.name); });

// How many keys each wait takes from a script before it returns, and what it returns.
TEST(Prompts, AskContinueAcceptsOnlyYesNoAndEnter) {
  struct Case {
    std::vector<KeyString> keys;
    ContinueAnswer answer;
    std::size_t consumed;
  };
  // In the fifth case space, x, q, line feed and Escape are passed over, so N is the sixth key: a
  // line feed does not count as Enter, only \r does. In the last case the empty KeyString is a
  // poll without a key. It counts as consumed too, which makes y the fourth.
  const Case cases[] = {
      {typed("y"), ContinueAnswer::Continue, 1},
      {typed("Y"), ContinueAnswer::Continue, 1},
      {typed("\r"), ContinueAnswer::Continue, 1},
      {typed("n"), ContinueAnswer::BackToMenu, 1},
      {typed(" xq\n\x1b"
             "N"),
       ContinueAnswer::BackToMenu, 6},
      {{KeyString::extended(0x15), KeyString::extended('y'), KeyString{},
        KeyString::character('y')},
       ContinueAnswer::Continue,
       4},  // Alt-Y and a folded extended code are not Y
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.consumed));
    console::TextScreen screen;
    // Made anew for each case, because consumed() counts from the start of a script.
    ScriptedKeyboard keys(c.keys);
    Prompts prompts(screen, keys);
    EXPECT_EQ(prompts.askContinue(), c.answer);
    EXPECT_EQ(keys.consumed(), c.consumed);
  }
}

TEST(Prompts, ReadMenuChoiceTakesDigitsOneToSixAndQ) {
  struct Case {
    std::vector<KeyString> keys;
    KeyString choice;
    std::size_t consumed;
  };
  // A small q comes back as Q, so callers need compare only one form. In the third case 0, 7, a
  // and Enter are no choices, and Q is the fifth key taken.
  const Case cases[] = {
      {typed("3"), KeyString::character('3'), 1},
      {typed("q"), KeyString::character('Q'), 1},
      {typed("07a\rQ"), KeyString::character('Q'), 5},
      {{KeyString::extended(0x51), KeyString::extended(0x31), KeyString::character('6')},
       KeyString::character('6'),
       3},  // Page Down (0, 'Q') and Alt-N (0, '1') are neither Q nor 1
  };
  for (const Case& c : cases) {
    console::TextScreen screen;
    ScriptedKeyboard keys(c.keys);
    Prompts prompts(screen, keys);
    // The accepted digits come from the real issue's articles, so this test changes if an article
    // is added or given another key.
    EXPECT_EQ(prompts.readMenuChoice(issue::theIssue().articles, issue::theIssue().firstEntryRow,
                                     issue::theIssue().quitLine),
              c.choice);
    EXPECT_EQ(keys.consumed(), c.consumed);
  }
}

TEST(Prompts, WaitAnyKeySkipsPollsWithoutAResultAndSleepsBetweenThem) {
  console::TextScreen screen;
  ScriptedKeyboard keys({KeyString{}, KeyString{}, KeyString::character(3)});
  Prompts prompts(screen, keys);
  // Returns nothing; the two counts below are what shows how it waited.
  prompts.waitAnyKey();
  EXPECT_EQ(keys.consumed(), 3u) << "Ctrl-C is a key like any other";
  // One idle wait for each of the two empty polls, and none for the poll that brings a key.
  EXPECT_EQ(keys.idleWaits(), 2) << "an empty poll lets the keyboard sleep";
}

}  // namespace
}  // namespace nightjar::reader
