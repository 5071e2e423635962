/*
 * Checks how rows and pages are drawn and how their text is stored. The fragment tests draw the
 * small building blocks on a cleared screen, or inspect them as constants, and compare text,
 * colours and cursor. The page tests send rows through the store and drawPage to settle wrapping
 * and which colour is in force. The store test compares every row read back with the row as
 * written, and checks that repeated text is kept once.
 */
#include "reader/page.h"

#include <gtest/gtest.h>

#include <string>

#include "reader/fragments.h"
#include "reader/page_store.h"
#include "reader/prompts.h"
#include "support/screen_snapshot.h"
#include "support/scripted_keyboard.h"

namespace nightjar::reader {
namespace {

// The one page of some contents, read back from their store.
template <const auto& Contents>
Page storedPage() {
  // The contents are passed by reference as a template argument, so they need static storage; that
  // is why the tests below declare theirs static constexpr.
  return pagesOf(tablesOf<Contents>())[0];
}

std::string colours(const console::TextScreen& s, int row, int from, int to) {
  std::string out;
  // The mask keeps the index inside the sixteen digits. Rows and columns count from 1, and both
  // ends are included.
  for (int c = from; c <= to; ++c) out += "0123456789abcdef"[s.at(row, c).fg & 15];
  return out;
}

TEST(Fragments, FadeInLeadFadesItsFirstThreeCharactersIn) {
  console::TextScreen s;
  s.clear();
  console::ScreenSpeech speech;
  drawFadeInLead(s, speech, "Press Q to quit.");
  EXPECT_EQ(testing::rowText(s, 1).substr(0, 16), "Press Q to quit.");
  // One hex digit per character: dark grey P, green r, light green e, then light grey for the
  // rest.
  EXPECT_EQ(colours(s, 1, 1, 16), "82a7777777777777");
  EXPECT_EQ(s.colour(), console::kLightGrey);
  EXPECT_EQ(s.cursor(), (console::Cursor{2, 1}));
}

TEST(Fragments, ParenNoteAfterTextStartsInTheNextColumn) {
  console::TextScreen s;
  s.clear();
  // 30 spaces and the 11 characters of the text fill columns 1 to 41, so the note must open in
  // column 42. The substr below counts from 0, hence its 41.
  s.write(std::string(30, ' ') + "NEVERMIND. ");
  drawParenNote(s, "nirvana");
  EXPECT_EQ(testing::rowText(s, 1).substr(41, 9), "(nirvana)");
  EXPECT_EQ(colours(s, 1, 42, 50), "2aaaaaaa2");
  EXPECT_EQ(s.colour(), console::kGreen);
  EXPECT_EQ(s.cursor(), (console::Cursor{2, 1}));
}

TEST(Fragments, HeaderFrameIsAsWideAsTheTitleRowNotTheAuthorRow) {
  constexpr auto& block = kHeaderBlock<"first `impressions`", "wombat">;
  // The title row is 27 characters long and the author row 15; the frame must take the 27.
  EXPECT_EQ(block[0].runs[0].text, " [%%%%%%%%%%%%%%%%%%%%%%%%]");
  EXPECT_EQ(block[1].runs[0].text, " author: wombat");
  EXPECT_EQ(block[2].runs[0].text, " title: first `impressions`");
  EXPECT_EQ(block[3].runs[0].text, block[0].runs[0].text);
}

TEST(Fragments, Cp437LiteralsBecomeOneBytePerGlyph) {
  // In UTF-8 these glyphs take two or three bytes each, while a screen cell holds one. Twelve
  // glyphs must therefore become twelve bytes.
  constexpr std::string_view box = "┌─┐│·∙■°├┤└┘"_cp437;
  EXPECT_EQ(box, "\xDA\xC4\xBF\xB3\xFA\xF9\xFE\xF8\xC3\xB4\xC0\xD9");
}

TEST(Page, TwentyTwoRowsWithFullRowsEndAtRow23WithoutScrolling) {
  // Exactly 80 characters, the full width. Such a row must take one screen row: if the wrap and
  // the line end both moved the cursor down, the two full rows would push "last" from row 22 to
  // row 24.
  static constexpr std::string_view kFull =
      "12345678901234567890123456789012345678901234567890123456789012345678901234567890";
  static constexpr auto kRows = rows(
      plainRow("top"), plainRow(kFull), kEmptyRow, kEmptyRow, kEmptyRow, kEmptyRow, kEmptyRow,
      kEmptyRow, kEmptyRow, kEmptyRow, kEmptyRow, kEmptyRow, kEmptyRow, kEmptyRow, kEmptyRow,
      kEmptyRow, kEmptyRow, kEmptyRow, kEmptyRow, kEmptyRow, plainRow(kFull), plainRow("last"));
  static constexpr auto kPage = pageOf(kRows);
  console::TextScreen s;
  drawPage(s, storedPage<kPage>(), console::kLightGrey);
  EXPECT_EQ(testing::rowText(s, 1).substr(0, 3), "top");
  EXPECT_EQ(testing::rowText(s, 22).substr(0, 4), "last");
  EXPECT_EQ(s.cursor(), (console::Cursor{23, 1}));
}

TEST(Page, StartColourIsSetAfterTheClearAndAnEmptyRowKeepsTheColourInForce) {
  static constexpr auto kRows = rows(kEmptyRow, plainRow("text"));
  static constexpr auto kPage = pageOf(kRows);
  console::TextScreen s;
  testing::ScriptedKeyboard keys({});
  Prompts prompts(s, keys);
  // Drawn only to leave bright white in force, so that the next page has a colour to inherit.
  prompts.drawEnterBar();
  drawPage(s, storedPage<kPage>());
  EXPECT_EQ(s.at(2, 1).fg, console::kBrightWhite) << "no start colour: the bar's colour stays";
  drawPage(s, storedPage<kPage>(), console::kLightGrey);
  EXPECT_EQ(s.at(2, 1).fg, console::kLightGrey);
  EXPECT_EQ(testing::rowText(s, 23), std::string(80, ' '))
      << "every page starts on a cleared screen";
}

// Two pages and an article, with texts repeated within a page, across pages and as a heading.
constexpr auto kRepeats = contents(
    pageOf(rows(plainRow("same"), decoration(plainRow("same"), "name"),
                makeRow({TextRun{console::kGreen, "same"}, TextRun{std::nullopt, "tail"}}))),
    article({"1", "same", "name"},
            pages(rows(spokenAs(plainRow("other"), "tail")), rows(kEmptyRow, plainRow("same")))));

// The store keeps each distinct text once, and gives back every row, article and page as written:
// colours, the colour in force, line ends and what a screen reader hears.
TEST(PageStore, KeepsEachTextOnceAndGivesEveryRowBackAsWritten) {
  // Texts appear in the order they are first met: same, name, tail, other, and the key 1. The
  // later uses of same, name and tail add nothing, which leaves 18 characters.
  EXPECT_EQ(std::string_view(kStoreOf<kRepeats>.chars.data(), kStoreOf<kRepeats>.chars.size()),
            std::string_view("samenametailother1"));
  const PageTables& tables = tablesOf<kRepeats>();
  const Listing<Page> all = pagesOf(tables);
  ASSERT_EQ(all.size(), 3u);
  // Runs on across the pages, because kRepeats.rows is one flat list while the store hands the
  // rows out page by page.
  std::size_t row = 0;
  for (const Page& page : all) {
    for (const Row& stored : page.rows) {
      SCOPED_TRACE("row " + std::to_string(row));
      const Row& written = kRepeats.rows[row++];
      // Must stop the test on a mismatch, since the loop below indexes both rows by the written
      // count.
      ASSERT_EQ(stored.count, written.count);
      for (std::size_t r = 0; r < written.count; ++r) {
        EXPECT_EQ(stored.runs[r].colour, written.runs[r].colour);
        EXPECT_EQ(stored.runs[r].text, written.runs[r].text);
        EXPECT_EQ(stored.runs[r].lineEnd, written.runs[r].lineEnd);
      }
      EXPECT_EQ(stored.speech, written.speech);
    }
  }
  // Without this, rows missing from the end of the store would go unnoticed.
  EXPECT_EQ(row, kRepeats.rows.size());
  const Listing<Article> articles = articlesOf(tables);
  ASSERT_EQ(articles.size(), 1u);
  EXPECT_EQ(articles[0].key, "1");
  // Compares addresses, not characters: the heading must point at the very text the first page
  // uses, not at an equal copy.
  EXPECT_EQ(articles[0].menuTitle.data(), all[0].rows[0].runs[0].text.data());
  EXPECT_EQ(articles[0].author, "name");
  ASSERT_EQ(articles[0].pages.size(), 2u);
  EXPECT_EQ(articles[0].pages[1].rows[1].runs[0].text, "same");
  EXPECT_EQ(articles[0].pages[0].rows.size(), 1u);
}

}  // namespace
}  // namespace nightjar::reader
