#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "console/text_screen.h"

namespace nightjar::console {

// What a screen reader hears for one row, where that is not simply the row's text: a row that is
// only decoration is said as its name ("NiGHTJaR logo", once for a block of rows that share it)
// or, with no name, left out (rules, rows of dots), and a row whose words sit in decoration says
// its words alone. A screen's title row is a heading as well.
struct RowSpeech {
  enum class Kind : std::uint8_t { AsShown, Decoration, Words };
  Kind kind = Kind::AsShown;
  std::string_view words;  // the decoration's name, or the row's words
  bool heading = false;    // the screen's title, which a screen reader can jump to
  friend bool operator==(const RowSpeech&, const RowSpeech&) = default;
};

// How each row of a screen is spoken: kept beside the screen, set where a page is drawn, and
// handed to a host with each wait. The PC's screen itself holds only cells; a host that speaks
// (the browser's live region) reads this.
class ScreenSpeech {
 public:
  void clear() { rows_.fill(RowSpeech{}); }
  void set(int row, RowSpeech speech) { rows_[static_cast<std::size_t>(row - 1)] = speech; }
  [[nodiscard]] const RowSpeech& at(int row) const {
    return rows_[static_cast<std::size_t>(row - 1)];
  }
  friend bool operator==(const ScreenSpeech&, const ScreenSpeech&) = default;

 private:
  std::array<RowSpeech, kRows> rows_{};
};

}  // namespace nightjar::console
