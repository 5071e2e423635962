#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// How the PC's glyphs go out to a terminal, and what that terminal's shifts are doing: the
// frame encoder draws through one of these and never looks at a glyph's bytes itself.
namespace nightjar::protocol {

class CharacterSet {
 public:
  enum class Kind : std::uint8_t {
    // Code page 437 as UTF-8: every glyph as it is, no shifts.
    Utf8,
    // One byte a glyph for a terminal that does not decode UTF-8, from ASCII, Latin-1 and the
    // DEC special graphics (eight_bit_glyphs.h): the graphics in G1, shifted in with SO and out
    // with SI, once ESC ) 0 has put them there.
    EightBit,
    // Code page 437 itself, one byte a glyph, for the clients BBS callers use (SyncTERM, Qodem,
    // PuTTY set to CP437), which draw each byte from the PC's font. The few glyphs whose codes
    // such a client takes as controls go out as the nearest other glyph (cp437Byte).
    Cp437,
  };

  explicit CharacterSet(Kind kind = Kind::Utf8) : kind_(kind) {}
  [[nodiscard]] Kind kind() const { return kind_; }

  // The bytes of the glyph itself, without any shift it needs.
  [[nodiscard]] std::size_t glyphBytes(std::uint8_t ch) const;
  // Whether the glyph shows in the set shifted in now, with no shift first.
  [[nodiscard]] bool showsWithoutShift(std::uint8_t ch) const;
  // Appends the glyph, with what must come first to show it.
  void put(std::uint8_t ch, std::string& out);
  // What the terminal's shifts and G1 hold is no longer known (after a clear the encoder
  // cannot vouch for, a notice, a hand-back): the next glyph that needs a set puts it in.
  void forget();
  // Bytes that put the terminal's usual set back (SI where shifts are used, else none): before a
  // notice's plain text, and when the display is handed back.
  [[nodiscard]] std::string_view plainTextBytes() const;

 private:
  enum class Shift : std::uint8_t { kUnknown, kIn, kOut };
  Kind kind_;
  Shift shift_ = Shift::kUnknown;
  bool graphicsInG1_ = false;
};

// The byte a CP437 client is sent for a glyph: the glyph's own code, but for the codes such a
// client acts on rather than draws (NUL, ENQ, BEL, BS, HT, LF, CR, ESC), which go out as the
// nearest glyph that is not one of them.
std::uint8_t cp437Byte(std::uint8_t ch);

}  // namespace nightjar::protocol
