#include <gtest/gtest.h>

#include <vector>

#include "issue/issue.h"
#include "reader/fragments.h"
#include "support/page_shape.h"

namespace nightjar::testing {
namespace {

constexpr std::string_view kFrame = " [%%%%%%%%%%%%%%%%%%%%%%%]";
constexpr std::string_view kSignature1 = "                        -NiGHTJaR Editor in Chief,";
constexpr std::string_view kSignature2 = "                         copperlynxE";

// Every page ends where a paragraph ends, and page 2 stops after the signature: its rows 13-22
// stay blank above the enter bar.
TEST(ArticleShape, Article1) {
  const reader::Article article = issue::theIssue().articles[0];

  const std::vector<PageShape> pages = {
      {{
          empty(),
          exact(kFrame),
          exact(" author: copperlynxE"),
          exact(" title: intro. to nightjar"),
          exact(kFrame),
          empty(),
          para8(74),
          more(72),
          more(75),
          more(21),
          empty(),
          para8(75),
          more(76),
          more(78),
          more(77),
          more(52),
          empty(),
          para8(78),
          more(75),
          more(79),
          more(78),
          more(31),
      }},
      {{
          empty(),
          para8(78),
          more(78),
          more(74),
          more(76),
          more(68),
          empty(),
          para8(79),
          more(49),
          empty(),
          exact(kSignature1),
          exact(kSignature2),
      }},
  };
  expectArticleShape(article, pages);
}

// The header's two frame rows are one stored text, and the author row is the one every
// article of the editor shows.
TEST(ArticleShape, Article1HeaderSharesItsRows) {
  const auto& rows = issue::theIssue().articles[0].pages[0].rows;
  ASSERT_GE(rows.size(), 5u);
  EXPECT_EQ(rows[1].runs[0].text.data(), rows[4].runs[0].text.data());
  const auto& interview = issue::theIssue().articles[1].pages[0].rows;
  EXPECT_EQ(rows[2].runs[0].text.data(), interview[2].runs[0].text.data());
}

}  // namespace
}  // namespace nightjar::testing
