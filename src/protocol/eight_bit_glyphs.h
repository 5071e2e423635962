#pragma once

#include <array>
#include <cstdint>

namespace nightjar::protocol {

// How each code page 437 glyph goes out to a terminal that does not decode UTF-8 (xterm +u8, a
// terminal under LANG=C): one byte per cell, from what such a terminal has. That is ASCII,
// Latin-1 in bytes 0xA1-0xFE, and the DEC special graphics set (the VT100's line drawing) for
// the box lines and a few signs. Bytes 0x80-0x9F are never used: such a terminal takes them as
// C1 controls (0x90 opens a device control string, 0x98 a string that swallows all text after
// it). Nor is any control character: every entry shows as one glyph in one cell.
//
// Where the terminal has the PC's glyph itself (a box line, an accented letter, °, ·, ±, ≤, π)
// that glyph is used; the rest become the glyph that looks most like them: double box lines
// their single ones, the shaded and solid blocks and ■ the DEC checkerboard ▒, ∙ and • the dot
// or o, arrows and Greek letters ASCII look-alikes.
struct EightBitGlyph {
  enum class Set : std::uint8_t {
    kEither,    // a space, the same in both sets
    kText,      // ASCII or Latin-1, with G0 (ASCII) shifted in
    kGraphics,  // 0x5F-0x7E with G1, the DEC special graphics, shifted in (SO)
  };
  std::uint8_t byte = ' ';
  Set set = Set::kEither;
};

// What the DEC special graphics set shows for bytes 0x5F-0x7E.
inline constexpr std::array<char32_t, 32> kDecSpecialGraphics = {
    0x00A0, 0x25C6, 0x2592, 0x2409, 0x240C, 0x240D, 0x240A, 0x00B0,  // _ ` a b c d e f
    0x00B1, 0x2424, 0x240B, 0x2518, 0x2510, 0x250C, 0x2514, 0x253C,  // g h i j k l m n
    0x23BA, 0x23BB, 0x2500, 0x23BC, 0x23BD, 0x251C, 0x2524, 0x2534,  // o p q r s t u v
    0x252C, 0x2502, 0x2264, 0x2265, 0x03C0, 0x2260, 0x00A3, 0x00B7,  // w x y z { | } ~
};

// The character a terminal that takes the glyph's byte as ASCII or Latin-1, or with the DEC
// special graphics shifted in, shows for it.
constexpr char32_t shownCharacter(EightBitGlyph g) {
  if (g.set == EightBitGlyph::Set::kGraphics) {
    return kDecSpecialGraphics[static_cast<std::size_t>(g.byte - 0x5F)];
  }
  return g.byte;
}

inline constexpr std::array<EightBitGlyph, 256> kCp437EightBit = [] {
  using Set = EightBitGlyph::Set;
  constexpr Set T = Set::kText;
  constexpr Set G = Set::kGraphics;
  std::array<EightBitGlyph, 256> table{};  // spaces: so are 0x00, 0x20 and 0xFF (no-break space)
  for (int b = 0x21; b < 0x7F; ++b)
    table[static_cast<std::size_t>(b)] = {static_cast<std::uint8_t>(b), T};
  struct Entry {
    std::uint8_t cp437;
    std::uint8_t byte;
    Set set;
  };
  // clang-format off
  constexpr Entry kEntries[] = {
      // The PC's glyphs in the control range.
      {0x01, '@', T},   // ☺
      {0x02, '@', T},   // ☻
      {0x03, '*', T},   // ♥
      {0x04, '`', G},   // ♦ as ◆
      {0x05, '*', T},   // ♣
      {0x06, '*', T},   // ♠
      {0x07, 'o', T},   // •
      {0x08, 'a', G},   // ◘ as ▒
      {0x09, 'o', T},   // ○
      {0x0A, 'O', T},   // ◙
      {0x0B, 'o', T},   // ♂
      {0x0C, '+', T},   // ♀
      {0x0D, 'd', T},   // ♪
      {0x0E, 'd', T},   // ♫
      {0x0F, '*', T},   // ☼
      {0x10, '>', T},   // ►
      {0x11, '<', T},   // ◄
      {0x12, '|', T},   // ↕
      {0x13, '!', T},   // ‼
      {0x14, 0xB6, T},  // ¶
      {0x15, 0xA7, T},  // §
      {0x16, '-', T},   // ▬
      {0x17, '|', T},   // ↨
      {0x18, '^', T},   // ↑
      {0x19, 'v', T},   // ↓
      {0x1A, '>', T},   // →
      {0x1B, '<', T},   // ←
      {0x1C, 'm', G},   // ∟ as └
      {0x1D, '-', T},   // ↔
      {0x1E, '^', T},   // ▲
      {0x1F, 'v', T},   // ▼
      {0x7F, '^', T},   // ⌂
      // Letters and signs that Latin-1 has.
      {0x80, 0xC7, T},  // Ç
      {0x81, 0xFC, T},  // ü
      {0x82, 0xE9, T},  // é
      {0x83, 0xE2, T},  // â
      {0x84, 0xE4, T},  // ä
      {0x85, 0xE0, T},  // à
      {0x86, 0xE5, T},  // å
      {0x87, 0xE7, T},  // ç
      {0x88, 0xEA, T},  // ê
      {0x89, 0xEB, T},  // ë
      {0x8A, 0xE8, T},  // è
      {0x8B, 0xEF, T},  // ï
      {0x8C, 0xEE, T},  // î
      {0x8D, 0xEC, T},  // ì
      {0x8E, 0xC4, T},  // Ä
      {0x8F, 0xC5, T},  // Å
      {0x90, 0xC9, T},  // É
      {0x91, 0xE6, T},  // æ
      {0x92, 0xC6, T},  // Æ
      {0x93, 0xF4, T},  // ô
      {0x94, 0xF6, T},  // ö
      {0x95, 0xF2, T},  // ò
      {0x96, 0xFB, T},  // û
      {0x97, 0xF9, T},  // ù
      {0x98, 'y', T},   // ÿ, since 0xFF is no glyph where GR holds a 94-character set
      {0x99, 0xD6, T},  // Ö
      {0x9A, 0xDC, T},  // Ü
      {0x9B, 0xA2, T},  // ¢
      {0x9C, 0xA3, T},  // £
      {0x9D, 0xA5, T},  // ¥
      {0x9E, 'P', T},   // ₧
      {0x9F, 'f', T},   // ƒ
      {0xA0, 0xE1, T},  // á
      {0xA1, 0xED, T},  // í
      {0xA2, 0xF3, T},  // ó
      {0xA3, 0xFA, T},  // ú
      {0xA4, 0xF1, T},  // ñ
      {0xA5, 0xD1, T},  // Ñ
      {0xA6, 0xAA, T},  // ª
      {0xA7, 0xBA, T},  // º
      {0xA8, 0xBF, T},  // ¿
      {0xA9, 0xAC, T},  // ⌐ as ¬
      {0xAA, 0xAC, T},  // ¬
      {0xAB, 0xBD, T},  // ½
      {0xAC, 0xBC, T},  // ¼
      {0xAD, 0xA1, T},  // ¡
      {0xAE, 0xAB, T},  // «
      {0xAF, 0xBB, T},  // »
      // Shades and box lines: the DEC checkerboard and line drawing, double lines as single.
      {0xB0, 'a', G},   // ░ as ▒
      {0xB1, 'a', G},   // ▒
      {0xB2, 'a', G},   // ▓ as ▒
      {0xB3, 'x', G},   // │
      {0xB4, 'u', G},   // ┤
      {0xB5, 'u', G},   // ╡
      {0xB6, 'u', G},   // ╢
      {0xB7, 'k', G},   // ╖
      {0xB8, 'k', G},   // ╕
      {0xB9, 'u', G},   // ╣
      {0xBA, 'x', G},   // ║
      {0xBB, 'k', G},   // ╗
      {0xBC, 'j', G},   // ╝
      {0xBD, 'j', G},   // ╜
      {0xBE, 'j', G},   // ╛
      {0xBF, 'k', G},   // ┐
      {0xC0, 'm', G},   // └
      {0xC1, 'v', G},   // ┴
      {0xC2, 'w', G},   // ┬
      {0xC3, 't', G},   // ├
      {0xC4, 'q', G},   // ─
      {0xC5, 'n', G},   // ┼
      {0xC6, 't', G},   // ╞
      {0xC7, 't', G},   // ╟
      {0xC8, 'm', G},   // ╚
      {0xC9, 'l', G},   // ╔
      {0xCA, 'v', G},   // ╩
      {0xCB, 'w', G},   // ╦
      {0xCC, 't', G},   // ╠
      {0xCD, 'q', G},   // ═
      {0xCE, 'n', G},   // ╬
      {0xCF, 'v', G},   // ╧
      {0xD0, 'v', G},   // ╨
      {0xD1, 'w', G},   // ╤
      {0xD2, 'w', G},   // ╥
      {0xD3, 'm', G},   // ╙
      {0xD4, 'm', G},   // ╘
      {0xD5, 'l', G},   // ╒
      {0xD6, 'l', G},   // ╓
      {0xD7, 'n', G},   // ╫
      {0xD8, 'n', G},   // ╪
      {0xD9, 'j', G},   // ┘
      {0xDA, 'l', G},   // ┌
      {0xDB, 'a', G},   // █ as ▒
      {0xDC, 'a', G},   // ▄ as ▒
      {0xDD, 'a', G},   // ▌ as ▒
      {0xDE, 'a', G},   // ▐ as ▒
      {0xDF, 'a', G},   // ▀ as ▒
      // Greek letters and mathematical signs.
      {0xE0, 'a', T},   // α
      {0xE1, 0xDF, T},  // ß
      {0xE2, 'G', T},   // Γ
      {0xE3, '{', G},   // π
      {0xE4, 'S', T},   // Σ
      {0xE5, 's', T},   // σ
      {0xE6, 0xB5, T},  // µ
      {0xE7, 't', T},   // τ
      {0xE8, 'F', T},   // Φ
      {0xE9, 'O', T},   // Θ
      {0xEA, 'O', T},   // Ω
      {0xEB, 'd', T},   // δ
      {0xEC, '8', T},   // ∞
      {0xED, 0xF8, T},  // φ as ø
      {0xEE, 'e', T},   // ε
      {0xEF, 'n', T},   // ∩
      {0xF0, '=', T},   // ≡
      {0xF1, 0xB1, T},  // ±
      {0xF2, 'z', G},   // ≥
      {0xF3, 'y', G},   // ≤
      {0xF4, '|', T},   // ⌠
      {0xF5, '|', T},   // ⌡
      {0xF6, 0xF7, T},  // ÷
      {0xF7, '~', T},   // ≈
      {0xF8, 'f', G},   // °
      {0xF9, '~', G},   // ∙ as ·
      {0xFA, '~', G},   // ·
      {0xFB, 'v', T},   // √
      {0xFC, 'n', T},   // ⁿ
      {0xFD, 0xB2, T},  // ²
      {0xFE, 'a', G},   // ■ as ▒
  };
  // clang-format on
  for (const Entry& e : kEntries) table[e.cp437] = {e.byte, e.set};
  return table;
}();

}  // namespace nightjar::protocol
