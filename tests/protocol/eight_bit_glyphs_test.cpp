/*
 * Checks the table that gives, for each CP437 byte, the byte and character set an 8-bit terminal
 * is sent. The first test holds each entry to the byte range of its set; the other two turn
 * entries back into Unicode with shownCharacter and compare what the reader would see. Failure
 * messages come from describe, which shows both glyphs as UTF-8.
 */
#include "protocol/eight_bit_glyphs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "console/cp437.h"
#include "console/utf8.h"

namespace nightjar::protocol {
namespace {

using Set = EightBitGlyph::Set;

// Indexes two tables with the value unchecked, so it must be 0 to 255.
std::string describe(int cp437) {
  const EightBitGlyph g = kCp437EightBit[static_cast<std::size_t>(cp437)];
  char hex[48];
  std::snprintf(hex, sizeof hex, "byte 0x%02X goes out as 0x%02X", cp437, g.byte);
  return std::string(hex) + " (" +
         std::string(console::kCp437Utf8[static_cast<std::size_t>(cp437)].view()) + " as " +
         std::string(console::encodeUtf8(shownCharacter(g)).view()) + ")";
}

TEST(EightBitGlyphs, EveryGlyphIsOnePrintableByteOfItsSet) {
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(describe(b));
    const EightBitGlyph g = kCp437EightBit[static_cast<std::size_t>(b)];
    switch (g.set) {
      // Text entries below must lie above 0x20, so a blank can pass only here, where no set has to
      // be chosen for it.
      case Set::kEither:
        EXPECT_EQ(g.byte, ' ');
        break;
      case Set::kText:
        // ASCII, or Latin-1 without 0xA0 and 0xFF, which a 94-character set in GR lacks.
        EXPECT_TRUE((g.byte > 0x20 && g.byte < 0x7F) || (g.byte >= 0xA1 && g.byte <= 0xFE));
        break;
      // For example, the corner 0xDA goes out as 'l', 0x6C.
      case Set::kGraphics:
        EXPECT_TRUE(g.byte >= 0x60 && g.byte <= 0x7E);
        break;
    }
  }
}

// Wherever ASCII, Latin-1 or the DEC special graphics have the PC's glyph, that glyph is sent.
TEST(EightBitGlyphs, ThePcsOwnGlyphWhereverTheTerminalHasIt) {
  // The search starts at the second entry, so a character found only in the first does not count
  // as available.
  auto inDecGraphics = [](char32_t c) {
    return std::find(kDecSpecialGraphics.begin() + 1, kDecSpecialGraphics.end(), c) !=
           kDecSpecialGraphics.end();
  };
  int exact = 0;
  for (int b = 0; b < 256; ++b) {
    const char32_t pc = console::kCp437[static_cast<std::size_t>(b)];
    const bool has = (pc >= 0x20 && pc < 0x7F) || (pc >= 0xA1 && pc <= 0xFE) || inDecGraphics(pc);
    if (!has) continue;
    // Counted because the loop skips what the terminal lacks: were nothing matched, it would pass
    // without comparing a glyph.
    ++exact;
    EXPECT_EQ(shownCharacter(kCp437EightBit[static_cast<std::size_t>(b)]), pc) << describe(b);
  }
  EXPECT_GT(exact, 95 + 40) << "ASCII, the accented letters, the single box lines";
}

// What the issue's own glyphs become, and some of the rest: the look-alikes that
// docs/terminals.md lists.
TEST(EightBitGlyphs, LookAlikesForTheRest) {
  const std::pair<std::uint8_t, const char*> glyphs[] = {
      {0xB3, "│"}, {0xB4, "┤"}, {0xBF, "┐"}, {0xC0, "└"}, {0xC3, "├"}, {0xC4, "─"}, {0xD9, "┘"},
      {0xDA, "┌"}, {0xF8, "°"}, {0xFA, "·"}, {0xF9, "·"}, {0xFE, "▒"}, {0xCD, "─"}, {0xBA, "│"},
      {0xC9, "┌"}, {0xCE, "┼"}, {0xB0, "▒"}, {0xDB, "▒"}, {0xDF, "▒"}, {0x98, "y"}, {0xFF, " "},
      {0x00, " "}, {0x07, "o"}, {0x18, "^"}, {0x1A, ">"}, {0xE0, "a"}, {0xF0, "="}, {0xFB, "v"},
  };
  for (const auto& [cp437, shown] : glyphs) {
    EXPECT_EQ(console::encodeUtf8(shownCharacter(kCp437EightBit[cp437])).view(), shown)
        << describe(cp437);
  }
}

}  // namespace
}  // namespace nightjar::protocol
