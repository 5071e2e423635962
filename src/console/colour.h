#pragma once

#include <cstdint>

namespace nightjar::console {

// A colour of the 16-colour PC text palette, numbered as the PC numbers them (1 is blue, 4 is red).
// Values 16-31 are the same colours blinking.
using Colour = std::uint8_t;

inline constexpr Colour kBlack = 0;
inline constexpr Colour kBlue = 1;
inline constexpr Colour kGreen = 2;
inline constexpr Colour kLightGrey = 7;
inline constexpr Colour kDarkGrey = 8;
inline constexpr Colour kLightBlue = 9;
inline constexpr Colour kLightGreen = 10;
inline constexpr Colour kBrightWhite = 15;

inline constexpr Colour kBlinkBit = 16;
inline constexpr Colour kHighestColour = 31;

}  // namespace nightjar::console
