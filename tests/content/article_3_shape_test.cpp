/*
 * Checks the third article's pages against expected row shapes, then looks closer where a shape
 * says too little: the text in and beside the situation box, the strokes of the title art, and
 * rows that must be one stored text, not equal copies. The later tests reach rows by fixed index,
 * so a row added or dropped above them on a page shifts what they look at.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "content/shared_rows.h"
#include "issue/issue.h"
#include "reader/fragments.h"
#include "support/page_shape.h"

namespace nightjar::testing {
namespace {

using reader::operator""_cp437;

// Rows that start with spaces before their text, as written in the page tables.
constexpr std::string_view kTen = "          ";
constexpr std::string_view kFourteen = "              ";

// Functional rows, built byte by byte so a miscounted glyph in the content shows.
const std::string kBoxTop = "\xDA" + std::string(36, '\xC4') + "\xBF";
const std::string kBoxBottom = "\xC0" + std::string(36, '\xC4') + "\xD9";
// Seven wide, as the block test puts one space before it and two after: 1 + 7 + 2 fills the same
// 10 columns as a day label.
const std::string kRule(7, '\xC4');
// 40 pairs of two bytes, one byte a column, fill all 80 columns.
const std::string kSeparator = [] {
  std::string s;
  for (int i = 0; i < 40; ++i) s += "\xFA\xF9";
  return s;
}();

// The situation box: the checker only sees its width and its first glyph; the columns inside it
// are checked separately below.
std::vector<RowShape> situationBlock() {
  // Widths count the whole row, box included: the 80 of the second row is 38 of box, 10 of label
  // and 32 of text.
  return {exact(kBoxTop),     art(80, "│Situation:"_cp437), art(79, "│"_cp437), art(74, "│"_cp437),
          art(74, "│"_cp437), art(79, "│"_cp437),           art(79, "│"_cp437), art(59, "└"_cp437)};
}

// Pages 1 to 5 come to 22 rows each. A day cut by a page end goes on after the next page's empty
// first row: day 8 has its label row last on page 3 and its rule row second on page 4.
std::vector<PageShape> articleShape() {
  std::vector<RowShape> page1 = {exact(" ", true),
                                 exact(" [%%%%%%%%%%%%%%%%%%%%%]"),
                                 exact(" author: steelmagnet"),
                                 exact(" title: chaos in america"),
                                 exact(" [%%%%%%%%%%%%%%%%%%%%%]"),
                                 empty(),
                                 art(68, kTen),
                                 art(68, kTen),
                                 art(68, kTen),
                                 indented(kFourteen, 66),
                                 empty()};
  for (const RowShape& r : situationBlock()) page1.push_back(r);
  for (const RowShape& r : {dayLabel(5, 77), dayRule(80), dayMore(56)}) page1.push_back(r);

  // Five rows come before the box here and eleven on page 1; the block test's indexes 5 and 11
  // rest on that.
  std::vector<RowShape> page3 = {empty(), dayMore(66), empty(), column1(79), exact(kSeparator)};
  for (const RowShape& r : situationBlock()) page3.push_back(r);
  for (const RowShape& r : {dayLabel(3, 74), dayRule(76), dayMore(49), dayLabel(6, 75), dayRule(79),
                            dayMore(42), dayLabel(7, 75), dayRule(23), dayLabel(8, 79)}) {
    page3.push_back(r);
  }

  return {
      {page1},
      {{empty(),                                                  //
        dayLabel(6, 79),  dayRule(77), dayMore(26),               //
        dayLabel(8, 77),  dayRule(67),                            //
        dayLabel(10, 76), dayRule(58),                            //
        dayLabel(11, 79), dayRule(58),                            //
        dayLabel(12, 80), dayRule(65),                            //
        dayLabel(13, 79), dayRule(73), dayMore(31),               //
        dayLabel(14, 79), dayRule(77), dayMore(23),               //
        dayLabel(15, 79), dayRule(16),                            //
        dayLabel(17, 78), dayRule(73)}},                          //
      {page3},                                                    //
      {{empty(),          dayRule(79),                            //
        dayLabel(10, 79), dayRule(75), dayMore(42),               //
        dayLabel(11, 77), dayRule(80), dayMore(75), dayMore(71),  //
        dayLabel(12, 77), dayRule(78), dayMore(40),               //
        dayLabel(14, 78), dayRule(78), dayMore(51),               //
        dayLabel(15, 78), dayRule(79), dayMore(80), dayMore(24),  //
        dayLabel(16, 76), dayRule(80), dayMore(79)}},             //
      {{empty(),          dayMore(75),                            //
        dayLabel(17, 80), dayRule(75), dayMore(77), dayMore(69),  //
        dayLabel(18, 74), dayRule(80),                            //
        dayLabel(20, 75), dayRule(76), dayMore(68),               //
        dayLabel(21, 77), dayRule(79), dayMore(75), dayMore(25),  //
        empty(),          column1(75), column1(69), empty(),      //
        column1(76),      column1(79), column1(76)}},             //
      {{empty(), column1(78), column1(77), column1(20), empty(),  //
        exact("s·t·e·e·l·m·a·g·n·e·t"_cp437), exact("  zAP!·NiGHTJaR·96"_cp437), empty(),
        note("this article was re-formatted to fit your screen.")}},
  };
}

// Reads run 0 unchecked, so the row must have one. The view keeps the stored text's address, by
// which a shared row is told from an equal copy.
std::string_view onlyRun(const reader::Row& row) {
  return row.runs[0].text;
}

TEST(ArticleShape, Article3) {
  const reader::Article article = issue::theIssue().articles[2];
  const std::vector<PageShape> shape = articleShape();
  // The last argument holds the bytes above ASCII that these shapes use: four corners, two box
  // lines and the two separator dots.
  expectArticleShape(article, shape, "\xDA\xBF\xC0\xD9\xC4\xB3\xFA\xF9");
}

// Both timelines open with the same eight rows, stored once, and the box inside them is a closed
// single-line frame with the first two days beside it.
TEST(ArticleShape, Article3SituationBlock) {
  const auto& pages = issue::theIssue().articles[2].pages;
  ASSERT_EQ(pages.size(), 6u);
  // 11 rows above the box plus its 8 make 19; on page 3 it is 5 + 8 = 13. These checks are fatal
  // because the loop indexes the rows unchecked.
  ASSERT_GE(pages[0].rows.size(), 19u);
  ASSERT_GE(pages[2].rows.size(), 13u);
  const std::string_view edge = "\xB3";
  // Text beside the box: the label or rule from column 40, or 10 spaces, then text from column 49.
  const std::string ten(kTen);
  // The first entry is not read: the loop is done with the top row before it gets to the text
  // beside the box.
  const std::vector<std::string> beside = {"",  " DAY 01:  ", " " + kRule + "  ", ten,
                                           ten, " DAY 02:  ", " " + kRule + "  ", ten};
  for (std::size_t i = 0; i < 8; ++i) {
    SCOPED_TRACE("block row " + std::to_string(i + 1));
    const std::string_view first = onlyRun(pages[0].rows[11 + i]);
    const std::string_view again = onlyRun(pages[2].rows[5 + i]);
    EXPECT_EQ(first.data(), again.data()) << "page 3 should show the stored page 1 rows";
    EXPECT_EQ(first, again);
    if (i == 0) {
      EXPECT_EQ(first, kBoxTop);
      continue;
    }
    // The bottom edge has text beside it too, so only its first 38 bytes are compared.
    if (i == 7) {
      ASSERT_GE(first.size(), kBoxBottom.size());
      EXPECT_EQ(first.substr(0, kBoxBottom.size()), kBoxBottom);
    } else {
      ASSERT_GE(first.size(), 38u);
      EXPECT_EQ(first.substr(0, 1), edge);
      EXPECT_EQ(first.substr(37, 1), edge);
      // Columns 2 to 37, between the two edges; a line glyph in here would break the frame.
      const std::string_view inside = first.substr(1, 36);
      EXPECT_EQ(inside.find_first_of("\xB3\xC4"), std::string_view::npos) << inside;
      EXPECT_NE(inside.front(), ' ') << "premise rows are aligned left: " << inside;
    }
    // Starts at column 39, so side[10] is column 49; the size check keeps that index in range.
    const std::string_view side = first.substr(38);
    ASSERT_GE(side.size(), 11u) << first;
    EXPECT_EQ(side.substr(0, 10), beside[i]);
    EXPECT_NE(side[10], ' ') << "text beside the box starts at column 49";
  }
}

// The title art is drawn with a small set of strokes only.
TEST(ArticleShape, Article3TitleArt) {
  const auto& rows = issue::theIssue().articles[2].pages[0].rows;
  ASSERT_GE(rows.size(), 9u);
  for (std::size_t r = 6; r < 9; ++r) {
    SCOPED_TRACE("page 1, row " + std::to_string(r + 1));
    // Without the indent 58 of the 68 columns are left. The hyphen in the set below is a plain
    // character, since find_first_not_of knows no ranges.
    const std::string_view art = onlyRun(rows[r]).substr(kTen.size());
    EXPECT_EQ(art.find_first_not_of("[]~_|\\=- "), std::string_view::npos) << art;
  }
}

TEST(ArticleShape, Article3SharesTheSingleSpaceRow) {
  const reader::Row first = issue::theIssue().articles[2].pages[0].rows[0];
  EXPECT_EQ(first.runs[0].text, content::kSingleSpaceRow.runs[0].text);
  // Page 3, row 17 of the sixth article. Its address must match, while the shared constant above
  // is compared by text alone.
  const reader::Row wombatsSpace = issue::theIssue().articles[5].pages[2].rows[16];
  EXPECT_EQ(first.runs[0].text.data(), wombatsSpace.runs[0].text.data());
}

}  // namespace
}  // namespace nightjar::testing
