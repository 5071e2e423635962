#include <gtest/gtest.h>

#include <vector>

#include "issue/issue.h"
#include "reader/fragments.h"
#include "support/page_shape.h"

namespace nightjar::testing {
namespace {

constexpr std::string_view kFrame = " [%%%%%%%%%%%%%%%%%]";
constexpr std::string_view kSignature1 = "                        -NiGHTJaR Editor in Chief,";
constexpr std::string_view kSignature2 = "                         copperlynxE";

// One page, so the pager goes straight to the enter bar. The menu credits the contributor while
// the header names the editor, and the header's title is not the menu's.
TEST(ArticleShape, Article4) {
  const reader::Article article = issue::theIssue().articles[3];

  const std::vector<PageShape> pages = {
      {{
          empty(),
          exact(kFrame),
          exact(" author: copperlynxE"),
          exact(" title: quasar--hah!"),
          exact(kFrame),
          empty(),
          para9(70),
          more(69),
          more(71),
          more(72),
          more(72),
          more(71),
          more(68),
          more(19),
          empty(),
          exact(kSignature1),
          exact(kSignature2),
      }},
  };
  expectArticleShape(article, pages);
}

TEST(ArticleShape, Article4HeaderSharesItsRows) {
  const auto& rows = issue::theIssue().articles[3].pages[0].rows;
  ASSERT_GE(rows.size(), 5u);
  EXPECT_EQ(rows[1].runs[0].text.data(), rows[4].runs[0].text.data());
  const auto& intro = issue::theIssue().articles[0].pages[0].rows;
  EXPECT_EQ(rows[2].runs[0].text, " author: copperlynxE");
  EXPECT_EQ(rows[2].runs[0].text.data(), intro[2].runs[0].text.data());
}

}  // namespace
}  // namespace nightjar::testing
