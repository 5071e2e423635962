#include "web/spoken_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/read_through.h"
#include "support/screen_snapshot.h"

namespace nightjar::web {
namespace {

using console::RowSpeech;
using Kind = console::RowSpeech::Kind;

TEST(SpokenText, RowsAreHeardAsShownAsTheirWordsOrNamedOnceForABlock) {
  struct Line {
    const char* text;
    RowSpeech speech;
  };
  const std::vector<Line> rows = {
      {"   a heading  ", {}},
      {"", {}},  // a blank row says nothing and parts nothing
      {"/\\/\\/\\", {Kind::Decoration, "logo"}},
      {"\\/\\/\\/", {Kind::Decoration, "logo"}},  // the same block: named once
      {"------", {Kind::Decoration, ""}},         // a rule: nothing
      {"* teaser *", {Kind::Words, "teaser"}},
      {"/\\/\\/\\", {Kind::Decoration, "logo"}},  // a block of its own: named again
  };
  console::TextScreen screen;
  console::ScreenSpeech speech;
  screen.clear();
  for (const Line& row : rows) {
    speech.set(screen.cursor().row, row.speech);
    screen.writeLine(row.text);
  }
  EXPECT_EQ(spokenText(screen, speech), "a heading\nlogo\nteaser\nlogo");
  speech.clear();  // and a cleared speech says each row as shown
  EXPECT_EQ(spokenText(screen, speech),
            "a heading\n/\\/\\/\\\n\\/\\/\\/\n------\n* teaser *\n/\\/\\/\\");
}

// Rows that are only decoration, from every screen that has them: none is ever read out.
TEST(SpokenText, NoDecorativeRowOfTheIssueIsRead) {
  const std::vector<std::string> decoration = {
      "_   _   _       _           ____",  // the logo, description screen
      "|_| \\_| |_|  \\___/   \\__,_| |_| \\_\\",
      ":::::::::::::::::::::::::::::::::",  // the texture under it
      ".:....:....:....:....:....:....:.",
      "* * * * * * * * * * * * * * * * * * *",  // the teaser box's edge
      "..:...°...:...:...°...:...:...°",        // the menu's dots
      "___   __     __     _______",            // the menu's logo
      "|__|  \\__|cl!|__|",
      "o%#&S$::[",                               // the menu entries' trim
      "[%%%%%%%%%%%%%%%%%]",                     // an article header's frame
      "[~~ | | [~] [~] [~~",                     // article 3's title in block letters
      "┌────────────────────────────────────┐",  // its box
      "·∙·∙·∙·∙·∙·∙",                            // its dotted row
      "w■o■m■b■a■t",                             // article 6's signature
      "---",                                     // the closing screen's rules
  };
  for (const testing::Step& step : testing::tour()) {
    const std::string spoken = spokenText(step.screen, step.speech);
    for (const std::string& row : decoration) {
      EXPECT_EQ(spoken.find(row), std::string::npos)
          << "\"" << row << "\" is read out after " << ::testing::PrintToString(step.key) << ":\n"
          << spoken;
    }
  }
}

// What is heard for every screen of the issue, in tests/golden/spoken.txt: each new screen of a
// read-through once, after the keys that lead to it, as the page's live region says it.
TEST(SpokenText, EveryScreenIsHeardAsTheGoldenFileSays) {
  std::string actual;
  std::vector<std::string> heard;
  std::string keys;
  for (const testing::Step& step : testing::tour()) {
    keys += step.key;
    const std::string spoken = spokenText(step.screen, step.speech);
    bool again = false;
    for (const std::string& h : heard) again = again || h == spoken;
    if (again) continue;
    heard.push_back(spoken);
    actual += "== after " + ::testing::PrintToString(keys) + "\n" + spoken + "\n";
  }
  const std::optional<std::string> expected =
      testing::goldenTextOrUpdate(std::string(NIGHTJAR_GOLDEN_DIR) + "/spoken.txt", actual);
  if (expected) {
    EXPECT_EQ(*expected, actual);
  }
}

}  // namespace
}  // namespace nightjar::web
