#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "console/colour.h"

namespace nightjar::console {

inline constexpr int kColumns = 80;
inline constexpr int kRows = 25;
inline constexpr int kTextRows = 24;  // line ends and scrolling act on rows 1-24 only
inline constexpr int kFullRowColumn =
    kColumns + 1;  // cursor column meaning "row full, wrap pending"

struct Cell {
  std::uint8_t ch = ' ';
  Colour fg = kLightGrey;
  Colour bg = kBlack;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// Whether two cells look the same on the screen: a blank shows only its background, which is
// always black, whatever foreground it was made in.
constexpr bool looksAlike(const Cell& a, const Cell& b) {
  return a.ch == b.ch && (a.ch == ' ' || a.fg == b.fg);
}

struct Cursor {
  int row = 1;
  int column = 1;
  friend bool operator==(const Cursor&, const Cursor&) = default;
};

// The PC's fatal "Illegal function call": a moveTo off the screen or a colour above 31.
class IllegalFunctionCall : public std::runtime_error {
 public:
  IllegalFunctionCall() : std::runtime_error("Illegal function call") {}
};

// The 80x25 character screen as the reader draws on it: cells, one cursor with a deferred wrap at
// column 81, and a foreground colour that persists across line ends, moves and clears.
// A pure model: presenting it on a terminal is the host layer's job.
class TextScreen {
 public:
  using Cells = std::array<Cell, kColumns * kRows>;

  TextScreen();

  void clear();
  void setColour(int fg);
  void moveTo(int row, int column);
  void write(std::string_view text);
  void writeLine(std::string_view text);

  [[nodiscard]] const Cell& at(int row, int column) const { return cells_[index(row, column)]; }
  [[nodiscard]] const Cells& cells() const { return cells_; }
  [[nodiscard]] Cursor cursor() const { return cursor_; }
  [[nodiscard]] Colour colour() const { return fg_; }

  // Bumped by every operation that can change a cell, so a presenter can skip an unchanged model.
  [[nodiscard]] std::uint64_t generation() const { return generation_; }

 private:
  static constexpr std::size_t index(int row, int column) {
    return static_cast<std::size_t>((row - 1) * kColumns + (column - 1));
  }
  void lineEnd();
  void scrollTextArea();
  void blankRow(int row);

  Cells cells_{};
  Cursor cursor_{};
  Colour fg_ = kLightGrey;
  std::uint64_t generation_ = 0;
};

}  // namespace nightjar::console
