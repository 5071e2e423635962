#pragma once

#include <string_view>
#include <vector>

#include "console/keyboard.h"
#include "console/screen_speech.h"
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
      : screen_(screen), speech_(ownSpeech_), keyboard_(keyboard) {}
  // With the speech kept where the caller can read it after the flow has ended.
  Prompts(console::TextScreen& screen, console::ScreenSpeech& speech, console::Keyboard& keyboard)
      : screen_(screen), speech_(speech), keyboard_(keyboard) {}

  void drawEnterBar();
  void drawContinueBar();

  // Any key with a result ends the wait; keys without one (Alt-Escape, ...) do not.
  void waitAnyKey();
  // Y, y or Enter continue; N or n go back; everything else is ignored.
  ContinueAnswer askContinue();
  // The key of one of the articles, or "Q" (upper-cased); everything else is ignored. A tap on
  // an article's entry (the first on firstEntryRow, the others below it) or on the Q of the quit
  // line (on the bar row) gives its key.
  console::KeyString readMenuChoice(const Listing<Article>& articles, int firstEntryRow,
                                    std::string_view quitLine);

  [[nodiscard]] console::TextScreen& screen() { return screen_; }
  // How the screen's rows are heard, drawn beside it and shown to the keyboard with each wait.
  [[nodiscard]] console::ScreenSpeech& speech() { return speech_; }
  Prompts(const Prompts&) = delete;
  Prompts& operator=(const Prompts&) = delete;

 private:
  console::KeyString nextKey();
  void waitFor(console::WaitKind kind);

  console::TextScreen& screen_;
  console::ScreenSpeech ownSpeech_;
  console::ScreenSpeech& speech_;
  console::Keyboard& keyboard_;
  std::vector<console::TapTarget> targets_;  // the current wait's, which the keyboard is shown
};

}  // namespace nightjar::reader
