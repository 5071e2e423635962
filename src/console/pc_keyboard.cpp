#include "console/pc_keyboard.h"

#include "console/cp437.h"

namespace nightjar::console {

namespace {

using enum KeyId;

constexpr std::uint8_t functionKeyCode(std::uint8_t index, std::uint8_t modifiers) {
  // F1-F10 come in four blocks of ten; F11 and F12 were added later, in pairs.
  if (index < 10) {
    if ((modifiers & kAlt) != 0) return static_cast<std::uint8_t>(0x68 + index);
    if ((modifiers & kCtrl) != 0) return static_cast<std::uint8_t>(0x5E + index);
    if ((modifiers & kShift) != 0) return static_cast<std::uint8_t>(0x54 + index);
    return static_cast<std::uint8_t>(0x3B + index);
  }
  const auto pair = static_cast<std::uint8_t>(index - 10);
  if ((modifiers & kAlt) != 0) return static_cast<std::uint8_t>(0x8B + pair);
  if ((modifiers & kCtrl) != 0) return static_cast<std::uint8_t>(0x89 + pair);
  if ((modifiers & kShift) != 0) return static_cast<std::uint8_t>(0x87 + pair);
  return static_cast<std::uint8_t>(0x85 + pair);
}

// What the PC keyboard gives for its cursor, editing and keypad keys.
struct PcKey {
  KeyId key;
  std::uint8_t plain;  // the extended code, or the character for keypad keys
  std::uint8_t ctrl;   // with Ctrl; 0 where Ctrl gives no result
};

// clang-format off
constexpr PcKey kEditingKeys[] = {
    {Home,        0x47, 0x77},
    {Up,          0x48, 0},
    {PageUp,      0x49, 0x84},
    {Left,        0x4B, 0x73},
    {Right,       0x4D, 0x74},
    {End,         0x4F, 0x75},
    {Down,        0x50, 0},
    {PageDown,    0x51, 0x76},
    {Insert,      0x52, 0},
    {Delete,      0x53, 0},
};

constexpr PcKey kKeypadCharacters[] = {
    {KpEnter,     13,   10},       // Ctrl with the keypad's Enter is the PC's line feed
    {KpDivide,    '/',  0},
    {KpMultiply,  '*',  0},
    {KpMinus,     '-',  0},
    {KpPlus,      '+',  0},
    {KpDecimal,   '.',  0},
    {KpSeparator, ',',  0},
    {KpEqual,     '=',  0},
    {Kp0,         '0',  0},
    {Kp1,         '1',  0},
    {Kp2,         '2',  0},
    {Kp3,         '3',  0},
    {Kp4,         '4',  0},
    {Kp5,         '5',  0},
    {Kp6,         '6',  0},
    {Kp7,         '7',  0},
    {Kp8,         '8',  0},
    {Kp9,         '9',  0},
};
// clang-format on

template <std::size_t N>
const PcKey* findPcKey(const PcKey (&keys)[N], KeyId key) {
  for (const PcKey& k : keys) {
    if (k.key == key) return &k;
  }
  return nullptr;
}

}  // namespace

KeyString keyStringFor(KeyId key, std::uint8_t modifiers) {
  if ((modifiers & kOtherModifiers) != 0) return kNoKey;
  if (key >= F1 && key <= F12) {
    return KeyString::extended(functionKeyCode(static_cast<std::uint8_t>(key), modifiers));
  }
  if (const PcKey* k = findPcKey(kEditingKeys, key)) {
    // The PC keyboard does not tell Shift apart on these keys, and Alt with them gives nothing.
    if ((modifiers & kAlt) != 0) return kNoKey;
    if ((modifiers & kCtrl) != 0) return k->ctrl != 0 ? KeyString::extended(k->ctrl) : kNoKey;
    return KeyString::extended(k->plain);
  }
  if (key == BackTab) {
    return (modifiers & ~kShift) == 0 ? KeyString::extended(0x0F) : kNoKey;
  }
  if (const PcKey* k = findPcKey(kKeypadCharacters, key)) {
    // Ctrl or Alt with any other keypad key gives nothing; Shift changes nothing.
    if (modifiers == kCtrl && k->ctrl != 0) return KeyString::character(k->ctrl);
    if ((modifiers & (kCtrl | kAlt)) != 0) return kNoKey;
    return KeyString::character(k->plain);
  }
  return kNoKey;  // Begin
}

KeyString altCharacterKey(std::uint8_t ch) {
  // The scan codes of the letter rows, as the PC keyboard lays them out.
  static constexpr std::uint8_t kLetters[26] = {
      0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
      0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
  };
  if (ch >= 'A' && ch <= 'Z') ch = static_cast<std::uint8_t>(ch | 0x20);
  if (ch >= 'a' && ch <= 'z') return KeyString::extended(kLetters[ch - 'a']);
  if (ch >= '1' && ch <= '9')
    return KeyString::extended(static_cast<std::uint8_t>(0x78 + ch - '1'));
  if (ch == '0') return KeyString::extended(0x81);
  if (ch == '-') return KeyString::extended(0x82);
  if (ch == '=') return KeyString::extended(0x83);
  return kNoKey;
}

KeyString ctrlCharacter(char32_t code) {
  if ((code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z')) {
    return KeyString::character(static_cast<std::uint8_t>(code & 0x1F));
  }
  switch (code) {
    case '2':
    case '@':
    case ' ':
      return KeyString::extended(0x03);
    case '[':
      return KeyString::character(27);
    case '\\':
      return KeyString::character(28);
    case ']':
      return KeyString::character(29);
    case '6':
    case '^':
      return KeyString::character(30);
    case '-':
    case '_':
      return KeyString::character(31);
    default:
      return kNoKey;
  }
}

KeyString typedCode(std::uint8_t code) {
  // The PC's keyboard handler swallows 0xFD however it was typed.
  return code == 0xFD ? kNoKey : KeyString::character(code);
}

KeyString characterKey(char32_t codePoint) {
  const int code = cp437FromCodePoint(codePoint);
  return code < 0 ? kNoKey : typedCode(static_cast<std::uint8_t>(code));
}

KeyString controlKeyFor(ControlKey key, std::uint8_t modifiers) {
  if ((modifiers & kOtherModifiers) != 0) return kNoKey;
  const bool shift = (modifiers & kShift) != 0;
  const bool alt = (modifiers & kAlt) != 0;
  const bool ctrl = (modifiers & kCtrl) != 0;
  // Alt with any of these gives nothing on the PC keyboard.
  if (alt) return kNoKey;
  switch (key) {
    case ControlKey::Escape:
      return KeyString::character(27);
    case ControlKey::Enter:
      return KeyString::character(ctrl ? 10 : 13);  // Ctrl-Enter is the PC's line feed
    case ControlKey::Tab:
      if (ctrl) return kNoKey;
      return shift ? KeyString::extended(0x0F) : KeyString::character(9);
    case ControlKey::Backspace:
      return KeyString::character(ctrl ? 127 : 8);  // Ctrl-Backspace is the PC's DEL
  }
  return kNoKey;
}

KeyString pcKeyFor(const HostKey& key) {
  switch (key.kind) {
    case HostKey::Kind::Named:
      return keyStringFor(key.id, key.modifiers);
    case HostKey::Kind::Control:
      return controlKeyFor(key.control, key.modifiers);
    case HostKey::Kind::Character:
      return characterKeyWith(key.character, key.modifiers);
  }
  return kNoKey;
}

KeyString characterKeyWith(char32_t code, std::uint8_t modifiers) {
  if ((modifiers & kOtherModifiers) != 0) return kNoKey;
  if (code < 0x20 || code > 0x10FFFF || (code >= 0xE000 && code <= 0xF8FF)) return kNoKey;
  const bool alt = (modifiers & kAlt) != 0;
  if ((modifiers & kCtrl) != 0) return alt ? kNoKey : ctrlCharacter(code);
  if (alt) {
    // The PC's Alt-Space is a plain space; Alt with the other keys has codes only for letters,
    // digits, minus and equals.
    if (code == ' ') return KeyString::character(' ');
    return code < 0x80 ? altCharacterKey(static_cast<std::uint8_t>(code)) : kNoKey;
  }
  return characterKey(code);
}

}  // namespace nightjar::console
