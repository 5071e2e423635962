/*
 * Pins down two properties of KeyString: upper-casing changes a to z alone, and equality compares
 * the whole byte string. The two meet in extended keys, where a zero byte comes before the code,
 * so a code that equals a letter must not pass for that letter.
 */
#include "console/key_string.h"

#include <gtest/gtest.h>

namespace nightjar::console {
namespace {

const KeyString kY = KeyString::character('Y');

TEST(KeyString, UpperCasesOnlyTheAsciiLetters) {
  struct Case {
    KeyString in;
    KeyString out;
  };
  const Case cases[] = {
      {KeyString::character('y'), kY},
      {kY, kY},
      {KeyString::character('1'), KeyString::character('1')},
      {KeyString::character('q'), KeyString::character('Q')},
      {KeyString::character(0x82), KeyString::character(0x82)},  // é stays as it is
      {KeyString::character('{'), KeyString::character('{')},
      {KeyString::character(13), KeyString::character(13)},
      {KeyString::extended(0x68), KeyString::extended(0x48)},  // Alt-F1 folds, stays two bytes
      {KeyString::extended(0x51), KeyString::extended(0x51)},
      {kNoKey, kNoKey},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.in.bytes()));
    EXPECT_EQ(toUpperAscii(c.in), c.out);
  }
}

TEST(KeyString, EqualityIsByteForByteWithTheZeroByteAsData) {
  EXPECT_NE(KeyString::character('y'), kY);
  EXPECT_NE(KeyString::extended('Y'), kY) << "a longer string beginning with Y is not Y";
  EXPECT_NE(kNoKey, charString(13));
  EXPECT_EQ(kNoKey, KeyString{});
  EXPECT_EQ(charString(13), KeyString::character(13));
  // Page Down carries the code of "Q" and Alt-N that of "1": neither is that key.
  EXPECT_NE(KeyString::extended(0x51), KeyString::character('Q'));
  // Folding leaves 0x31 alone, and the leading zero byte still sets the result apart from the
  // one-byte "1".
  EXPECT_NE(toUpperAscii(KeyString::extended(0x31)), KeyString::character('1'));
  // The length 2 is given because a view built from the pointer alone would end at the zero byte.
  EXPECT_EQ(KeyString::extended(0x03).bytes(), std::string_view("\0\x03", 2));
}

}  // namespace
}  // namespace nightjar::console
