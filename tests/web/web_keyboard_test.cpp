#include "web/web_keyboard.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "issue/issue.h"
#include "reader/prompts.h"
#include "support/key_text.h"

namespace nightjar::web {
namespace {

using testing::ch;

// A page script that records what it was shown, and at each wait delivers the next burst of input.
class FakePageScript : public PageScript {
 public:
  void present(const console::TextScreen& screen, const console::ScreenSpeech&,
               const console::Wait* wait) override {
    shown.push_back(screen.generation());
    if (wait != nullptr) kinds.push_back(wait->kind);
  }
  void waitForInput() override {
    ++waits;
    if (next == bursts.size()) {
      ADD_FAILURE() << "the reader waited with nothing left to type";
      throw console::SessionEnded(1);
    }
    bursts[next++]();
  }

  std::vector<std::function<void()>> bursts;
  std::size_t next = 0;
  std::vector<std::uint64_t> shown;
  std::vector<console::WaitKind> kinds;  // the wait each screen was shown for
  int waits = 0;
};

KeyEvent key(std::string_view k, std::string_view code) {
  KeyEvent e;
  e.key = k;
  e.code = code;
  return e;
}

// Keys typed in one burst answer the waits that follow, in order, without waiting again.
TEST(WebKeyboard, TypedAheadKeysAnswerTheNextWaitsInOrder) {
  console::TextScreen screen;
  FakePageScript pageScript;
  console::ScreenSpeech speech;
  WebKeyboard keyboard(pageScript, screen, speech);
  reader::Prompts prompts(screen, speech, keyboard);
  pageScript.bursts.push_back([&] {
    EXPECT_TRUE(keyboard.keyDown(key(" ", "Space")));
    EXPECT_TRUE(keyboard.keyDown(key("Escape", "Escape")));
    EXPECT_TRUE(keyboard.keyDown(key("Shift", "ShiftLeft")) == false);
    EXPECT_TRUE(keyboard.keyDown(key("ArrowUp", "ArrowUp")));  // ignored on the menu
    EXPECT_TRUE(keyboard.keyDown(key("q", "KeyQ")));
  });
  reader::run(prompts, issue::theIssue());
  EXPECT_EQ(pageScript.waits, 1);
  EXPECT_EQ(pageScript.shown.size(), 1U);  // only the description screen had to be shown
}

TEST(WebKeyboard, TapsQueueLikeKeysAndNothingIsTakenAfterTheEnd) {
  console::TextScreen screen;
  FakePageScript pageScript;
  console::ScreenSpeech speech;
  WebKeyboard keyboard(pageScript, screen, speech);
  reader::Prompts prompts(screen, speech, keyboard);
  pageScript.bursts.push_back([&] { EXPECT_TRUE(keyboard.tap(5, 5)); });  // description: continue
  pageScript.bursts.push_back([&] {
    EXPECT_TRUE(keyboard.tap(1, 1));   // poem: continue
    EXPECT_FALSE(keyboard.tap(0, 0));  // nowhere
  });
  pageScript.bursts.push_back([&] { EXPECT_TRUE(keyboard.tap(23, 7)); });  // the menu's Q
  reader::run(prompts, issue::theIssue());
  EXPECT_EQ(pageScript.waits, 3);
  using enum console::WaitKind;
  EXPECT_EQ(pageScript.kinds, (std::vector{AnyKey, AnyKey, Menu}));
  keyboard.close();
  EXPECT_FALSE(keyboard.keyDown(key("a", "KeyA")));
  EXPECT_FALSE(keyboard.tap(5, 5));
  EXPECT_TRUE(keyboard.pollKey().empty());
}

TEST(WebKeyboard, KeysWithoutAResultAreTakenButQueueNothing) {
  console::TextScreen screen;
  FakePageScript pageScript;
  console::ScreenSpeech speech;
  WebKeyboard keyboard(pageScript, screen, speech);
  KeyEvent altEscape = key("Escape", "Escape");
  altEscape.alt = true;
  EXPECT_TRUE(keyboard.keyDown(altEscape));
  EXPECT_TRUE(keyboard.pollKey().empty());
  EXPECT_TRUE(keyboard.keyDown(key("F1", "F1")));
  EXPECT_EQ(keyboard.pollKey(), testing::ext(0x3B));
}

}  // namespace
}  // namespace nightjar::web
