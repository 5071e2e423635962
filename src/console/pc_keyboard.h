#pragma once

#include <cstdint>

#include "console/key_string.h"

// What the PC keyboard gives for a key and the modifiers held with it, whichever host reported
// the keystroke: the terminal's escape sequences and the browser's key events both end here.
namespace nightjar::console {

// A key that produces no character of its own (or one that differs by modifier), as a host
// names it before it becomes a PC key string.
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

// The PC key string of a key with modifiers; empty where the PC keyboard gives no result.
KeyString keyStringFor(KeyId key, std::uint8_t modifiers);

// Alt with a letter (either case), a digit, minus or equals: its extended code. Empty for any
// other character, as Alt with another sign gives nothing on the PC keyboard.
KeyString altCharacterKey(std::uint8_t ch);

// Ctrl with a character key: letters 1-26, the NUL key, and the five signs that have control
// codes. Empty for every other character.
KeyString ctrlCharacter(char32_t code);

// A character code as the PC keyboard delivers it: every code but 0xFD, which gives nothing.
KeyString typedCode(std::uint8_t code);

// A typed character as its code page 437 code; empty where the code page has no such glyph.
KeyString characterKey(char32_t codePoint);

// The keys that type a control code, as a host tells them apart from Ctrl with a letter.
enum class ControlKey : std::uint8_t { Escape, Enter, Tab, Backspace };

// Escape, Enter, Tab and Backspace with modifiers, as the PC keyboard gives them.
KeyString controlKeyFor(ControlKey key, std::uint8_t modifiers);

// A key that types `code` (its character without Shift, or with it where the host only reports
// that) pressed with `modifiers`: Ctrl and Alt forms as the PC gives them, else the character.
KeyString characterKeyWith(char32_t code, std::uint8_t modifiers);

// A keystroke as a host tells it, whichever host: a named key, one of the keys that type a
// control code, or a character, with the modifiers held. Both hosts make one of these and turn
// it into the PC's key string with pcKeyFor, the one place the PC's rules are applied.
struct HostKey {
  enum class Kind : std::uint8_t { Named, Control, Character };
  Kind kind = Kind::Character;
  KeyId id = KeyId::F1;
  ControlKey control = ControlKey::Escape;
  char32_t character = 0;
  std::uint8_t modifiers = 0;

  static constexpr HostKey named(KeyId id, std::uint8_t modifiers) {
    return {Kind::Named, id, ControlKey::Escape, 0, modifiers};
  }
  static constexpr HostKey controlKey(ControlKey key, std::uint8_t modifiers) {
    return {Kind::Control, KeyId::F1, key, 0, modifiers};
  }
  static constexpr HostKey typed(char32_t character, std::uint8_t modifiers) {
    return {Kind::Character, KeyId::F1, ControlKey::Escape, character, modifiers};
  }
};

// What the PC keyboard gives for the keystroke; empty where it gives no result.
KeyString pcKeyFor(const HostKey& key);

}  // namespace nightjar::console
