#include "reader/read_through.h"

#include <cstdint>

#include "console/keyboard.h"
#include "reader/flow.h"

namespace nightjar::reader {

namespace {

// Gives the keys in order, keeping the screen up at each poll, with how it is heard and the wait
// it is up for; past the last key the session ends.
class KeysInOrder : public console::Keyboard {
 public:
  KeysInOrder(const console::TextScreen& screen, const console::ScreenSpeech& speech,
              std::span<const console::KeyString> keys, std::vector<Shown>& seen)
      : screen_(screen), speech_(speech), keys_(keys), seen_(seen) {}

  console::KeyString pollKey() override {
    if (next_ == keys_.size()) throw console::SessionEnded(0);
    seen_.push_back(now());
    return keys_[next_++];
  }
  void waitingFor(const console::Wait& wait) override {
    wait_ = wait.kind;
    targets_.assign(wait.targets.begin(), wait.targets.end());
  }
  // The screen as it is, with the wait it is up for.
  [[nodiscard]] Shown now() const { return Shown{screen_, speech_, wait_, targets_}; }
  void ended() { wait_.reset(); }

 private:
  const console::TextScreen& screen_;
  const console::ScreenSpeech& speech_;
  std::span<const console::KeyString> keys_;
  std::size_t next_ = 0;
  std::vector<Shown>& seen_;
  std::optional<console::WaitKind> wait_;
  std::vector<console::TapTarget> targets_;
};

}  // namespace

std::vector<console::KeyString> tourKeys(const Issue& issue) {
  const auto space = console::KeyString::character(' ');
  const auto enter = console::KeyString::character('\r');
  std::vector<console::KeyString> keys = {space, space};
  for (const Article& article : issue.articles) {
    keys.push_back(console::KeyString::character(static_cast<std::uint8_t>(article.key[0])));
    keys.insert(keys.end(), article.pages.size(), enter);
  }
  keys.push_back(console::KeyString::character('q'));
  return keys;
}

std::vector<Shown> shownAlong(const Issue& issue, std::span<const console::KeyString> keys) {
  std::vector<Shown> shown;
  console::TextScreen screen;
  console::ScreenSpeech speech;
  KeysInOrder keyboard(screen, speech, keys, shown);
  try {
    run(screen, speech, keyboard, issue);
    keyboard.ended();
  } catch (const console::SessionEnded&) {
    // The keys ran out at a wait: its screen is the last.
  }
  shown.push_back(keyboard.now());
  return shown;
}

std::vector<console::TextScreen> screensAlong(const Issue& issue,
                                              std::span<const console::KeyString> keys) {
  std::vector<console::TextScreen> screens;
  for (Shown& s : shownAlong(issue, keys)) screens.push_back(s.screen);
  return screens;
}

std::vector<console::TextScreen> readThrough(const Issue& issue) {
  std::vector<console::TextScreen> tour = screensAlong(issue, tourKeys(issue));
  // The tour's screens: description, poem, then for each article the menu and its pages, then
  // the menu again and the closing screen.
  std::vector<console::TextScreen> screens(tour.begin(), tour.begin() + 3);
  std::size_t at = 3;
  for (const Article& article : issue.articles) {
    screens.insert(screens.end(), tour.begin() + static_cast<std::ptrdiff_t>(at),
                   tour.begin() + static_cast<std::ptrdiff_t>(at + article.pages.size()));
    at += article.pages.size() + 1;  // and the menu it leads back to
  }
  screens.push_back(tour.back());
  return screens;
}

}  // namespace nightjar::reader
