#pragma once

#include <array>
#include <string>
#include <string_view>

#include "console/text_screen.h"

namespace nightjar::testing {

// A small terminal: just enough of a VT/xterm to replay what the reader sends (UTF-8 text, CR,
// LF, CUP, CUF, EL, ED, SGR, cursor visibility, autowrap) onto an 80-column grid of PC cells, 25
// rows or 24 (a new terminal window), so a test can compare what a terminal would show with
// what the model holds. Anything it does not understand fails the replay, so the encoder cannot
// quietly start sending something new, and so does anything that would scroll the window or
// place the cursor below its last row.
class VtModel {
 public:
  explicit VtModel(int rows = console::kRows) : rows_(rows) {}

  // Returns an empty string, or what went wrong.
  std::string feed(std::string_view bytes);

  [[nodiscard]] const console::Cell& at(int row, int column) const {
    return cells_[static_cast<std::size_t>((row - 1) * console::kColumns + (column - 1))];
  }
  [[nodiscard]] int row() const { return row_; }
  [[nodiscard]] int column() const { return column_; }
  [[nodiscard]] bool cursorVisible() const { return cursorVisible_; }
  [[nodiscard]] bool autowrap() const { return autowrap_; }

  // Every cell of the window's rows the same as the model's, blanks compared by what shows (a
  // space on black).
  [[nodiscard]] std::string differenceFrom(const console::TextScreen& screen) const;

 private:
  std::string csi(std::string_view params, char final);
  std::string put(std::uint8_t ch);

  std::array<console::Cell, console::kColumns * console::kRows> cells_{};
  int rows_;
  int row_ = 1;
  int column_ = 1;
  int fg_ = 7;
  bool bgBlack_ = false;
  bool cursorVisible_ = true;
  bool autowrap_ = true;
  bool pendingWrap_ = false;
};

}  // namespace nightjar::testing
