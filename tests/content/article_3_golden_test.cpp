#include <gtest/gtest.h>

#include "console/text_screen.h"
#include "issue/issue.h"
#include "reader/page.h"
#include "reader/prompts.h"
#include "support/screen_snapshot.h"
#include "support/scripted_keyboard.h"

namespace nightjar::content {
namespace {

using issue::theIssue;

struct GoldenPage {
  std::size_t page;  // counted from 1, as the reader sees it
  const char* golden;
};

// The pages that depend most on 80-column rows taking exactly one screen row: page 1 has two
// (one inside the situation box) and its last row must land right above the continue bar; page 3
// puts the 80-column separator straight above the box drawn again; page 4 has three.
TEST(Article3Golden, PagesLookAsThePagerDrawsThem) {
  const GoldenPage cases[] = {
      {1, "article_3_page_1.txt"},
      {3, "article_3_page_3.txt"},
      {4, "article_3_page_4.txt"},
  };
  for (const GoldenPage& c : cases) {
    SCOPED_TRACE(c.golden);
    ASSERT_LT(c.page, theIssue().articles[2].pages.size())
        << "each of these pages ends with the continue bar";
    console::TextScreen screen;
    testing::ScriptedKeyboard keys({});
    reader::Prompts prompts(screen, keys);
    reader::drawPage(screen, theIssue().articles[2].pages[c.page - 1], console::kLightGrey);
    prompts.drawContinueBar();
    testing::expectMatchesGolden(screen, c.golden);
  }
}

}  // namespace
}  // namespace nightjar::content
