#include "protocol/character_set.h"

#include "console/cp437.h"
#include "protocol/eight_bit_glyphs.h"

namespace nightjar::protocol {

namespace {

constexpr char kShiftOut = 0x0E;  // SO: G1 into use
constexpr char kShiftIn = 0x0F;   // SI: G0 into use

}  // namespace

std::uint8_t cp437Byte(std::uint8_t ch) {
  switch (ch) {
    case 0x00:
      return ' ';  // the PC shows NUL as a blank; a client drops it and the cursor stays
    case 0x05:
      return 0x06;  // club: spade
    case 0x07:
      return 0xF9;  // bullet: the middle dot
    case 0x08:
    case 0x0A:
      return 0xDB;  // inverse bullet, inverse circle: a full block
    case 0x09:
      return 'o';  // circle
    case 0x0D:
      return 0x0E;  // quaver: the beamed pair
    case 0x1B:
      return 0x11;  // left arrow: the left-pointing triangle
    default:
      return ch;
  }
}

std::size_t CharacterSet::glyphBytes(std::uint8_t ch) const {
  return kind_ == Kind::Utf8 ? console::kCp437Utf8[ch].size : 1;
}

bool CharacterSet::showsWithoutShift(std::uint8_t ch) const {
  if (kind_ != Kind::EightBit) return true;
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
  if (kind_ == Kind::Cp437) {
    out += static_cast<char>(cp437Byte(ch));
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
