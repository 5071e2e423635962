#include "reader/issue_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "issue/issue.h"
#include "support/screen_snapshot.h"

namespace nightjar::issue {
namespace {

// Where each screen of the read-through comes: both opening screens, the menu, then each
// article's pages in menu order, then the closing screen.
std::size_t indexOf(const std::string& articleKey, std::size_t page) {
  std::size_t index = 3;
  for (const reader::Article& article : theIssue().articles) {
    if (article.key == articleKey) return index + page - 1;
    index += article.pages.size();
  }
  return index;
}

TEST(ReadThrough, ShowsEveryScreenOnceInReadingOrder) {
  const std::vector<console::TextScreen> screens = reader::readThrough(theIssue());
  std::size_t pages = 0;
  for (const reader::Article& article : theIssue().articles) pages += article.pages.size();
  ASSERT_EQ(screens.size(), 3 + pages + 1);
  testing::expectMatchesGolden(screens[0], "description.txt");
  testing::expectMatchesGolden(screens[1], "poem.txt");
  testing::expectMatchesGolden(screens[2], "menu.txt");
  for (const std::size_t page : {1, 3, 4}) {
    testing::expectMatchesGolden(screens[indexOf("3", page)],
                                 "article_3_page_" + std::to_string(page) + ".txt");
  }
  for (const std::size_t page : {1, 3}) {
    testing::expectMatchesGolden(screens[indexOf("6", page)],
                                 "article_6_page_" + std::to_string(page) + ".txt");
  }
  testing::expectMatchesGolden(screens.back(), "closing.txt");
}

// Plain text a pager, grep or a printer takes as it is: UTF-8 lines without escapes, control
// bytes or trailing blanks, one form-feed line between screens.
TEST(IssueText, IsPlainLinesWithAFormFeedLineBetweenScreens) {
  const std::string text = reader::issueText(theIssue());
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  std::vector<std::string> screens(1);
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = text.substr(start, end - start);
    if (line == "\f") {
      EXPECT_FALSE(screens.back().empty()) << "an empty screen before screen " << screens.size();
      screens.emplace_back();
      continue;
    }
    SCOPED_TRACE("screen " + std::to_string(screens.size()) + ": '" + line + "'");
    EXPECT_TRUE(line.empty() || line.back() != ' ');
    for (const char ch : line) EXPECT_GE(static_cast<unsigned char>(ch), 0x20);
    screens.back() += line + "\n";
  }
  EXPECT_EQ(start, text.size());
  ASSERT_EQ(screens.size(), reader::readThrough(theIssue()).size());
  // Blank rows at a screen's foot are left out; those inside it are kept.
  EXPECT_EQ(screens.back().find("\n\n"), std::string::npos);
  EXPECT_EQ(screens.front().rfind("[whack ENTER to continue!]\n"),
            screens.front().size() - std::string("[whack ENTER to continue!]\n").size())
      << screens.front();
  EXPECT_NE(screens.front().find("\n\n"), std::string::npos) << "the rows above the bar are gone";
  EXPECT_NE(text.find("┌"), std::string::npos) << "box drawing shown as its Unicode glyph";
}

}  // namespace
}  // namespace nightjar::issue
