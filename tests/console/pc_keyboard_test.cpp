/*
 * Checks how a key and its modifiers become the byte string a PC program would read. Named keys go
 * through keyStringFor with a modifier mask, character keys held with Alt through altCharacterKey,
 * and kNoKey is the answer where the PC has no code.
 */
#include "console/pc_keyboard.h"

#include <gtest/gtest.h>

#include <string>

#include "support/key_text.h"

namespace nightjar::console {
namespace {

using testing::ch;
using testing::ext;
using testing::hex;

TEST(PcKeyboard, ModifierRulesOfThePcKeyboard) {
  struct Case {
    KeyId key;
    // Bits joined with |, so several modifiers can be held at once; 0 means none.
    std::uint8_t modifiers;
    KeyString expected;
  };
  const Case cases[] = {
      // Alt beats Ctrl beats Shift on function keys.
      {KeyId::F1, kAlt | kCtrl | kShift, ext(0x68)},
      {KeyId::F12, kCtrl | kShift, ext(0x8A)},
      {KeyId::F6, kShift, ext(0x59)},
      // Alt with a cursor key gives nothing; Shift is not told apart.
      {KeyId::Left, kAlt, kNoKey},
      {KeyId::PageDown, kShift, ext(0x51)},
      {KeyId::BackTab, kCtrl | kShift, kNoKey},
      {KeyId::KpEnter, kCtrl, ch(10)},
      {KeyId::KpEnter, kAlt, kNoKey},
      {KeyId::KpPlus, kShift, ch('+')},
      {KeyId::KpMinus, kCtrl, kNoKey},
      {KeyId::KpDivide, kAlt, kNoKey},
      {KeyId::Begin, 0, kNoKey},
      // Super, Hyper and Meta have no PC counterpart.
      {KeyId::F1, 8, kNoKey},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.key));
    EXPECT_EQ(hex(keyStringFor(c.key, c.modifiers).bytes()), hex(c.expected.bytes()));
  }
}

TEST(PcKeyboard, AltCharacterKeysFollowThePcScanCodes) {
  // Codes count up along a keyboard row: q is 0x10, so P, nine keys further, is 0x19. Likewise a
  // is 0x1E and L, eight keys on, 0x26.
  EXPECT_EQ(altCharacterKey('q'), ext(0x10));
  EXPECT_EQ(altCharacterKey('P'), ext(0x19));
  EXPECT_EQ(altCharacterKey('a'), ext(0x1E));
  EXPECT_EQ(altCharacterKey('L'), ext(0x26));
  EXPECT_EQ(altCharacterKey('z'), ext(0x2C));
  EXPECT_EQ(altCharacterKey('m'), ext(0x32));
  EXPECT_EQ(altCharacterKey('1'), ext(0x78));
  EXPECT_EQ(altCharacterKey('9'), ext(0x80));
  EXPECT_EQ(altCharacterKey('0'), ext(0x81));
  EXPECT_EQ(altCharacterKey('-'), ext(0x82));
  EXPECT_EQ(altCharacterKey('='), ext(0x83));
  // Punctuation gives nothing here, apart from the minus and equals signs checked above.
  for (const char sign : std::string_view(",./;'`\\[]!@")) {
    EXPECT_EQ(altCharacterKey(static_cast<std::uint8_t>(sign)), kNoKey) << sign;
  }
}

}  // namespace
}  // namespace nightjar::console
