#include <gtest/gtest.h>

#include <string>

#include "console/text_screen.h"
#include "issue/issue.h"
#include "reader/page.h"
#include "reader/prompts.h"
#include "support/screen_snapshot.h"
#include "support/scripted_keyboard.h"

namespace nightjar::content {
namespace {

using issue::theIssue;

enum class Bar { Continue, Enter };

struct GoldenPage {
  std::size_t page;  // counted from 1, as the reader sees it
  Bar bar;
  const char* golden;
};

// The pages whose layout is easiest to break: page 1 has three rows that fill all 80 columns,
// the last two right above the continue bar; page 3 has the two-space row end, the single-space
// row, the signature glyphs and the green note that the enter bar must recolour after.
TEST(Article6Golden, PagesLookAsThePagerDrawsThem) {
  const GoldenPage cases[] = {
      {1, Bar::Continue, "article_6_page_1.txt"},
      {3, Bar::Enter, "article_6_page_3.txt"},
  };
  for (const GoldenPage& c : cases) {
    SCOPED_TRACE(c.golden);
    ASSERT_LE(c.page, theIssue().articles[5].pages.size());
    console::TextScreen screen;
    testing::ScriptedKeyboard keys({});
    reader::Prompts prompts(screen, keys);
    reader::drawPage(screen, theIssue().articles[5].pages[c.page - 1], console::kLightGrey);
    if (c.bar == Bar::Continue) {
      prompts.drawContinueBar();
    } else {
      prompts.drawEnterBar();
    }
    testing::expectMatchesGolden(screen, c.golden);
  }
}

}  // namespace
}  // namespace nightjar::content
