#include "protocol/character_set.h"

#include "console/cp437.h"
#include "protocol/eight_bit_glyphs.h"

namespace nightjar::protocol {

namespace {

constexpr char kShiftOut = 0x0E;  // SO: G1 into use
constexpr char kShiftIn = 0x0F;   // SI: G0 into use

}  // namespace

std::size_t CharacterSet::glyphBytes(std::uint8_t ch) const {
  return kind_ == Kind::EightBit ? 1 : console::kCp437Utf8[ch].size;
}

bool CharacterSet::showsWithoutShift(std::uint8_t ch) const {
  if (kind_ == Kind::Utf8) return true;
  switch (kCp437EightBit[ch].set) {
    case EightBitGlyph::Set::kEither:
      return true;
    case EightBitGlyph::Set::kText:
      return shift_ == Shift::kIn;
    case EightBitGlyph::Set::kGraphics:
      return shift_ == Shift::kOut;
  }
  return false;
}

void CharacterSet::put(std::uint8_t ch, std::string& out) {
  if (kind_ == Kind::Utf8) {
    out += console::kCp437Utf8[ch].view();
    return;
  }
  const EightBitGlyph glyph = kCp437EightBit[ch];
  if (glyph.set == EightBitGlyph::Set::kGraphics) {
    if (!graphicsInG1_) {
      out += "\x1b)0";  // G1: the DEC special graphics
      graphicsInG1_ = true;
    }
    if (shift_ != Shift::kOut) out += kShiftOut;
    shift_ = Shift::kOut;
  } else if (glyph.set == EightBitGlyph::Set::kText) {
    if (shift_ != Shift::kIn) out += kShiftIn;
    shift_ = Shift::kIn;
  }
  out += static_cast<char>(glyph.byte);
}

void CharacterSet::forget() {
  shift_ = Shift::kUnknown;
  graphicsInG1_ = false;
}

std::string_view CharacterSet::plainTextBytes() const {
  static constexpr char kSi[] = {kShiftIn, '\0'};
  return kind_ == Kind::EightBit ? std::string_view(kSi, 1) : std::string_view();
}

}  // namespace nightjar::protocol
