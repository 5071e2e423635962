/*
 * Plays an issue from its opening screens to its closing one. Two pages each wait for a key, then
 * a loop draws the menu, reads a choice and runs the chosen article, until Q ends it. Screen,
 * speech and keys are all reached through one Prompts, which the overloads taking a host's screen
 * and keyboard build first.
 */
#include "reader/flow.h"

#include <optional>

#include "reader/pager.h"

namespace nightjar::reader {

void drawMenu(console::TextScreen& screen, console::ScreenSpeech& speech, const Issue& issue) {
  drawPage(screen, speech, issue.menu);
  // Must be the row where readMenuChoice puts the touch target for Q.
  screen.moveTo(kBarRow, 1);
  drawFadeInLead(screen, speech, issue.quitLine);
}

void drawMenu(console::TextScreen& screen, const Issue& issue) {
  console::ScreenSpeech unheard;
  drawMenu(screen, unheard, issue);
}

void run(Prompts& prompts, const Issue& issue) {
  console::TextScreen& screen = prompts.screen();
  console::ScreenSpeech& speech = prompts.speech();
  drawPage(screen, speech, issue.description);
  prompts.drawEnterBar();
  prompts.waitAnyKey();

  drawPage(screen, speech, issue.poem);
  prompts.drawEnterBar();
  prompts.waitAnyKey();

  for (;;) {
    drawMenu(screen, speech, issue);
    const console::KeyString choice =
        prompts.readMenuChoice(issue.articles, issue.firstEntryRow, issue.quitLine);
    std::optional<Article> chosen;
    for (const Article& article : issue.articles) {
      // There is no break, so if two articles shared a key the later one would open.
      if (article.key == choice.bytes()) chosen = article;
    }
    if (chosen) {
      runArticle(prompts, *chosen);
      continue;
    }
    // readMenuChoice gives only the articles' keys and "Q", so what is left is Q.
    drawPage(screen, speech, issue.closing);
    return;
  }
}

void run(console::TextScreen& screen, console::Keyboard& keyboard, const Issue& issue) {
  Prompts prompts(screen, keyboard);
  run(prompts, issue);
}

void run(console::TextScreen& screen, console::ScreenSpeech& speech, console::Keyboard& keyboard,
         const Issue& issue) {
  Prompts prompts(screen, speech, keyboard);
  run(prompts, issue);
}

}  // namespace nightjar::reader
