#include "reader/prompts.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace nightjar::reader {

using console::KeyString;

namespace {

// A bar is one text drawn in pieces of a colour each; the pieces are lengths into the text, so
// the bars are constant data with nothing for the loader to relocate.
struct BarPiece {
  std::uint8_t length;
  console::Colour colour;
};

constexpr char kEnterBarText[] = "[whack ENTER to continue!]";
constexpr std::array<BarPiece, 5> kEnterBar = {{{1, console::kBrightWhite},
                                                {6, console::kGreen},
                                                {5, console::kLightGreen},
                                                {13, console::kGreen},
                                                {1, console::kBrightWhite}}};

constexpr char kContinueBarText[] = "[continue? Y/n]";
constexpr std::array<BarPiece, 6> kContinueBar = {{{1, console::kBrightWhite},
                                                   {10, console::kGreen},
                                                   {1, console::kLightGreen},
                                                   {1, console::kGreen},
                                                   {1, console::kLightGreen},
                                                   {1, console::kBrightWhite}}};

template <std::size_t N>
constexpr bool piecesCover(std::string_view text, const std::array<BarPiece, N>& pieces) {
  std::size_t length = 0;
  for (const BarPiece& p : pieces) length += p.length;
  return length == text.size();
}
static_assert(piecesCover(kEnterBarText, kEnterBar) && piecesCover(kContinueBarText, kContinueBar),
              "a bar's pieces cover its text exactly");

template <std::size_t N>
void drawBar(console::TextScreen& screen, std::string_view text,
             const std::array<BarPiece, N>& pieces) {
  screen.moveTo(kBarRow, 1);
  for (std::size_t i = 0; i < N; ++i) {
    screen.setColour(pieces[i].colour);
    const std::string_view piece = text.substr(0, pieces[i].length);
    text.remove_prefix(pieces[i].length);
    if (i + 1 == N) {
      screen.writeLine(piece);
    } else {
      screen.write(piece);
    }
  }
}

const KeyString kYes = KeyString::character('Y');
const KeyString kNo = KeyString::character('N');
const KeyString kLowerNo = KeyString::character('n');  // what the bar shows for no
const KeyString kQuit = KeyString::character('Q');

}  // namespace

void Prompts::drawEnterBar() {
  drawBar(screen_, kEnterBarText, kEnterBar);
}
void Prompts::drawContinueBar() {
  drawBar(screen_, kContinueBarText, kContinueBar);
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

void Prompts::waitFor(console::WaitKind kind) {
  keyboard_.waitingFor(console::Wait{kind, targets_, &speech_});
}

// Any cell continues.
void Prompts::waitAnyKey() {
  targets_ = {{1, console::kRows, 1, console::kColumns, console::charString(console::kEnterCode)}};
  waitFor(console::WaitKind::AnyKey);
  (void)nextKey();
}

// "[continue? Y" answers yes, the "n]" no, the slash between them nothing.
ContinueAnswer Prompts::askContinue() {
  const std::string_view bar = kContinueBarText;
  const auto yes = static_cast<int>(bar.find('Y')) + 1;
  const auto no = static_cast<int>(bar.rfind('n')) + 1;
  targets_ = {{kBarRow, kBarRow, 1, yes, kYes}, {kBarRow, kBarRow, no, no + 1, kLowerNo}};
  waitFor(console::WaitKind::Continue);
  const KeyString enter = console::charString(console::kEnterCode);
  for (;;) {
    const KeyString answer = console::toUpperAscii(nextKey());
    if (answer == kYes || answer == enter) return ContinueAnswer::Continue;
    if (answer == kNo) return ContinueAnswer::BackToMenu;
  }
}

// A whole entry's row chooses its article; the "Q" and the cells beside it quit, so a finger need
// not hit one narrow cell.
KeyString Prompts::readMenuChoice(const Listing<Article>& articles, int firstEntryRow,
                                  std::string_view quitLine) {
  targets_.clear();
  int row = firstEntryRow;
  for (const Article& article : articles) {
    targets_.push_back({row, row, 1, console::kColumns,
                        KeyString::character(static_cast<std::uint8_t>(article.key[0]))});
    ++row;
  }
  if (const std::size_t q = quitLine.find('Q'); q != std::string_view::npos) {
    const auto column = static_cast<int>(q) + 1;
    targets_.push_back({kBarRow, kBarRow, column - 1, column + 1, kQuit});
  }
  waitFor(console::WaitKind::Menu);
  for (;;) {
    const KeyString choice = console::toUpperAscii(nextKey());
    if (choice == kQuit) return choice;
    for (const Article& article : articles) {
      if (article.key == choice.bytes()) return choice;
    }
  }
}

}  // namespace nightjar::reader
