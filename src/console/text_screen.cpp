#include "console/text_screen.h"

#include <algorithm>
#include <cstring>

namespace nightjar::console {

TextScreen::TextScreen() {
  cells_.fill(Cell{});
}

void TextScreen::clear() {
  cells_.fill(Cell{' ', fg_, kBlack});
  cursor_ = Cursor{};
  ++generation_;
}

void TextScreen::setColour(int fg) {
  if (fg < 0 || fg > kHighestColour) throw IllegalFunctionCall();
  fg_ = static_cast<Colour>(fg);
}

void TextScreen::moveTo(int row, int column) {
  if (row < 1 || row > kRows || column < 1 || column > kColumns) throw IllegalFunctionCall();
  cursor_ = Cursor{row, column};
}

void TextScreen::write(std::string_view text) {
  if (text.empty()) return;
  // Fit rule: text that does not fit in the rest of a partly used row starts on the next one.
  const auto left = static_cast<std::size_t>(kFullRowColumn - cursor_.column);
  if (cursor_.column != 1 && text.size() > left) lineEnd();
  ++generation_;
  while (!text.empty()) {
    if (cursor_.column == kFullRowColumn) lineEnd();
    // Whatever fits on the current row goes in as one block.
    const auto room = static_cast<std::size_t>(kFullRowColumn - cursor_.column);
    const std::size_t n = std::min(room, text.size());
    Cell* out = &cells_[index(cursor_.row, cursor_.column)];
    for (std::size_t i = 0; i < n; ++i) {
      out[i] = Cell{static_cast<std::uint8_t>(text[i]), fg_, kBlack};
    }
    cursor_.column += static_cast<int>(n);
    text.remove_prefix(n);
  }
}

void TextScreen::writeLine(std::string_view text) {
  write(text);
  lineEnd();
}

void TextScreen::lineEnd() {
  cursor_.column = 1;
  if (cursor_.row < kTextRows) {
    ++cursor_.row;
    return;
  }
  // Row 24 scrolls and stays; row 25 (reachable only by moveTo) scrolls and goes up to row 24.
  scrollTextArea();
  cursor_.row = kTextRows;
}

void TextScreen::scrollTextArea() {
  std::memmove(&cells_[index(1, 1)], &cells_[index(2, 1)],
               sizeof(Cell) * static_cast<std::size_t>(kColumns * (kTextRows - 1)));
  blankRow(kTextRows);
  ++generation_;
}

void TextScreen::blankRow(int row) {
  std::fill_n(&cells_[index(row, 1)], kColumns, Cell{' ', fg_, kBlack});
}

}  // namespace nightjar::console
