// Drives the whole reader from random key streams against the cell model, checking after every
// key that the screen is one the issue can show, the cursor is on the screen, row 25 is blank,
// and that the reader only ever finishes on Q at the menu.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>

#include "console/keyboard.h"
#include "console/text_screen.h"
#include "issue/issue.h"
#include "reader/flow.h"
#include "reader/pager.h"
#include "reader/prompts.h"

namespace {

using nightjar::console::KeyString;
using nightjar::console::TextScreen;

// What a screen looks like, blanks compared by what shows.
std::string look(const TextScreen& s) {
  std::string out;
  for (const auto& cell : s.cells()) {
    out += static_cast<char>(cell.ch);
    out += static_cast<char>(cell.ch == ' ' ? 0 : cell.fg);
  }
  return out;
}

class NoKeys : public nightjar::console::Keyboard {
 public:
  KeyString pollKey() override { return {}; }
};

// Every screen the reader can have up while it waits.
const std::set<std::string>& knownScreens() {
  static const std::set<std::string> screens = [] {
    std::set<std::string> out;
    const auto& issue = nightjar::issue::theIssue();
    TextScreen s;
    NoKeys none;
    nightjar::reader::Prompts prompts(s, none);
    for (const auto* page : {&issue.description, &issue.poem}) {
      nightjar::reader::drawPage(s, *page);
      prompts.drawEnterBar();
      out.insert(look(s));
    }
    nightjar::reader::drawMenu(s, issue);
    out.insert(look(s));
    for (const auto& article : issue.articles) {
      for (std::size_t p = 0; p < article.pages.size(); ++p) {
        nightjar::reader::drawPage(s, article.pages[p], nightjar::console::kLightGrey);
        if (p + 1 == article.pages.size()) {
          prompts.drawEnterBar();
        } else {
          prompts.drawContinueBar();
        }
        out.insert(look(s));
      }
    }
    return out;
  }();
  return screens;
}

// Keys from the fuzz input: a 0 byte starts a two-byte extended key, 0xFF is a poll that finds
// nothing, every other byte is that character.
class FuzzKeyboard : public nightjar::console::Keyboard {
 public:
  FuzzKeyboard(const std::uint8_t* data, std::size_t size, const TextScreen& screen)
      : data_(data), size_(size), screen_(screen) {}

  KeyString pollKey() override {
    check();
    if (at_ >= size_) throw nightjar::console::SessionEnded(0);
    const std::uint8_t b = data_[at_++];
    if (b == 0xFF) return last_ = KeyString{};
    if (b == 0 && at_ < size_) return last_ = KeyString::extended(data_[at_++]);
    return last_ = KeyString::character(b);
  }

  [[nodiscard]] KeyString last() const { return last_; }

 private:
  void check() const {
    const auto cursor = screen_.cursor();
    if (cursor.row < 1 || cursor.row > nightjar::console::kRows || cursor.column < 1 ||
        cursor.column > nightjar::console::kFullRowColumn) {
      std::fprintf(stderr, "cursor off the screen\n");
      std::abort();
    }
    for (int c = 1; c <= nightjar::console::kColumns; ++c) {
      if (screen_.at(25, c).ch != ' ') {
        std::fprintf(stderr, "row 25 written\n");
        std::abort();
      }
    }
    if (knownScreens().count(look(screen_)) == 0) {
      std::fprintf(stderr, "a screen the issue never shows\n");
      std::abort();
    }
  }

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
  const TextScreen& screen_;
  KeyString last_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TextScreen screen;
  FuzzKeyboard keyboard(data, size, screen);
  nightjar::reader::Prompts prompts(screen, keyboard);
  try {
    nightjar::reader::run(prompts, nightjar::issue::theIssue());
  } catch (const nightjar::console::SessionEnded&) {
    return 0;  // the keys ran out somewhere: fine
  }
  // Finished by itself: only Q (either case) at the menu may do that.
  const auto q = nightjar::console::toUpperAscii(keyboard.last());
  if (!(q == KeyString::character('Q'))) {
    std::fprintf(stderr, "the reader ended without Q\n");
    std::abort();
  }
  return 0;
}
