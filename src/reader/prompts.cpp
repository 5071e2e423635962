#include "reader/prompts.h"

#include <array>
#include <string_view>

namespace nightjar::reader {

using console::KeyString;

namespace {

struct BarPiece {
  std::string_view text;
  console::Colour colour;
};

constexpr std::array<BarPiece, 5> kEnterBar = {{{"[", console::kBrightWhite},
                                                {"whack ", console::kGreen},
                                                {"ENTER", console::kLightGreen},
                                                {" to continue!", console::kGreen},
                                                {"]", console::kBrightWhite}}};

constexpr std::array<BarPiece, 6> kContinueBar = {{{"[", console::kBrightWhite},
                                                   {"continue? ", console::kGreen},
                                                   {"Y", console::kLightGreen},
                                                   {"/", console::kGreen},
                                                   {"n", console::kLightGreen},
                                                   {"]", console::kBrightWhite}}};

template <std::size_t N>
void drawBar(console::TextScreen& screen, const std::array<BarPiece, N>& pieces) {
  screen.moveTo(kBarRow, 1);
  for (std::size_t i = 0; i < N; ++i) {
    screen.setColour(pieces[i].colour);
    if (i + 1 == N) {
      screen.writeLine(pieces[i].text);
    } else {
      screen.write(pieces[i].text);
    }
  }
}

const KeyString kYes = KeyString::character('Y');
const KeyString kNo = KeyString::character('N');
const KeyString kQuit = KeyString::character('Q');

}  // namespace

void Prompts::drawEnterBar() {
  drawBar(screen_, kEnterBar);
}
void Prompts::drawContinueBar() {
  drawBar(screen_, kContinueBar);
}

// Takes the next key with a result; while none is waiting the keyboard may sleep until one can
// arrive, so a reader sitting at a page costs no CPU.
KeyString Prompts::nextKey() {
  for (;;) {
    const KeyString key = keyboard_.pollKey();
    if (!key.empty()) return key;
    keyboard_.awaitInput();
  }
}

void Prompts::waitAnyKey() {
  (void)nextKey();
}

ContinueAnswer Prompts::askContinue() {
  const KeyString enter = console::charString(console::kEnterCode);
  for (;;) {
    const KeyString answer = console::toUpperAscii(nextKey());
    if (answer == kYes || answer == enter) return ContinueAnswer::Continue;
    if (answer == kNo) return ContinueAnswer::BackToMenu;
  }
}

KeyString Prompts::readMenuChoice(std::span<const Article* const> articles) {
  for (;;) {
    const KeyString choice = console::toUpperAscii(nextKey());
    if (choice == kQuit) return choice;
    for (const Article* article : articles) {
      if (article->key == choice.bytes()) return choice;
    }
  }
}

}  // namespace nightjar::reader
