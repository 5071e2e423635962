#pragma once

#include <string_view>

#include "reader/article.h"
#include "reader/page.h"
#include "reader/prompts.h"

namespace nightjar::reader {

// Everything the program shows, handed to the flow by whoever assembles the issue.
struct Issue {
  Page description;
  Page poem;
  Page menu;
  int firstEntryRow;          // the menu's row of the first article, the others below it in order
  std::string_view quitLine;  // the menu's row-23 fade-in lead
  Page closing;
  Listing<Article> articles;  // looked up by their menu keys
};

// The menu as the flow draws it every time it comes back: the page, then the quit line at row 23.
void drawMenu(console::TextScreen& screen, console::ScreenSpeech& speech, const Issue& issue);
void drawMenu(console::TextScreen& screen, const Issue& issue);

// The whole program: opening screens, the menu loop, articles, and the closing screen on Q.
// Returns right after the closing screen's last row is written.
void run(Prompts& prompts, const Issue& issue);
// The same on a screen and a keyboard of the host's, with the prompts of the reader's own.
void run(console::TextScreen& screen, console::Keyboard& keyboard, const Issue& issue);
// The same, with how each row of the screen is heard kept in `speech`, beside it, to the end.
void run(console::TextScreen& screen, console::ScreenSpeech& speech, console::Keyboard& keyboard,
         const Issue& issue);

}  // namespace nightjar::reader
