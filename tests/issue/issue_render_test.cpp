#include <gtest/gtest.h>

#include <string>

#include "console/text_screen.h"
#include "issue/issue.h"
#include "reader/pager.h"
#include "support/screen_snapshot.h"
#include "support/scripted_keyboard.h"

namespace nightjar::issue {
namespace {

// Every page of every article drawn as the pager draws it: the last row lands on the row its
// row count says (so no 80-column row added an empty screen row and nothing scrolled), and rows
// 23 and 24 are left free for the bar.
TEST(IssueRender, EveryArticlePageLandsWhereItsRowsSay) {
  for (const reader::Article& article : theIssue().articles) {
    for (std::size_t p = 0; p < article.pages.size(); ++p) {
      SCOPED_TRACE("article " + std::string(article.key) + ", page " + std::to_string(p + 1));
      const reader::Page page = article.pages[p];
      console::TextScreen screen;
      reader::drawPage(screen, page, console::kLightGrey);
      EXPECT_EQ(screen.cursor(), (console::Cursor{static_cast<int>(page.rows.size()) + 1, 1}));
      // The first row's text is still on row 1: nothing scrolled.
      const std::string first(page.rows.front().runs[0].text);
      EXPECT_EQ(testing::rowText(screen, 1).substr(0, first.size()), first);
      EXPECT_EQ(testing::rowText(screen, 23), std::string(80, ' '));
      EXPECT_EQ(testing::rowText(screen, 24), std::string(80, ' '));
    }
  }
}

// Reading every article through with Enter shows a continue bar under every page but the last
// and the enter bar under the last; the issue has six articles keyed "1" to "6".
TEST(IssueRender, ReadingEachArticleThroughShowsOneBarPerPage) {
  const auto& articles = theIssue().articles;
  ASSERT_EQ(articles.size(), 6u);
  for (std::size_t i = 0; i < articles.size(); ++i) {
    const reader::Article article = articles[i];
    SCOPED_TRACE("article " + std::string(article.key));
    EXPECT_EQ(article.key, std::string(1, static_cast<char>('1' + i)));
    console::TextScreen screen;
    testing::ScriptedKeyboard keys(testing::typed(std::string(article.pages.size(), '\r')));
    int continueBars = 0;
    int enterBars = 0;
    keys.beforePoll = [&](std::size_t) {
      const std::string bar = testing::rowText(screen, 23);
      if (bar.starts_with("[continue? Y/n]")) ++continueBars;
      if (bar.starts_with("[whack ENTER to continue!]")) ++enterBars;
    };
    reader::Prompts prompts(screen, keys);
    reader::runArticle(prompts, article);
    EXPECT_EQ(keys.consumed(), article.pages.size());
    EXPECT_EQ(continueBars, static_cast<int>(article.pages.size()) - 1);
    EXPECT_EQ(enterBars, 1);
  }
}

}  // namespace
}  // namespace nightjar::issue
