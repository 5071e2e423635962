#pragma once

#include <deque>
#include <vector>

#include "console/keyboard.h"
#include "console/screen_speech.h"
#include "console/text_screen.h"
#include "web/browser_keys.h"

namespace nightjar::web {

// What the keyboard needs from the page's script (page/page.js): show the screen with the wait
// it is up for (none after the end: nothing is waited for), and hand control back to the browser
// until a key or tap has arrived.
class PageScript {
 public:
  virtual ~PageScript() = default;
  virtual void present(const console::TextScreen& screen, const console::ScreenSpeech& speech,
                       const console::Wait* wait) = 0;
  virtual void waitForInput() = 0;
};

// The browser's keyboard queue. Key events and taps are turned into key strings as they come and
// kept in the order they came, so keys typed while a screen is drawn answer the next waits. A tap
// stands for the key the flow's current wait gives for that cell.
class WebKeyboard : public console::Keyboard {
 public:
  // `speech` is where the flow keeps how the screen is heard (reader::run's).
  WebKeyboard(PageScript& pageScript, const console::TextScreen& screen,
              const console::ScreenSpeech& speech)
      : pageScript_(pageScript), screen_(screen), speech_(speech) {}

  console::KeyString pollKey() override;
  void waitingFor(const console::Wait& wait) override;
  // Hands the screen to the page script to show, then yields to the browser until input has come.
  void awaitInput() override;

  // A key press; true when the page takes it (and so cancels the browser's default action).
  bool keyDown(const KeyEvent& event);
  void keyUp(const KeyEvent& event);
  // A tap on a cell, as the key the cell shows; true when it stands for one.
  bool tap(int row, int column);

  // After the issue has ended, keys and taps go to the browser as on any page.
  void close() { closed_ = true; }
  [[nodiscard]] bool closed() const { return closed_; }

 private:
  void queue(console::KeyString key);

  PageScript& pageScript_;
  const console::TextScreen& screen_;
  const console::ScreenSpeech& speech_;
  console::WaitKind waitKind_ = console::WaitKind::AnyKey;
  std::vector<console::TapTarget> targets_;  // none until the flow first waits
  BrowserKeys keys_;
  std::deque<console::KeyString> queue_;
  bool closed_ = false;
};

}  // namespace nightjar::web
