/*
 * Draws an article's pages in order, each followed by a prompt.
 */
#include "reader/pager.h"

namespace nightjar::reader {

void runArticle(Prompts& prompts, const Article& article) {
  // Needs at least one page, which article() in page_store.h asserts; with none, the subtraction
  // would wrap.
  const std::size_t last = article.pages.size() - 1;
  for (std::size_t p = 0; p <= last; ++p) {
    drawPage(prompts.screen(), prompts.speech(), article.pages[p], console::kLightGrey);
    if (p == last) {
      prompts.drawEnterBar();
      prompts.waitAnyKey();
      return;
    }
    prompts.drawContinueBar();
    if (prompts.askContinue() == ContinueAnswer::BackToMenu) return;
  }
}

}  // namespace nightjar::reader
