#include <gtest/gtest.h>

#include <vector>

#include "content/shared_rows.h"
#include "issue/issue.h"
#include "support/page_shape.h"

namespace nightjar::testing {
namespace {

// Page 3's two addresses and its two-space row are the only places where prose steps outside
// the plain paragraph pattern; the rest is 9-space first rows and 1-space further rows.
TEST(ArticleShape, Article6) {
  const reader::Article article = issue::theIssue().articles[5];

  const std::vector<PageShape> pages = {
      {{
          empty(),
          exact(" [%%%%%%%%%%%%%%%%%%%%%%%%]"),
          exact(" author: wombat"),
          exact(" title: first `impressions`"),
          exact(" [%%%%%%%%%%%%%%%%%%%%%%%%]"),
          empty(),
          para9(80),
          more(56),
          para9(78),
          more(77),
          more(79),
          more(77),
          more(75),
          more(79),
          more(76),
          more(76),
          more(72),
          more(76),
          more(76),
          more(79),
          more(80),
          more(80),
      }},
      {{
          empty(),   more(80), more(79), more(78), more(79), more(77), more(79), more(19),
          para9(77), more(75), more(76), more(78), more(78), more(78), more(77), more(79),
          more(79),  more(79), more(79), more(78), more(78), more(78),
      }},
      {{
          empty(),
          more(42),
          para9(78),
          more(74),
          more(79),
          more(46, true),
          para9(79),
          more(79),
          more(77),
          more(77),
          more(77),
          more(78),
          more(66),
          more(79),
          more(77),
          more(70),
          exact(" ", true),
          exact(" w\xFEo\xFEm\xFE"
                "b\xFE"
                "a\xFEt"),
          exact("   \xC3k\xC4r\xC4v\xB4"),
          empty(),
          note("this text originally submitted for KRV emag"),
      }},
  };
  expectArticleShape(article, pages, "\xFE\xC3\xC4\xB4");

  ASSERT_EQ(article.pages.size(), 3U);
  const auto& last = article.pages[2].rows;
  ASSERT_EQ(last.size(), 21U);
  // The one prose row allowed to end in spaces ends in exactly two, after the sentence's end.
  const std::string_view endsInTwo = last[5].runs[0].text;
  ASSERT_GE(endsInTwo.size(), 3U);
  EXPECT_EQ(endsInTwo.substr(endsInTwo.size() - 2), "  ");
  EXPECT_NE(endsInTwo[endsInTwo.size() - 3], ' ') << "\"" << endsInTwo << "\"";
  // Readers are told where to send their stories: one address on each reserved domain.
  const std::string_view addresses = last[15].runs[0].text;
  EXPECT_NE(addresses.find("@example.com"), std::string_view::npos) << addresses;
  EXPECT_NE(addresses.find("@example.org"), std::string_view::npos) << addresses;
  // The single space above the signature is the one stored text the issue shares.
  EXPECT_EQ(last[16].runs[0].text, content::kSingleSpace);
  const reader::Row chaosFirst = issue::theIssue().articles[2].pages[0].rows[0];
  EXPECT_EQ(last[16].runs[0].text.data(), chaosFirst.runs[0].text.data());
}

}  // namespace
}  // namespace nightjar::testing
