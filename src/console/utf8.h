#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// UTF-8, the form in which the glyphs of code page 437 go out to a terminal or a page, and in
// which typed characters come back from both.
namespace nightjar::console {

// The UTF-8 form of one character: at most three bytes for a code page 437 glyph, four beyond
// the Basic Multilingual Plane.
struct Utf8Glyph {
  std::array<char, 4> bytes{};
  std::uint8_t size = 0;
  [[nodiscard]] constexpr std::string_view view() const { return {bytes.data(), size}; }
};

constexpr Utf8Glyph encodeUtf8(char32_t cp) {
  Utf8Glyph g;
  if (cp < 0x80) {
    g.bytes[0] = static_cast<char>(cp);
    g.size = 1;
  } else if (cp < 0x800) {
    g.bytes[0] = static_cast<char>(0xC0 | (cp >> 6));
    g.bytes[1] = static_cast<char>(0x80 | (cp & 0x3F));
    g.size = 2;
  } else if (cp < 0x10000) {
    g.bytes[0] = static_cast<char>(0xE0 | (cp >> 12));
    g.bytes[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    g.bytes[2] = static_cast<char>(0x80 | (cp & 0x3F));
    g.size = 3;
  } else {
    g.bytes[0] = static_cast<char>(0xF0 | (cp >> 18));
    g.bytes[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    g.bytes[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    g.bytes[3] = static_cast<char>(0x80 | (cp & 0x3F));
    g.size = 4;
  }
  return g;
}

struct Utf8 {
  enum Kind : std::uint8_t { Ok, Bad, Partial } kind;
  std::size_t length;  // bytes taken: the whole character, or the lone bad byte
  char32_t codePoint;
};

// Decodes the UTF-8 character at the start of `in`: strictly, with no overlong forms, surrogates
// or code points past U+10FFFF. A byte that cannot start or continue one is bad on its own, so
// the byte after it is decoded afresh; an empty input is bad too.
constexpr Utf8 decodeUtf8(std::string_view in) {
  const std::uint8_t lead = in.empty() ? 0 : static_cast<std::uint8_t>(in[0]);
  std::size_t extra = 0;
  char32_t cp = 0;
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
  if (!in.empty() && lead < 0x80) return {Utf8::Ok, 1, lead};
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2;
    cp = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3;
    cp = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing beyond U+10FFFF
  } else {
    return {Utf8::Bad, 1, 0};
  }
  for (std::size_t i = 1; i <= extra; ++i) {
    if (i >= in.size()) return {Utf8::Partial, in.size(), 0};
    const std::uint8_t b = static_cast<std::uint8_t>(in[i]);
    if (b < low || b > high) return {Utf8::Bad, 1, 0};
    low = 0x80;
    high = 0xBF;
    cp = (cp << 6) | (b & 0x3F);
  }
  return {Utf8::Ok, extra + 1, cp};
}

}  // namespace nightjar::console
