#pragma once

#include <array>

namespace nightjar::testing {

// The PC colour number of a terminal's palette entry 0-15. SGR numbers its eight colours black,
// red, green, yellow, blue, magenta, cyan, white; the PC numbers the same colours 0, 4, 2, 6, 1,
// 5, 3, 7. Entries 8-15 are the bright ones on both.
constexpr int pcColourOfAnsi(int ansi) {
  constexpr std::array<int, 8> kPcOfAnsi = {0, 4, 2, 6, 1, 5, 3, 7};
  return ansi < 8 ? kPcOfAnsi[static_cast<std::size_t>(ansi)]
                  : 8 + kPcOfAnsi[static_cast<std::size_t>(ansi - 8)];
}

}  // namespace nightjar::testing
