#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "console/key_string.h"

namespace nightjar::terminal {

// A key as a terminal names it, before it is turned into a PC key string.
// clang-format off
enum class KeyId : std::uint8_t {
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Up, Down, Right, Left, Home, End, PageUp, PageDown, Insert, Delete,
  Begin,    // the keypad's centre key (5 with Num Lock off)
  BackTab,  // Shift-Tab
  KpEnter, KpDivide, KpMultiply, KpMinus, KpPlus, KpDecimal, KpSeparator, KpEqual,
  Kp0, Kp1, Kp2, Kp3, Kp4, Kp5, Kp6, Kp7, Kp8, Kp9,
};
// clang-format on

// Modifier bits as xterm counts them; its modifier parameter is 1 + these bits.
inline constexpr std::uint8_t kShift = 1;
inline constexpr std::uint8_t kAlt = 2;
inline constexpr std::uint8_t kCtrl = 4;
// Any bit above these (Super, Hyper, Meta as its own key) leaves a key with no PC counterpart.
inline constexpr std::uint8_t kOtherModifiers = 0xF8;

struct KeySequence {
  std::string bytes;
  KeyId key;
  std::uint8_t modifiers;
};

// Every known key sequence, template rows expanded, sorted by bytes.
std::span<const KeySequence> keySequences();

enum class Match : std::uint8_t {
  Found,     // `sequence` is a prefix of the input (the rest of the input follows it)
  Partial,   // the input is a proper prefix of at least one sequence: wait for more
  NotFound,  // no sequence starts the input, nor could one
};
struct Lookup {
  Match match = Match::NotFound;
  const KeySequence* sequence = nullptr;
};

// Finds the sequence that begins `input`. No sequence is a prefix of another, so at most one can.
Lookup lookupKeySequence(std::string_view input);

// The PC key string of a key with modifiers; empty where the PC keyboard gives no result.
console::KeyString keyStringFor(KeyId key, std::uint8_t modifiers);

// Alt with a letter (either case), a digit, minus or equals: its extended code. Empty for any
// other character, as Alt with another sign gives nothing on the PC keyboard.
console::KeyString altCharacterKey(std::uint8_t ch);

}  // namespace nightjar::terminal
