/*
 * Checks the table that maps terminal escape sequences to PC key strings. A list of terminfo rows
 * drives one parameterised test: the bytes go through lookupKeySequence, and the key and modifiers
 * of the entry found go through keyStringFor. Other tests walk keySequences() for rules that
 * concern the table as a whole, such as prefixes between neighbours, the form and length of a
 * sequence, and the expanded modifier rows. The last one pins down the three answers a lookup can
 * give. The tests share only the table, so they can run in any order.
 */
#include "protocol/key_table.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

#include "protocol/key_decoder.h"
#include "support/key_text.h"

namespace nightjar::protocol {
namespace {

using namespace nightjar::console;

using testing::ch;
using testing::ext;

// Bytes with a trailing space, so two sequences side by side read apart.
std::string hex(std::string_view bytes) {
  // Inside nightjar, testing:: names the project's own helpers, and gtest has to be written
  // ::testing. The qualified name also matters here because a bare hex would call this function
  // again.
  return testing::hex(bytes) + " ";
}

// Key capabilities as Debian's ncurses-term describes them (infocmp -x -1 <entry>), with the PC
// key string each must give. Each entry's rows are the ones its family adds to the others.
struct TerminfoCase {
  // Used for the trace and the test name only. The lookup is not told which terminal is in use, so
  // bytes listed by several entries must mean one key: \x1b[1~ is Home for linux and screen, and
  // vt220's Find maps to it too.
  const char* entry;
  // The terminfo name, in some rows followed by a space and a note for the reader. The test name
  // uses only the part before the space.
  const char* capability;
  std::string_view bytes;
  // kNoKey marks a sequence the table must know but that gives no PC key. The lookup still has to
  // answer Found for it; only the conversion comes out as kNoKey.
  KeyString expected;
};

// The digit after the semicolon is 1 plus the modifier bits Shift 1, Alt 2 and Ctrl 4, so 2 is
// Shift, 3 Alt, 5 Ctrl and 6 Ctrl-Shift. Shift gives way to Ctrl and Alt: Ctrl-Shift-F4 gives 0x61
// like Ctrl-F4, and Alt-Shift-F1 gives 0x68 like Alt-F1. F1 to F10 run from 0x3B to 0x44, while
// F11 and F12 start apart at 0x85, in pairs for plain, Shift, Ctrl and Alt.
const TerminfoCase kTerminfo[] = {
    // xterm-256color, and the same rows in vte-256color, alacritty, kitty, foot, ms-terminal,
    // st-256color, tmux-256color.
    {"xterm-256color", "kf1", "\x1bOP", ext(0x3B)},
    {"xterm-256color", "kf4", "\x1bOS", ext(0x3E)},
    {"xterm-256color", "kf5", "\x1b[15~", ext(0x3F)},
    {"xterm-256color", "kf10", "\x1b[21~", ext(0x44)},
    {"xterm-256color", "kf11", "\x1b[23~", ext(0x85)},
    {"xterm-256color", "kf12", "\x1b[24~", ext(0x86)},
    {"xterm-256color", "kf13 (Shift-F1)", "\x1b[1;2P", ext(0x54)},
    {"xterm-256color", "kf15 (Shift-F3)", "\x1b[1;2R", ext(0x56)},
    {"xterm-256color", "kf22 (Shift-F10)", "\x1b[21;2~", ext(0x5D)},
    {"xterm-256color", "kf23 (Shift-F11)", "\x1b[23;2~", ext(0x87)},
    {"xterm-256color", "kf24 (Shift-F12)", "\x1b[24;2~", ext(0x88)},
    {"xterm-256color", "kf25 (Ctrl-F1)", "\x1b[1;5P", ext(0x5E)},
    {"xterm-256color", "kf34 (Ctrl-F10)", "\x1b[21;5~", ext(0x67)},
    {"xterm-256color", "kf35 (Ctrl-F11)", "\x1b[23;5~", ext(0x89)},
    {"xterm-256color", "kf36 (Ctrl-F12)", "\x1b[24;5~", ext(0x8A)},
    {"xterm-256color", "kf40 (Ctrl-Shift-F4)", "\x1b[1;6S", ext(0x61)},
    {"xterm-256color", "kf49 (Alt-F1)", "\x1b[1;3P", ext(0x68)},
    {"xterm-256color", "kf58 (Alt-F10)", "\x1b[21;3~", ext(0x71)},
    {"xterm-256color", "kf59 (Alt-F11)", "\x1b[23;3~", ext(0x8B)},
    {"xterm-256color", "kf60 (Alt-F12)", "\x1b[24;3~", ext(0x8C)},
    {"xterm-256color", "kf61 (Alt-Shift-F1)", "\x1b[1;4P", ext(0x68)},
    {"xterm-256color", "kcuu1", "\x1bOA", ext(0x48)},
    {"xterm-256color", "kcud1", "\x1bOB", ext(0x50)},
    {"xterm-256color", "kcub1", "\x1bOD", ext(0x4B)},
    {"xterm-256color", "kcuf1", "\x1bOC", ext(0x4D)},
    {"xterm-256color", "khome", "\x1bOH", ext(0x47)},
    {"xterm-256color", "kend", "\x1bOF", ext(0x4F)},
    {"xterm-256color", "kich1", "\x1b[2~", ext(0x52)},
    {"xterm-256color", "kdch1", "\x1b[3~", ext(0x53)},
    {"xterm-256color", "kpp", "\x1b[5~", ext(0x49)},
    {"xterm-256color", "knp", "\x1b[6~", ext(0x51)},
    {"xterm-256color", "kcbt", "\x1b[Z", ext(0x0F)},
    {"xterm-256color", "kbeg", "\x1bOE", kNoKey},
    {"xterm-256color", "kent", "\x1bOM", ch(13)},
    {"xterm-256color", "ka1 (keypad 7)", "\x1bOw", ch('7')},
    {"xterm-256color", "kc3 (keypad 3)", "\x1bOs", ch('3')},
    {"xterm-256color", "kri (Shift-Up)", "\x1b[1;2A", ext(0x48)},
    {"xterm-256color", "kLFT", "\x1b[1;2D", ext(0x4B)},
    {"xterm-256color", "kHOM", "\x1b[1;2H", ext(0x47)},
    {"xterm-256color", "kDC", "\x1b[3;2~", ext(0x53)},
    {"xterm-256color", "kNXT", "\x1b[6;2~", ext(0x51)},
    {"xterm-256color", "kLFT5", "\x1b[1;5D", ext(0x73)},
    {"xterm-256color", "kRIT5", "\x1b[1;5C", ext(0x74)},
    {"xterm-256color", "kHOM5", "\x1b[1;5H", ext(0x77)},
    {"xterm-256color", "kEND5", "\x1b[1;5F", ext(0x75)},
    {"xterm-256color", "kPRV5", "\x1b[5;5~", ext(0x84)},
    {"xterm-256color", "kNXT5", "\x1b[6;5~", ext(0x76)},
    {"xterm-256color", "kLFT6 (Ctrl-Shift-Left)", "\x1b[1;6D", ext(0x73)},
    {"xterm-256color", "kUP5", "\x1b[1;5A", kNoKey},
    {"xterm-256color", "kDN5", "\x1b[1;5B", kNoKey},
    {"xterm-256color", "kIC5", "\x1b[2;5~", kNoKey},
    {"xterm-256color", "kDC5", "\x1b[3;5~", kNoKey},
    {"xterm-256color", "kUP3 (Alt-Up)", "\x1b[1;3A", kNoKey},
    {"xterm-256color", "kHOM3 (Alt-Home)", "\x1b[1;3H", kNoKey},
    {"xterm-256color", "kNXT7 (Ctrl-Alt-PgDn)", "\x1b[6;7~", kNoKey},
    {"kitty", "kBEG (Shift-keypad 5)", "\x1b[1;2E", kNoKey},
    // konsole-256color: modifiers straight after SS3 on F1-F4.
    {"konsole-256color", "kf13 (Shift-F1)", "\x1bO2P", ext(0x54)},
    {"konsole-256color", "kf28 (Ctrl-F4)", "\x1bO5S", ext(0x61)},
    {"konsole-256color", "kf51 (Alt-F3)", "\x1bO3R", ext(0x6A)},
    // rxvt-unicode-256color
    {"rxvt-unicode-256color", "kf1", "\x1b[11~", ext(0x3B)},
    {"rxvt-unicode-256color", "kf4", "\x1b[14~", ext(0x3E)},
    {"rxvt-unicode-256color", "kf13 (Shift-F3)", "\x1b[25~", ext(0x56)},
    {"rxvt-unicode-256color", "kf20 (Shift-F10)", "\x1b[34~", ext(0x5D)},
    {"rxvt-unicode-256color", "khome", "\x1b[7~", ext(0x47)},
    {"rxvt-unicode-256color", "kend", "\x1b[8~", ext(0x4F)},
    {"rxvt-unicode-256color", "kcuu1", "\x1b[A", ext(0x48)},
    {"rxvt-unicode-256color", "kUP (Shift-Up)", "\x1b[a", ext(0x48)},
    {"rxvt-unicode-256color", "kRIT", "\x1b[c", ext(0x4D)},
    {"rxvt-unicode-256color", "kHOM", "\x1b[7$", ext(0x47)},
    {"rxvt-unicode-256color", "kEND", "\x1b[8$", ext(0x4F)},
    {"rxvt-unicode-256color", "kIC", "\x1b[2$", ext(0x52)},
    {"rxvt-unicode-256color", "kDC", "\x1b[3$", ext(0x53)},
    {"rxvt-unicode-256color", "kPRV", "\x1b[5$", ext(0x49)},
    {"rxvt-unicode-256color", "kFND (Shift-Find)", "\x1b[1$", ext(0x47)},
    {"rxvt-unicode-256color", "kLFT5", "\x1bOd", ext(0x73)},
    {"rxvt-unicode-256color", "kRIT5", "\x1bOc", ext(0x74)},
    {"rxvt-unicode-256color", "kUP5", "\x1bOa", kNoKey},
    {"rxvt-unicode-256color", "kDN5", "\x1bOb", kNoKey},
    {"rxvt-unicode-256color", "kHOM5", "\x1b[7^", ext(0x77)},
    {"rxvt-unicode-256color", "kEND5", "\x1b[8^", ext(0x75)},
    {"rxvt-unicode-256color", "kPRV5", "\x1b[5^", ext(0x84)},
    {"rxvt-unicode-256color", "kNXT5", "\x1b[6^", ext(0x76)},
    {"rxvt-unicode-256color", "kIC5", "\x1b[2^", kNoKey},
    {"rxvt-unicode-256color", "kDC5", "\x1b[3^", kNoKey},
    {"rxvt-unicode-256color", "kHOM6 (Ctrl-Shift-Home)", "\x1b[7@", ext(0x77)},
    {"rxvt-unicode-256color", "kDC6 (Ctrl-Shift-Delete)", "\x1b[3@", kNoKey},
    // linux
    {"linux", "kf1", "\x1b[[A", ext(0x3B)},
    {"linux", "kf3", "\x1b[[C", ext(0x3D)},
    {"linux", "kf5", "\x1b[[E", ext(0x3F)},
    {"linux", "kf6", "\x1b[17~", ext(0x40)},
    {"linux", "khome", "\x1b[1~", ext(0x47)},
    {"linux", "kend", "\x1b[4~", ext(0x4F)},
    {"linux", "kcub1", "\x1b[D", ext(0x4B)},
    // screen-256color (tmux-256color has the same Home and End)
    {"screen-256color", "khome", "\x1b[1~", ext(0x47)},
    {"screen-256color", "kend", "\x1b[4~", ext(0x4F)},
    {"screen-256color", "kf3", "\x1bOR", ext(0x3D)},
    // putty-256color (PuTTY's default function keys), putty-vt100 (its VT100+ mode)
    {"putty-256color", "kf2", "\x1b[12~", ext(0x3C)},
    {"putty-256color", "kf14 (Shift-F4)", "\x1b[26~", ext(0x57)},
    {"putty-256color", "kf17 (Shift-F7)", "\x1b[31~", ext(0x5A)},
    {"putty-256color", "kc1 (keypad 0)", "\x1bOp", ch('0')},
    {"putty-vt100", "kf5", "\x1bOT", ext(0x3F)},
    {"putty-vt100", "kf9", "\x1bOX", ext(0x43)},
    {"putty-vt100", "kf10", "\x1bOY", ext(0x44)},
    {"putty-vt100", "kf11", "\x1bOZ", ext(0x85)},
    {"putty-vt100", "kf12", "\x1bO[", ext(0x86)},
    // vt220
    {"vt220", "kcuu1", "\x1b[A", ext(0x48)},
    {"vt220", "kf6", "\x1b[17~", ext(0x40)},
    {"vt220", "kfnd (Find, where Home is)", "\x1b[1~", ext(0x47)},
};

// Needs no set-up of its own. It exists so that each row becomes a separate test, and a failing
// row does not stop the ones after it.
class TerminfoSequences : public ::testing::TestWithParam<TerminfoCase> {};

TEST_P(TerminfoSequences, FoundWholeAndGivesThePcKey) {
  const TerminfoCase& c = GetParam();
  SCOPED_TRACE(std::string(c.entry) + " " + c.capability + ": " + hex(c.bytes));
  const Lookup found = lookupKeySequence(c.bytes);
  // Must be an ASSERT: the lines below follow found.sequence, which is only known to point at an
  // entry once the match is Found.
  ASSERT_EQ(found.match, Match::Found);
  // Found alone is not enough, since input that merely begins with a known sequence is Found as
  // well. Comparing the bytes proves that the entry covers the whole capability.
  EXPECT_EQ(found.sequence->bytes, c.bytes);
  // Compared as hex because an extended key starts with a zero byte, which would be hard to read
  // in a failure message.
  EXPECT_EQ(hex(keyStringFor(found.sequence->key, found.sequence->modifiers).bytes()),
            hex(c.expected.bytes()));
}

// The entry and the capability, as in xterm_256color_kf13.
std::string terminfoCaseName(const ::testing::TestParamInfo<TerminfoCase>& info) {
  const std::string_view capability(info.param.capability);
  // With no space in the capability, find gives npos and substr keeps the whole of it. For "kf13
  // (Shift-F1)" it gives 4, which leaves "kf13".
  std::string name =
      std::string(info.param.entry) + "_" + std::string(capability.substr(0, capability.find(' ')));
  for (char& c : name) {
    // gtest takes only letters, digits and underscores in a test name, so the hyphens in the
    // entries have to go. The cast is needed because isalnum is undefined for a negative char.
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

// Test names must be unique within the suite, so a new row needs a pair of entry and capability
// word that no other row has.
INSTANTIATE_TEST_SUITE_P(Debian, TerminfoSequences, ::testing::ValuesIn(kTerminfo),
                         terminfoCaseName);

TEST(KeyTable, NoSequenceIsADuplicateOrHiddenBehindAnother) {
  const auto table = keySequences();
  // Starts at 1 because each entry is compared with the one before it.
  for (std::size_t i = 1; i < table.size(); ++i) {
    const std::string& before = table[i - 1].bytes;
    // An equal neighbour counts as a prefix too, which is how duplicates are caught. If after is
    // shorter than before, compare stops at its end and reports a difference, so the pair passes.
    const std::string& after = table[i].bytes;
    // Sorted, so a sequence that is a prefix of any other is a prefix of the one after it.
    EXPECT_FALSE(after.compare(0, before.size(), before) == 0)
        << hex(before) << "hides " << hex(after);
  }
}

TEST(KeyTable, EverySequenceIsAnEscapeSequenceTheDecoderHoldsWhole) {
  for (const KeySequence& s : keySequences()) {
    SCOPED_TRACE(hex(s.bytes));
    // Two bytes of introducer and at least one more to name the key. It is an ASSERT so that the
    // indexing below stays inside the string.
    ASSERT_GE(s.bytes.size(), 3u);
    EXPECT_EQ(s.bytes[0], '\x1b');
    EXPECT_TRUE(s.bytes[1] == '[' || s.bytes[1] == 'O');
    // Tied to the decoder's own constant, so a longer sequence added to the table fails here until
    // kMaxSequence is raised with it.
    EXPECT_LE(s.bytes.size(), KeyDecoder::kMaxSequence);
    EXPECT_EQ(s.bytes.find('_'), std::string::npos) << "template placeholder left unexpanded";
  }
}

TEST(KeyTable, TemplateRowsExpandToTheSevenModifierForms) {
  // Covers every mix of the three modifiers except none: 2 is Shift alone and 8 is Shift, Alt and
  // Ctrl together.
  for (char m = '2'; m <= '8'; ++m) {
    const std::string bytes = std::string("\x1b[1;") + m + "D";
    const Lookup found = lookupKeySequence(bytes);
    ASSERT_EQ(found.match, Match::Found) << bytes;
    // The digit is one more than the modifier bits: '5' - '1' is 4, which is Ctrl, and '8' - '1'
    // is 7, which is all three.
    EXPECT_EQ(found.sequence->modifiers, m - '1');
  }
  // The digits on either side of the range have no row. 9 would need a fourth modifier bit, and 1
  // would mean no modifier at all. Both must be NotFound and not Partial, or a reader would go on
  // waiting for bytes that cannot complete a key.
  EXPECT_EQ(lookupKeySequence("\x1b[1;9D").match, Match::NotFound);
  EXPECT_EQ(lookupKeySequence("\x1b[1;1D").match, Match::NotFound);
}

TEST(KeyTable, LookupAnswersFoundPartialOrNotFound) {
  struct Case {
    std::string_view input;
    Match match;
  };
  // Partial means that more bytes could still complete an entry: \x1b[2; can grow into \x1b[2;5~,
  // and \x1b[[ into \x1b[[A. In \x1b[6~6~ the first four bytes already make Page Down, so the rest
  // does not spoil the match. \x1b[1;9A begins like a modified arrow, but no entry continues that
  // way, so it is NotFound.
  const Case cases[] = {
      {"\x1b[", Match::Partial},     {"\x1b[2", Match::Partial},     {"\x1b[2;", Match::Partial},
      {"\x1b[[", Match::Partial},    {"\x1bO", Match::Partial},      {"\x1b[6~", Match::Found},
      {"\x1b[6~6~", Match::Found},   {"\x1b[2$", Match::Found},      {"\x1b[9~", Match::NotFound},
      {"\x1b[?1u", Match::NotFound}, {"\x1b[1;9A", Match::NotFound}, {"a", Match::NotFound},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lookupKeySequence(c.input).match, c.match) << hex(c.input);
  }
}

}  // namespace
}  // namespace nightjar::protocol
