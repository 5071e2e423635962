#pragma once

#include "console/keyboard.h"
#include "console/text_screen.h"
#include "reader/article.h"

namespace nightjar::reader {

enum class ContinueAnswer { Continue, BackToMenu };

// The row the prompt bars and the menu's quit line are drawn on, under every page.
inline constexpr int kBarRow = 23;

// The bars at row 23 and the three ways the reader waits for a key.
class Prompts {
 public:
  Prompts(console::TextScreen& screen, console::Keyboard& keyboard)
      : screen_(screen), keyboard_(keyboard) {}

  void drawEnterBar();
  void drawContinueBar();

  // Any key with a result ends the wait; keys without one (Alt-Escape, ...) do not.
  void waitAnyKey();
  // Y, y or Enter continue; N or n go back; everything else is ignored.
  ContinueAnswer askContinue();
  // The key of one of the articles, or "Q" (upper-cased); everything else is ignored.
  console::KeyString readMenuChoice(const Listing<Article>& articles);

  [[nodiscard]] console::TextScreen& screen() { return screen_; }

 private:
  console::KeyString nextKey();

  console::TextScreen& screen_;
  console::Keyboard& keyboard_;
};

}  // namespace nightjar::reader
