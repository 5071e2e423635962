#include "reader/flow.h"

#include <optional>

#include "reader/pager.h"

namespace nightjar::reader {

void drawMenu(console::TextScreen& screen, const Issue& issue) {
  drawPage(screen, issue.menu);
  screen.moveTo(kBarRow, 1);
  drawFadeInLead(screen, issue.quitLine);
}

void run(Prompts& prompts, const Issue& issue) {
  console::TextScreen& screen = prompts.screen();
  drawPage(screen, issue.description);
  prompts.drawEnterBar();
  prompts.waitAnyKey();

  drawPage(screen, issue.poem);
  prompts.drawEnterBar();
  prompts.waitAnyKey();

  for (;;) {
    drawMenu(screen, issue);
    const console::KeyString choice =
        prompts.readMenuChoice(issue.articles, issue.firstEntryRow, issue.quitLine);
    std::optional<Article> chosen;
    for (const Article& article : issue.articles) {
      if (article.key == choice.bytes()) chosen = article;
    }
    if (chosen) {
      runArticle(prompts, *chosen);
      continue;
    }
    // readMenuChoice gives only the articles' keys and "Q", so what is left is Q.
    drawPage(screen, issue.closing);
    return;
  }
}

void run(console::TextScreen& screen, console::Keyboard& keyboard, const Issue& issue) {
  Prompts prompts(screen, keyboard);
  run(prompts, issue);
}

}  // namespace nightjar::reader
