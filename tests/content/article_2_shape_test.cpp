#include <gtest/gtest.h>

#include <vector>

#include "content/shared_rows.h"
#include "issue/issue.h"
#include "reader/fragments.h"
#include "support/page_shape.h"

namespace nightjar::testing {
namespace {

// The self-interview: a header, a short lead-in paragraph, then " cl> " turns with "   + "
// continuation rows, and a farewell paragraph above the editor's signature and the note.
TEST(ArticleShape, Article2) {
  const reader::Article article = issue::theIssue().articles[1];

  const std::vector<PageShape> pages = {
      {{empty(),
        exact(" [%%%%%%%%%%%%%%%%%%%%%%]"),
        exact(" author: copperlynxE"),
        exact(" title: interview with cl"),
        exact(" [%%%%%%%%%%%%%%%%%%%%%%]"),
        empty(),
        para8(74),
        more(72),
        empty(),
        turn(22),
        empty(),
        turn(31),
        empty(),
        turn(35),
        empty(),
        turn(66),
        empty(),
        turn(60),
        empty(),
        turn(53),
        empty(),
        turn(69)}},
      {{empty(),      turn(69),     turnMore(67), turnMore(53), turn(71),     turnMore(71),
        turnMore(72), turnMore(70), turnMore(72), turnMore(73), turnMore(73), turnMore(72),
        turnMore(71), turnMore(44), empty(),      turn(74),     turn(61),     empty(),
        turn(74),     turnMore(73), turnMore(74), turnMore(47)}},
      {{empty(),      turn(73),     turnMore(41), empty(),      turn(17),     empty(),
        turn(52),     empty(),      turn(74),     turnMore(76), turnMore(71), turnMore(23),
        empty(),      turn(72),     turnMore(68), turnMore(54), empty(),      turn(72),
        turnMore(69), turnMore(71), turnMore(66), turnMore(55)}},
      {{empty(), turn(72), turnMore(24), empty(), turn(14), empty(), para8(71), more(72), more(72),
        empty(), exact("                        -NiGHTJaR Editor in Chief,"),
        exact("                         copperlynxE"), empty(),
        note("artificial IRC interview by mockCHAT(tm)")}},
  };
  expectArticleShape(article, pages);
}

// The author row is the one stored text that every article by the editor shows, and both frame
// rows of the header are one text: a hand-typed header would draw the same but store copies.
TEST(ArticleShape, Article2SharesHeaderRows) {
  const auto& pages = issue::theIssue().articles[1].pages;
  ASSERT_FALSE(pages.empty());
  ASSERT_GE(pages[0].rows.size(), 5U);
  const auto& blarney = issue::theIssue().articles[4].pages[0].rows;
  EXPECT_EQ(pages[0].rows[2].runs[0].text.data(), blarney[2].runs[0].text.data());
  EXPECT_EQ(pages[0].rows[1].runs[0].text.data(), pages[0].rows[4].runs[0].text.data());
}

}  // namespace
}  // namespace nightjar::testing
