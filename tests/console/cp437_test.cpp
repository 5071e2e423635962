/*
 * Checks the code page 437 tables in both directions: chosen bytes must give known UTF-8 text, and
 * the bytes from 0x20 to 0xFF must have distinct glyphs that, 0x7F aside, lead back to their byte.
 */
#include "console/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace nightjar::console {
namespace {

TEST(Cp437, ShowsThePcGlyphsTheIssueUsesAndTheRestOfThePage) {
  const std::pair<std::uint8_t, const char*> glyphs[] = {
      {0xB3, "│"}, {0xB4, "┤"}, {0xBF, "┐"}, {0xC0, "└"}, {0xC3, "├"},      {0xC4, "─"},
      {0xD9, "┘"}, {0xDA, "┌"}, {0xF8, "°"}, {0xF9, "∙"}, {0xFA, "·"},      {0xFE, "■"},
      {0x41, "A"}, {0x7F, "⌂"}, {0x81, "ü"}, {0x82, "é"}, {0x9C, "£"},      {0xB0, "░"},
      {0xDB, "█"}, {0xE1, "ß"}, {0xE3, "π"}, {0xFB, "√"}, {0xFF, "\u00A0"},
  };
  for (const auto& [byte, utf8] : glyphs) {
    EXPECT_EQ(kCp437Utf8[byte].view(), utf8) << "byte 0x" << std::hex << int{byte};
  }
}

TEST(Cp437, EveryPrintableByteHasItsOwnGlyphAndMapsBack) {
  std::set<std::string> seen;
  for (int b = 0x20; b <= 0xFF; ++b) {
    const std::string glyph(kCp437Utf8[static_cast<std::size_t>(b)].view());
    // insert reports false in second when an earlier byte already gave the same glyph.
    EXPECT_TRUE(seen.insert(glyph).second) << "byte 0x" << std::hex << b << " repeats a glyph";
    EXPECT_GE(static_cast<unsigned char>(glyph[0]), 0x20) << "a control character on screen";
    if (b != 0x7F) {
      EXPECT_EQ(cp437FromCodePoint(kCp437[static_cast<std::size_t>(b)]), b) << std::hex << b;
    }
  }
  // -1 means that no byte was found; control code 7 gets it too, not its own number.
  EXPECT_EQ(cp437FromCodePoint(U'€'), -1);
  EXPECT_EQ(cp437FromCodePoint(U'\x07'), -1);
}

}  // namespace
}  // namespace nightjar::console
