/*
 * Runs the reader's whole flow on scripted keys and checks which screens come up, in order. A tiny
 * issue is built from compile-time tables, with each screen carrying its own name as text. A hook
 * that fires before every keyboard poll notes the screen and bar then showing, so most tests come
 * down to comparing one list of names. A script that runs out before Q makes the flow throw
 * SessionEnded, which the helper turns into the list's last entry. One further test calls
 * readMenuChoice directly, with articles whose keys lie outside 1 to 6.
 */
#include "reader/flow.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "reader/fragments.h"
#include "reader/page_store.h"
#include "support/screen_snapshot.h"
#include "support/scripted_keyboard.h"

namespace nightjar::reader {
namespace {

using console::KeyString;
using testing::ScriptedKeyboard;
using testing::typed;

// A tiny issue whose every screen names itself on row 2.
constexpr auto kDescriptionRows = rows(kEmptyRow, plainRow("description"));
constexpr auto kPoemRows = rows(kEmptyRow, plainRow("poem"));
constexpr auto kMenuRows = rows(kEmptyRow, plainRow("menu"));
// The only screen with its name on row 1; screenName looks there first to tell it from the others.
constexpr auto kClosingRows = rows(plainRow("closing"));
constexpr auto kOneA = rows(kEmptyRow, plainRow("a1"));
constexpr auto kOneB = rows(kEmptyRow, plainRow("b1"));
constexpr auto kTwoB = rows(kEmptyRow, plainRow("b2"));
constexpr auto kThreeB = rows(kEmptyRow, plainRow("b3"));
constexpr auto kContents =
    contents(pageOf(kDescriptionRows), pageOf(kPoemRows), pageOf(kMenuRows), pageOf(kClosingRows),
             article({"1", "one page", "x"}, pages(kOneA)),
             article({"2", "three pages", "y"}, pages(kOneB, kTwoB, kThreeB)));
Issue tinyIssue() {
  const PageTables& tables = tablesOf<kContents>();
  const Listing<Page> all = pagesOf(tables);
  // Pages are picked by their position in kContents, where the four loose pages come before the
  // articles' own. Reordering them there changes which screen is shown here.
  return Issue{all[0], all[1], all[2], 3, "Press Q to quit.", all[3], articlesOf(tables)};
}
const Issue kIssue = tinyIssue();

// Which screen is up (by its name on row 2, or row 1 for the closing screen) and which bar.
std::string screenName(const console::TextScreen& s) {
  // On a blank row find_last_not_of gives npos, and adding 1 wraps it to 0, so the result is an
  // empty string.
  auto trimmed = [&](int row) {
    std::string t = testing::rowText(s, row);
    return t.substr(0, t.find_last_not_of(' ') + 1);
  };
  std::string name = trimmed(1) == "closing" ? "closing" : trimmed(2);
  const std::string bar = trimmed(23);
  // A bar with any other text adds nothing, so an unexpected bar shows up as a bare screen name in
  // the failed list.
  if (bar == "[continue? Y/n]") name += "+continue";
  if (bar == "[whack ENTER to continue!]") name += "+enter";
  if (bar == "Press Q to quit.") name += "+quit";
  return name;
}

// Runs the flow on a script and lists the screen that was up at every poll, then at the end.
std::vector<std::string> screensSeen(std::vector<KeyString> keys, bool* finishedByQ = nullptr) {
  console::TextScreen screen;
  ScriptedKeyboard keyboard(std::move(keys));
  std::vector<std::string> seen;
  // One entry per poll, not per screen: a key that the screen ignores makes the same name appear
  // twice in a row.
  keyboard.beforePoll = [&](std::size_t) { seen.push_back(screenName(screen)); };
  Prompts prompts(screen, keyboard);
  bool finished = true;
  try {
    run(prompts, kIssue);
  } catch (const console::SessionEnded&) {
    finished = false;
    seen.pop_back();  // the poll that found the script's end
  }
  // What stays up once the flow has returned or thrown.
  seen.push_back("end:" + screenName(screen));
  if (finishedByQ) *finishedByQ = finished;
  return seen;
}

using Screens = std::vector<std::string>;

TEST(Flow, OpeningScreensThenMenuThenClosingOnQ) {
  bool byQ = false;
  // Escape and the space each pass an opening screen, x and 7 leave the menu up, and Q ends the
  // flow: five keys, five polls, then the end entry.
  EXPECT_EQ(screensSeen(typed("\x1b x7Q"), &byQ),
            (Screens{"description+enter", "poem+enter", "menu+quit", "menu+quit", "menu+quit",
                     "end:closing"}));
  EXPECT_TRUE(byQ);
}

TEST(Flow, ArticlePagesForwardAndBackToAFreshMenu) {
  // The space on b1 is no answer, so b1 is listed twice. Then y and Enter turn the pages, and Z,
  // like any key, leaves the last page.
  EXPECT_EQ(screensSeen(typed("  2 y\rZq")),
            (Screens{"description+enter", "poem+enter", "menu+quit", "b1+continue", "b1+continue",
                     "b2+continue", "b3+enter", "menu+quit", "end:closing"}));
}

TEST(Flow, NoReturnsAtOnceAndTheArticleStartsOverFromPageOne) {
  // N on b2 goes to the menu without showing b3. The second 2 must open b1 again, not the page
  // that was left.
  EXPECT_EQ(screensSeen(typed("..2yN2\rnq")),
            (Screens{"description+enter", "poem+enter", "menu+quit", "b1+continue", "b2+continue",
                     "menu+quit", "b1+continue", "b2+continue", "menu+quit", "end:closing"}));
}

TEST(Flow, OnePageArticleGoesStraightToTheEnterBarWhereNIsJustAKey) {
  EXPECT_EQ(screensSeen(typed("..1nq")), (Screens{"description+enter", "poem+enter", "menu+quit",
                                                  "a1+enter", "menu+quit", "end:closing"}));
}

TEST(Flow, EndOfInputLeavesTheCurrentScreenUp) {
  // The fifth poll finds no key and throws. Its entry is dropped, so b2 appears only as the end
  // entry.
  EXPECT_EQ(screensSeen(typed("  2\r")), (Screens{"description+enter", "poem+enter", "menu+quit",
                                                  "b1+continue", "end:b2+continue"}));
}

TEST(Flow, ClosingScreenLeavesTheCursorBelowItsLastRow) {
  console::TextScreen screen;
  ScriptedKeyboard keyboard(typed("..q"));
  Prompts prompts(screen, keyboard);
  run(prompts, kIssue);
  // The closing page is one row long, so its line end leaves the cursor on row 2.
  EXPECT_EQ(screen.cursor(), (console::Cursor{2, 1}));
  EXPECT_EQ(testing::rowText(screen, 23), std::string(80, ' ')) << "the closing screen is cleared";
}

// The menu takes the keys of the issue's own articles and Q, nothing else: in an issue of two
// articles, 3 to 6 are keys like any other, not a way to quit.
TEST(Flow, KeysOfArticlesTheIssueLacksAreIgnored) {
  bool byQ = false;
  EXPECT_EQ(screensSeen(typed("..3456q"), &byQ),
            (Screens{"description+enter", "poem+enter", "menu+quit", "menu+quit", "menu+quit",
                     "menu+quit", "menu+quit", "end:closing"}));
  EXPECT_TRUE(byQ);
}

// One key beyond 6 and one letter, which a menu with a fixed range of digits would refuse.
constexpr auto kSevenAndLetter = contents(article({"7", "seven", "x"}, pages(kOneA)),
                                          article({"B", "letter", "y"}, pages(kOneA)));

TEST(Prompts, ReadMenuChoiceTakesTheKeysOfTheArticlesGiven) {
  const Listing<Article> articles = articlesOf(tablesOf<kSevenAndLetter>());
  struct Case {
    const char* keys;
    char choice;
    std::size_t consumed;
  };
  // In the first case 1, 2 and 6 belong to no article and are skipped, so 7 is the fourth key
  // taken. A small b must come back as the article's own key B. Q works although no article has
  // it.
  const Case cases[] = {{"1267", '7', 4}, {"6b", 'B', 2}, {"3B", 'B', 2}, {"9q", 'Q', 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    console::TextScreen screen;
    ScriptedKeyboard keys(typed(c.keys));
    Prompts prompts(screen, keys);
    EXPECT_EQ(prompts.readMenuChoice(articles, 3, "Press Q to quit."),
              KeyString::character(c.choice));
    EXPECT_EQ(keys.consumed(), c.consumed);
  }
}

}  // namespace
}  // namespace nightjar::reader
