#pragma once

#include <charconv>
#include <cstddef>
#include <string>

// The control sequences the frame encoder moves the cursor and erases with, as values: each one
// knows both its bytes and how many they are, from the same fields, so what a plan costs can
// never differ from what it sends.
namespace nightjar::protocol::sequences {

// Rows and columns never reach 100: one digit or two.
constexpr std::size_t digits(int n) {
  return n >= 10 ? 2 : 1;
}

inline void appendNumber(int n, std::string& out) {
  char text[12];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, n);
  (void)ec;
  out.append(text, end);
}

// CUP, ESC [ row ; column H: the column left out when it is 1, and the row too at the top left.
struct Cup {
  int row = 1;
  int column = 1;

  [[nodiscard]] constexpr std::size_t size() const {
    if (row == 1 && column == 1) return 3;
    return 3 + digits(row) + (column > 1 ? 1 + digits(column) : 0);
  }
  void appendTo(std::string& out) const {
    out += "\x1b[";
    if (row != 1 || column != 1) appendNumber(row, out);
    if (column != 1) {
      out += ';';
      appendNumber(column, out);
    }
    out += 'H';
  }
};

// ESC [ n Final, with the count left out when it is 1.
template <char Final>
struct Counted {
  int count = 1;

  [[nodiscard]] constexpr std::size_t size() const { return count == 1 ? 3 : 3 + digits(count); }
  void appendTo(std::string& out) const {
    out += "\x1b[";
    if (count != 1) appendNumber(count, out);
    out += Final;
  }
};
using Cha = Counted<'G'>;  // to column n of this row
using Cuf = Counted<'C'>;  // n columns to the right
using Ech = Counted<'X'>;  // erase n characters from the cursor, which stays

// EL, ESC [ K: erase to the end of the line.
struct El {
  [[nodiscard]] static constexpr std::size_t size() { return 3; }
  static void appendTo(std::string& out) { out += "\x1b[K"; }
};

// CR, then this many LFs: to the start of a row at or below the cursor's. Each LF goes straight
// down even where the output is replayed through a terminal that turns LF into CR LF.
struct LineStart {
  int lineFeeds = 0;

  [[nodiscard]] constexpr std::size_t size() const {
    return 1 + static_cast<std::size_t>(lineFeeds);
  }
  void appendTo(std::string& out) const {
    out += '\r';
    out.append(static_cast<std::size_t>(lineFeeds), '\n');
  }
};

}  // namespace nightjar::protocol::sequences
