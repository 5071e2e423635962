/*
 * Checks the real issue's fixed screens: description, poem, menu and closing. Two kinds of check
 * meet here. Some read the stored pages for widths, indentation, glyphs and shared texts; others
 * draw a screen with the bars and earlier screens that come before it and read back the cells,
 * cursor and colour. Small draw helpers build each screen in a fresh Drawn, so no test depends on
 * another. One test also runs the flow on an issue cut down to five articles.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "console/text_screen.h"
#include "issue/issue.h"
#include "issue/menu.h"
#include "reader/flow.h"
#include "reader/fragments.h"
#include "reader/page_store.h"
#include "reader/prompts.h"
#include "screens/closing_screen.h"
#include "screens/menu_screen.h"
#include "screens/opening_screens.h"
#include "support/screen_snapshot.h"
#include "support/scripted_keyboard.h"

namespace nightjar::screens {
namespace {

using console::TextScreen;
using reader::Page;
using reader::Row;

// Joins the runs only: colours are dropped and no line end is added, so the size of the result is
// the row's width.
std::string textOf(const Row& row) {
  std::string out;
  for (const reader::TextRun& run : row.view()) out += run.text;
  return out;
}

int leadingSpaces(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  // A row of nothing but spaces counts as indentation throughout, and an empty row gives 0, which
  // is what the layout tables below expect of it.
  return static_cast<int>(first == std::string_view::npos ? text.size() : first);
}

// Every non-blank cell of a row from `from` to `to` (inclusive) in one colour.
void expectColour(const TextScreen& screen, int row, int from, int to, int colour) {
  for (int c = from; c <= to; ++c) {
    // A blank shows no foreground, so its colour is left out. A range that is wholly blank
    // therefore passes.
    if (screen.at(row, c).ch == ' ') continue;
    EXPECT_EQ(screen.at(row, c).fg, colour) << "row " << row << " column " << c;
  }
}

bool onlyGlyphs(std::string_view text, std::string_view allowed) {
  // An empty text passes as well.
  return text.find_first_not_of(allowed) == std::string_view::npos;
}

// The screens as the program leaves them: each opening screen under its enter bar (the poem
// drawn after the description's bar, as the flow does), the menu with its quit line, and the
// closing screen drawn over the menu.
struct Drawn {
  // The order of the members matters: prompts holds on to the screen and the keyboard, so both
  // must be built before it. The keyboard's script is empty, so these helpers may draw but must
  // not wait for a key.
  TextScreen screen;
  testing::ScriptedKeyboard keyboard{{}};
  reader::Prompts prompts{screen, keyboard};
};

void drawDescription(Drawn& d) {
  reader::drawPage(d.screen, issue::theIssue().description);
  d.prompts.drawEnterBar();
}
void drawPoem(Drawn& d) {
  // The enter bar leaves bright white in force and drawPage gets no start colour below. The poem
  // comes out light grey only if its own rows set that colour.
  drawDescription(d);
  reader::drawPage(d.screen, issue::theIssue().poem);
  d.prompts.drawEnterBar();
}
void drawMenu(Drawn& d) {
  // Goes through the flow's own menu drawing, not drawPage, so that the quit line on row 23 is
  // there too.
  reader::drawMenu(d.screen, issue::theIssue());
}
void drawClosing(Drawn& d) {
  // The menu fills the screen first, so anything the closing page failed to clear would still
  // show.
  drawMenu(d);
  reader::drawPage(d.screen, issue::theIssue().closing);
}

TEST(FixedScreens, MatchGoldenSnapshots) {
  // Pairs a golden file with the function that draws its screen.
  const std::vector<std::pair<std::string_view, std::function<void(Drawn&)>>> cases = {
      {"description.txt", drawDescription},
      {"poem.txt", drawPoem},
      {"menu.txt", drawMenu},
      {"closing.txt", drawClosing},
  };
  for (const auto& [golden, draw] : cases) {
    SCOPED_TRACE(golden);
    // A new screen for each case, so nothing drawn by the case before can reach the snapshot.
    Drawn d;
    draw(d);
    testing::expectMatchesGolden(d.screen, golden);
  }
}

// Width and leading spaces of every row; kAny leaves the indentation free (art, headings).
constexpr int kAny = -1;
// Widths are counted in bytes, which equals columns because the stored text has one byte per
// glyph.
struct RowLayout {
  int width;
  // 0 demands that the text start in the first column. kAny is -1, a value leadingSpaces cannot
  // return.
  int lead;
};

TEST(FixedScreens, RowWidthsAndIndentation) {
  // One entry per row from the top. {28, 11} is a row of 28 characters of which the first 11 are
  // spaces; {0, 0} is an empty row.
  const std::vector<RowLayout> description = {
      {0, 0},  {27, 0}, {35, kAny}, {37, kAny}, {37, kAny}, {37, kAny}, {37, kAny},
      {36, 3}, {36, 3}, {36, 3},    {28, 11},   {38, 1},    {38, 1},    {38, 1},
      {38, 1}, {38, 1}, {38, 1},    {38, 1},    {38, 1},    {0, 0}};
  const std::vector<RowLayout> poem = {{0, 0},  {19, 0}, {0, 0},  {9, 1},  {0, 0}, {24, 1},
                                       {39, 1}, {30, 1}, {22, 1}, {9, 1},  {4, 1}, {41, 1},
                                       {21, 1}, {34, 1}, {16, 1}, {16, 1}, {10, 1}};
  // The widest rows have 79 characters, one short of the full line.
  const std::vector<RowLayout> menu = {{76, kAny}, {76, kAny}, {76, kAny}, {76, kAny}, {75, kAny},
                                       {76, kAny}, {77, kAny}, {76, kAny}, {0, 0},     {77, 3},
                                       {77, 3},    {77, 3},    {77, 3},    {77, 3},    {77, 3},
                                       {0, 0},     {79, kAny}, {76, 3},    {79, 1},    {77, 2},
                                       {75, 5},    {50, 30}};
  const std::vector<RowLayout> closing = {{40, 0},  {3, 0}, {75, 1}, {74, 1},
                                          {22, 10}, {3, 0}, {39, 0}};
  const std::vector<std::tuple<std::string_view, Page, std::vector<RowLayout>>> screens = {
      {"description", issue::theIssue().description, description},
      {"poem", issue::theIssue().poem, poem},
      {"menu", issue::theIssue().menu, menu},
      {"closing", issue::theIssue().closing, closing},
  };
  for (const auto& [name, page, layout] : screens) {
    SCOPED_TRACE(name);
    // Must stop here on a mismatch, because the loop uses one index for both lists.
    ASSERT_EQ(page.rows.size(), layout.size());
    for (std::size_t r = 0; r < layout.size(); ++r) {
      SCOPED_TRACE("row " + std::to_string(r + 1));
      const std::string text = textOf(page.rows[r]);
      EXPECT_EQ(static_cast<int>(text.size()), layout[r].width) << text;
      if (layout[r].lead != kAny) {
        EXPECT_EQ(leadingSpaces(text), layout[r].lead) << text;
      }
      // back() may not be called on an empty string. The check itself finds trailing spaces, which
      // nobody would see on the screen.
      if (!text.empty()) {
        EXPECT_NE(text.back(), ' ') << text;
      }
    }
  }
}

TEST(MenuScreen, EntriesAreTheDocumentedRowsForEachArticle) {
  // Title, dots and author fill 36 columns together, so the right-hand key stays in line: 18 + 7 +
  // 11 for the first entry, 19 + 11 + 6 for the last. With the frame and the two keys each entry
  // comes to 77 characters.
  const std::array<std::string_view, 6> drawn = {
      "   . ..,o%#&S$::[ 1 - intro. to nightjar.......copperlynxE - 1 ]::$S&#%o,.. .",
      "   . ..,o%#&S$::[ 2 - intahvyoo with cl........copperlynxE - 2 ]::$S&#%o,.. .",
      "   . ..,o%#&S$::[ 3 - chaos in america.........steelmagnet - 3 ]::$S&#%o,.. .",
      "   . ..,o%#&S$::[ 4 - zAP! produkshunz..............Quasar - 4 ]::$S&#%o,.. .",
      "   . ..,o%#&S$::[ 5 - blarney!.................copperlynxE - 5 ]::$S&#%o,.. .",
      "   . ..,o%#&S$::[ 6 - first `impressions`...........wombat - 6 ]::$S&#%o,.. .",
  };
  Drawn d;
  drawMenu(d);
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    SCOPED_TRACE("entry " + std::to_string(i + 1));
    // Eight banner rows and an empty one come first, so the entries begin on row 10.
    const int row = 10 + static_cast<int>(i);
    // Three blanks fill the 77 characters up to the full 80 columns.
    EXPECT_EQ(testing::rowText(d.screen, row), std::string(drawn[i]) + "   ");
    expectColour(d.screen, row, 1, console::kColumns, console::kLightGrey);
  }
}

// The menu's entries and keys come from the issue's articles: an issue of the first five lists
// five entries, the same rows as the full issue's, and its menu ignores 6 where Q still quits.
constexpr std::array<reader::ArticleHeading, 5> kFiveArticles = {
    issue::kArticleHeadings[0], issue::kArticleHeadings[1], issue::kArticleHeadings[2],
    issue::kArticleHeadings[3], issue::kArticleHeadings[4]};
constexpr auto kFiveEntries = reader::pageOf(issue::kMenuEntryRows<kFiveArticles>);

TEST(MenuScreen, AnIssueOfFiveArticlesHasFiveEntriesAndNoSix) {
  const auto& entries = issue::kMenuEntryRows<kFiveArticles>;
  ASSERT_EQ(entries.size(), 5u);
  const Page& full = issue::theIssue().menu;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // This page holds nothing but the entries, so its row 0 corresponds to row 9 of the full menu,
    // which follows the banner.
    EXPECT_EQ(textOf(entries[i]), textOf(full.rows[9 + i])) << "entry " << i + 1;
  }
  const reader::Issue& issue = issue::theIssue();
  const reader::Page fiveEntries = reader::pagesOf(reader::tablesOf<kFiveEntries>())[0];
  const reader::Issue five{issue.description,      issue.poem, fiveEntries,
                           issue::kFirstEntryRow,  kQuitLine,  issue.closing,
                           issue.articles.first(5)};
  TextScreen screen;
  // Two Enters pass the opening screens; 6 and q are then typed at the menu.
  testing::ScriptedKeyboard keyboard(testing::typed("\r\r6q"));
  std::vector<std::string> firstRows;
  // Row 1 is enough to tell the screens apart here, since this menu has its first entry there.
  keyboard.beforePoll = [&](std::size_t) { firstRows.push_back(testing::rowText(screen, 1)); };
  reader::Prompts prompts(screen, keyboard);
  reader::run(prompts, five);
  // One record per poll. Index 2 is the menu waiting for its first key, and index 3 is what shows
  // after 6 was read. ASSERT keeps both indexes in range.
  ASSERT_EQ(firstRows.size(), 4u);
  EXPECT_EQ(firstRows[2], textOf(entries[0]) + "   ") << "the menu is up for 6";
  EXPECT_EQ(firstRows[3], firstRows[2]) << "and still up after it: 6 is no key of this issue";
  EXPECT_EQ(keyboard.consumed(), 4u) << "Q, not 6, ended the issue";
  // The expected first row is taken from a closing page drawn on its own, so the text need not be
  // repeated here.
  Drawn closing;
  reader::drawPage(closing.screen, issue::theIssue().closing);
  EXPECT_EQ(testing::rowText(screen, 1), testing::rowText(closing.screen, 1));
}

TEST(MenuScreen, BannerBandsTagAndFooter) {
  const Page& menu = issue::theIssue().menu;
  // The double row of dots is one text shown twice.
  EXPECT_EQ(menu.rows[0].runs[0].text.data(), menu.rows[1].runs[0].text.data());
  // \xF8 is the degree sign in code page 437. The space after it ends the hex escape and is itself
  // an allowed glyph.
  const std::string outline = ".:|_()`',-/\\<>\xF8 ";
  for (std::size_t r = 0; r < 8; ++r) {
    std::string text = textOf(menu.rows[r]);
    // Row 8 carries the tag in columns 11 to 13. It is blanked with as many spaces, so the rest of
    // the row can be held to the outline glyphs.
    if (r == 7) text.replace(10, 3, "   ");
    EXPECT_TRUE(onlyGlyphs(text, outline)) << "banner row " << r + 1 << ": " << text;
  }

  Drawn d;
  drawMenu(d);
  // The colours change every two rows down the banner. Row 8 is left out because the tag breaks
  // its colour; it is checked in three parts below.
  const struct {
    int row;
    int colour;
  } bands[] = {{1, 8}, {2, 8}, {3, 1}, {4, 1}, {5, 9}, {6, 9}, {7, 15}};
  for (const auto& band : bands) {
    SCOPED_TRACE("banner row " + std::to_string(band.row));
    expectColour(d.screen, band.row, 1, console::kColumns, band.colour);
  }
  // substr counts from 0, so 10 is column 11, the first of the three that expectColour checks
  // below.
  EXPECT_EQ(testing::rowText(d.screen, 8).substr(10, 3), "cl!");
  expectColour(d.screen, 8, 1, 10, console::kBrightWhite);
  expectColour(d.screen, 8, 11, 13, console::kDarkGrey);
  expectColour(d.screen, 8, 14, console::kColumns, console::kBrightWhite);

  // Footer: the source line, then the note from column 42.
  EXPECT_EQ(testing::rowText(d.screen, 22).substr(0, 50),
            std::string(30, ' ') + "NEVERMIND. (nirvana)");
  expectColour(d.screen, 22, 1, 41, console::kLightGrey);
  // The parentheses are green and the word between them light green, so the two end cells are
  // checked apart from columns 43 to 49.
  EXPECT_EQ(d.screen.at(22, 42).fg, console::kGreen);
  expectColour(d.screen, 22, 43, 49, console::kLightGreen);
  EXPECT_EQ(d.screen.at(22, 50).fg, console::kGreen);
  EXPECT_EQ(testing::rowText(d.screen, 23).substr(0, 16), kQuitLine);
  // The quit line stands on row 23 and ends its line.
  EXPECT_EQ(d.screen.cursor(), (console::Cursor{24, 1}));
  EXPECT_EQ(d.screen.colour(), console::kLightGrey);
}

TEST(OpeningScreens, DescriptionLogoTextureAndTeaserBox) {
  const Page& page = issue::theIssue().description;
  // The program's very first output is a bare line end that sets no colour.
  ASSERT_EQ(page.rows[0].count, 1U);
  EXPECT_FALSE(page.rows[0].runs[0].colour.has_value());
  for (std::size_t r = 2; r < 7; ++r) {
    EXPECT_TRUE(onlyGlyphs(textOf(page.rows[r]), "_|/\\`',. ")) << "logo row " << r + 1;
  }
  for (std::size_t r = 7; r < 10; ++r) {
    // Spaces are not in the allowed set, so the three-column indentation is cut off first.
    EXPECT_TRUE(onlyGlyphs(textOf(page.rows[r]).substr(3), ":.")) << "texture row " << r + 1;
  }
  // The box edge above and below the teasers is one stored text.
  EXPECT_EQ(page.rows[11].runs[0].text.data(), page.rows[18].runs[0].text.data());
  EXPECT_EQ(textOf(page.rows[11]), " * * * * * * * * * * * * * * * * * * *");

  // Row numbers count from 1 as on the screen; the lookup below subtracts 1.
  const std::array<std::pair<std::size_t, std::string_view>, 4> quoted = {{
      {13, " *     nightjar issue numero uno     *"},
      {14, " *    interview with copperlynxE!    *"},
      {16, " *   tips on hacking the pentagon!   *"},
      {18, " *         and so much MORE!         *"},
  }};
  for (const auto& [row, text] : quoted) EXPECT_EQ(textOf(page.rows[row - 1]), text);
  for (std::size_t row = 13; row <= 18; ++row) {
    SCOPED_TRACE("teaser row " + std::to_string(row));
    const std::string text = textOf(page.rows[row - 1]);
    ASSERT_EQ(text.size(), 38U);
    EXPECT_EQ(text.substr(0, 2), " *");
    EXPECT_EQ(text.back(), '*');
    // The 35 columns between the two stars: 38 less the leading space and the stars themselves.
    const std::string field = text.substr(2, 35);
    const int left = leadingSpaces(field);
    // Blanks after the last character. In an all-blank field npos wraps round to 35, the same as
    // left.
    const int right = static_cast<int>(field.size() - 1 - field.find_last_not_of(' '));
    EXPECT_GE(left, 1);
    // Text is centred, with an odd blank going to the right: 25 characters leave 5 and 5, while 26
    // would leave 4 and 5.
    EXPECT_TRUE(right == left || right == left + 1) << text;
  }
}

TEST(OpeningScreens, LightGreyApartFromTheLeads) {
  const struct {
    std::string_view name;
    void (*draw)(Drawn&);
    // The number of rows in the page; everything between it and the bar must be blank.
    int lastRow;
    std::string_view lead;
  } screens[] = {{"description", drawDescription, 20, "FiLE_iD.DiZ By: copperlynxE"},
                 {"poem", drawPoem, 17, "Poem by Steelmagnet"}};
  for (const auto& s : screens) {
    SCOPED_TRACE(s.name);
    Drawn d;
    s.draw(d);
    EXPECT_EQ(testing::rowText(d.screen, 1), std::string(80, ' '));
    EXPECT_EQ(testing::rowText(d.screen, 2).substr(0, s.lead.size()), s.lead);
    EXPECT_EQ(d.screen.at(2, 1).fg, console::kDarkGrey);
    EXPECT_EQ(d.screen.at(2, 2).fg, console::kGreen);
    EXPECT_EQ(d.screen.at(2, 3).fg, console::kLightGreen);
    expectColour(d.screen, 2, 4, console::kColumns, console::kLightGrey);
    // Stops at row 22, because row 23 holds the enter bar with colours of its own. For the poem,
    // rows 18 to 22 also show that the description underneath was cleared.
    for (int row = 3; row <= 22; ++row) {
      expectColour(d.screen, row, 1, console::kColumns, console::kLightGrey);
      if (row > s.lastRow) {
        EXPECT_EQ(testing::rowText(d.screen, row), std::string(80, ' '));
      }
    }
  }
}

TEST(ClosingScreen, ColourOrderRulesAndCursor) {
  const Page& page = issue::theIssue().closing;
  std::vector<int> colours;
  for (const Row& row : page.rows) {
    for (const reader::TextRun& run : row.view()) {
      // A run without a colour keeps the one in force, so only real colour settings are listed.
      if (run.colour) colours.push_back(*run.colour);
    }
  }
  // The fade 8, 2, 10, 7 stands at both ends of the list, for the first row and the last.
  EXPECT_EQ(colours, (std::vector<int>{8, 2, 10, 7, 8, 7, 8, 8, 2, 10, 7}));
  // The short rules in rows 2 and 6 are one stored text.
  EXPECT_EQ(page.rows[1].runs[0].text.data(), page.rows[5].runs[0].text.data());
  // The quotation opens with a backtick in row 3 and closes with one at the end of row 4.
  EXPECT_EQ(textOf(page.rows[2]).substr(0, 2), " `");
  EXPECT_EQ(textOf(page.rows[3]).back(), '`');
  EXPECT_EQ(textOf(page.rows[4]), "          -copperlynxE");

  Drawn d;
  drawClosing(d);
  // Seven rows from the top, each ending its line, leave the cursor on row 8.
  EXPECT_EQ(d.screen.cursor(), (console::Cursor{8, 1}));
  EXPECT_EQ(d.screen.colour(), console::kLightGrey);
  // The menu had filled rows 8 to 23, so blanks here prove that it was cleared away.
  for (int row = 8; row <= 25; ++row) {
    EXPECT_EQ(testing::rowText(d.screen, row), std::string(80, ' ')) << "row " << row;
  }
}

}  // namespace
}  // namespace nightjar::screens
