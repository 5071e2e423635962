#include "protocol/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "protocol/key_table.h"
#include "support/key_text.h"

namespace nightjar::protocol {
namespace {

using namespace nightjar::console;

using testing::ch;
using testing::describe;
using testing::ext;
using testing::hex;

constexpr std::int64_t kWait = KeyDecoder::kPrefixTimeoutMs;

void drain(KeyDecoder& d, std::int64_t now, std::vector<KeyString>& keys) {
  for (;;) {
    const KeyDecoder::Result r = d.next(now);
    if (!r.took()) return;
    if (r.status == KeyDecoder::Status::Key) keys.push_back(r.key);
  }
}

// Feeds bytes that arrived at `now`, as much at a time as the decoder takes, taking keystrokes
// while more is waiting (as the reader does) to make room for the rest.
void feedAll(KeyDecoder& d, std::string_view bytes, std::int64_t now,
             std::vector<KeyString>& keys) {
  while (!bytes.empty()) {
    bytes.remove_prefix(d.feed(bytes, now));
    for (;;) {
      const KeyDecoder::Result r = d.next(now, !bytes.empty());
      if (!r.took()) break;
      if (r.status == KeyDecoder::Status::Key) keys.push_back(r.key);
    }
  }
}

// Feeds bytes[0, cut) at 0 ms and the rest at 10 ms, well inside the prefix wait, then lets the
// wait run out; returns every keystroke the decoder gave.
std::vector<KeyString> decodeSplit(std::string_view bytes, std::size_t cut) {
  KeyDecoder d;
  std::vector<KeyString> keys;
  feedAll(d, bytes.substr(0, cut), 0, keys);
  drain(d, 0, keys);
  feedAll(d, bytes.substr(cut), 10, keys);
  drain(d, 10, keys);
  drain(d, 10 + kWait, keys);
  EXPECT_FALSE(d.hasBufferedInput());
  return keys;
}

// The same keystrokes however the bytes are split between two reads.
void expectDecodes(std::string_view bytes, const std::vector<KeyString>& expected) {
  for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
    SCOPED_TRACE("bytes " + hex(bytes) + ", split after " + std::to_string(cut));
    EXPECT_EQ(describe(decodeSplit(bytes, cut)), describe(expected));
  }
}

TEST(KeyDecoder, EveryTableSequenceDecodesWholeAtEverySplit) {
  for (const KeySequence& s : keySequences()) {
    expectDecodes(s.bytes, {keyStringFor(s.key, s.modifiers)});
    // rxvt's Alt: ESC before the key's own sequence.
    expectDecodes("\x1b" + s.bytes, {keyStringFor(s.key, s.modifiers | kAlt)});
  }
}

struct StreamCase {
  const char* name;
  std::string_view bytes;
  std::vector<KeyString> expected;
};

class KeyStreams : public ::testing::TestWithParam<StreamCase> {};

TEST_P(KeyStreams, DecodeTheSameAtEverySplit) {
  expectDecodes(GetParam().bytes, GetParam().expected);
}

std::string caseName(const ::testing::TestParamInfo<StreamCase>& info) {
  return info.param.name;
}

// Bytes any terminal sends for plain keys, and ESC as the Alt prefix (xterm's metaSendsEscape,
// the default of VTE, Konsole, Alacritty, foot, WezTerm, Windows Terminal, iTerm2's Esc+, rxvt,
// the Linux console, PuTTY).
const StreamCase kPlainAndAlt[] = {
    {"Letters", "aZ", {ch('a'), ch('Z')}},
    {"EnterAndCtrlEnter", "\r\n", {ch(13), ch(10)}},
    {"TabAndCtrlC", "\t\x03", {ch(9), ch(3)}},
    {"DelIsBackspace", "\x7f\x08", {ch(8), ch(8)}},
    {"NulIsTheNulKey", std::string_view("\0", 1), {ext(0x03)}},
    {"CtrlBackslashToUnderscore", "\x1c\x1d\x1e\x1f", {ch(28), ch(29), ch(30), ch(31)}},
    {"LoneEscapeAfterTheWait", "\x1b", {ch(27)}},
    {"AltLetterEitherCase", "\x1bq\x1bQ", {ext(0x10), ext(0x10)}},
    {"AltDigits",
     "\x1b"
     "1\x1b"
     "0",
     {ext(0x78), ext(0x81)}},
    {"AltMinusEquals", "\x1b-\x1b=", {ext(0x82), ext(0x83)}},
    {"AltSpaceIsASpace", "\x1b ", {ch(' ')}},
    {"AltShiftOAfterTheWait", "\x1bO", {ext(0x18)}},
    {"AltOpenBracketAfterTheWait", "\x1b[", {kNoKey}},
    {"AltEscape", "\x1b\x1b", {kNoKey}},
    {"AltEnter", "\x1b\r", {kNoKey}},
    {"AltBackspace", "\x1b\x7f", {kNoKey}},
    {"AltTab", "\x1b\t", {kNoKey}},
    {"AltSigns",
     "\x1b,\x1b/\x1b;\x1b'\x1b`\x1b\\\x1b]",
     {kNoKey, kNoKey, kNoKey, kNoKey, kNoKey, kNoKey, kNoKey}},
    {"CtrlAltLetter", "\x1b\x01", {kNoKey}},
    {"AltEscapeThenALetter", "\x1b\x1bx", {kNoKey, ch('x')}},
    {"AltWithAnAccentedLetter", "\x1b\xc3\xa9", {kNoKey}},
    {"AltUpIsNothing", "\x1b\x1b[A", {kNoKey}},
    {"AltF1InRxvt", "\x1b\x1b[11~", {ext(0x68)}},
    {"AltShiftOThenControl", "\x1bO\x01", {ext(0x18), ch(1)}},
};
INSTANTIATE_TEST_SUITE_P(PlainAndAlt, KeyStreams, ::testing::ValuesIn(kPlainAndAlt), caseName);

// kitty (and foot, WezTerm, Ghostty) under "disambiguate escape codes", the one level the reader
// asks for, plus xterm's modifyOtherKeys form that foot and xterm send.
const StreamCase kKitty[] = {
    {"Escape", "\x1b[27u", {ch(27)}},
    {"CtrlEnterIsLineFeed", "\x1b[13;5u", {ch(10)}},
    {"ShiftEnter", "\x1b[13;2u", {ch(13)}},
    {"AltEnter", "\x1b[13;3u", {kNoKey}},
    {"ShiftTab", "\x1b[9;2u", {ext(0x0F)}},
    {"CtrlTab", "\x1b[9;5u", {kNoKey}},
    {"CtrlBackspaceIsDel", "\x1b[127;5u", {ch(127)}},
    {"AltBackspace", "\x1b[127;3u", {kNoKey}},
    {"AltEscape", "\x1b[27;3u", {kNoKey}},
    {"CtrlLetters", "\x1b[99;5u\x1b[97;6u", {ch(3), ch(1)}},
    {"AltLetters", "\x1b[97;3u\x1b[97;4u", {ext(0x1E), ext(0x1E)}},
    {"AltDigitMinusEquals", "\x1b[49;3u\x1b[45;3u\x1b[61;3u", {ext(0x78), ext(0x82), ext(0x83)}},
    {"AltComma", "\x1b[44;3u", {kNoKey}},
    {"CtrlAltLetter", "\x1b[97;7u", {kNoKey}},
    {"CtrlSpaceAndCtrl2", "\x1b[32;5u\x1b[50;5u", {ext(0x03), ext(0x03)}},
    {"CtrlOpenBracket", "\x1b[91;5u", {ch(27)}},
    {"CtrlOne", "\x1b[49;5u", {kNoKey}},
    {"SuperLetter", "\x1b[97;9u", {kNoKey}},
    {"ShiftedKeyReported", "\x1b[49:33;2u", {ch('!')}},
    {"CharacterBeyondAscii", "\x1b[233u", {ch(0x82)}},
    {"KeyReleaseIsTakenSilently", "\x1b[97;3:3u", {}},
    {"UnmodifiedF1F2F4", "\x1b[P\x1b[Q\x1b[S", {ext(0x3B), ext(0x3C), ext(0x3E)}},
    {"F3IsCsi13", "\x1b[13~", {ext(0x3D)}},
    {"CtrlLeftWithCapsLock", "\x1b[1;69D", {ext(0x73)}},
    {"CtrlRightWithNumLock", "\x1b[1;133C", {ext(0x74)}},
    {"PageDownWithCapsLock", "\x1b[6;65~", {ext(0x51)}},
    {"HomeWithCapsLock", "\x1b[1;65H", {ext(0x47)}},
    {"ShiftF5WithRepeatEvent", "\x1b[15;2:2~", {ext(0x58)}},
    {"KeypadEnterAndSlash", "\x1b[57414u\x1b[57410u", {ch(13), ch('/')}},
    {"KeypadEnterWithCtrl", "\x1b[57414;5u", {ch(10)}},
    {"KeypadHomeAndCentre", "\x1b[57423u\x1b[57427u", {ext(0x47), kNoKey}},
    {"F13AndMediaKeys", "\x1b[57376u\x1b[57428u", {kNoKey, kNoKey}},
    {"ModifyOtherKeysCtrlEnter", "\x1b[27;5;13~", {ch(10)}},
    {"ModifyOtherKeysAltA", "\x1b[27;3;97~", {ext(0x1E)}},
};
INSTANTIATE_TEST_SUITE_P(Kitty, KeyStreams, ::testing::ValuesIn(kKitty), caseName);

// Characters beyond ASCII arrive as UTF-8 from every terminal the reader runs in.
const StreamCase kUtf8[] = {
    {"CodePage437Letters", "\xc3\xa9\xc3\xbc\xc2\xa3", {ch(0x82), ch(0x81), ch(0x9C)}},
    {"BoxAndGreek", "\xe2\x94\x82\xce\xb1", {ch(0xB3), ch(0xE0)}},
    {"NotInTheCodePage", "\xe2\x82\xac\xf0\x9f\x98\x80", {kNoKey, kNoKey}},
    // Superscript two is 0xFD, which the PC's keyboard never delivers.
    {"SuperscriptTwoGivesNothing", "\xc2\xb2\xc2\xb1", {kNoKey, ch(0xF1)}},
    {"StrayContinuationByte",
     "\x80"
     "a",
     {kNoKey, ch('a')}},
    {"LeadByteCutShort", "\xc3(", {kNoKey, ch('(')}},
    {"LeadByteBeforeEnter", "\xe2\x82\r", {kNoKey, kNoKey, ch(13)}},
    {"OverlongSlash", "\xc0\xaf", {kNoKey, kNoKey}},
    {"Surrogate", "\xed\xa0\x80", {kNoKey, kNoKey, kNoKey}},
    {"LeadByteAtTheEnd", "a\xf0\x9f", {ch('a'), kNoKey}},
    {"LeadByteBeforeEscapeSequence", "\xc3\x1b[B", {kNoKey, ext(0x50)}},
};
INSTANTIATE_TEST_SUITE_P(Utf8, KeyStreams, ::testing::ValuesIn(kUtf8), caseName);

// Unknown and broken sequences are swallowed whole and give nothing; whatever is not part of
// one is decoded, never dropped. Replies to the reader's own queries vanish without a trace.
const StreamCase kUnknown[] = {
    {"PageDownNeverLeaksDigits", "\x1b[6~6", {ext(0x51), ch('6')}},
    {"UnknownTilde", "\x1b[99~", {kNoKey}},
    {"BracketedPasteMarker", "\x1b[200~x\x1b[201~", {kNoKey, ch('x'), kNoKey}},
    {"UnknownFinalWithModifier", "\x1b[1;2Y", {kNoKey}},
    {"FocusIn", "\x1b[I", {kNoKey}},
    {"ModifierWithMeta", "\x1b[1;9A", {kNoKey}},
    {"ParameterAfterIntermediate", "\x1b[1;2$6~", {kNoKey}},
    {"UnknownSs3", "\x1bO5x", {kNoKey}},
    {"LinuxStyleUnknown", "\x1b[[Z", {kNoKey}},
    {"BrokenByControl", "\x1b[12\x03", {kNoKey, ch(3)}},
    {"BrokenByEscape", "\x1b[12\x1b[A", {kNoKey, ext(0x48)}},
    {"BrokenByCharacter", "\x1b[1;\xc3\xa9", {kNoKey, ch(0x82)}},
    {"CutOffAfterTheWait", "\x1b[1;5", {kNoKey}},
    {"CutOffLinuxFunctionKey", "\x1b[[", {kNoKey}},
    {"CursorPositionReport", "\x1b[12;40R", {}},
    {"DeviceAttributesReply", "\x1b[?62;22c", {}},
    {"KittyFlagsReply", "\x1b[?1u", {}},
    {"RepliesBetweenKeys",
     "1\x1b[?0u\x1b[?65;1;9c"
     "2",
     {ch('1'), ch('2')}},
    {"SecondaryAttributesReply", "\x1b[>41;351;0c", {}},
    {"RowOneReportIsF3WithAModifier", "\x1b[1;3R\x1b[1;2R", {ext(0x6A), ext(0x56)}},
    {"ReportWithMoreFieldsIsNoKey", "\x1b[12;40;1R", {kNoKey}},
    {"SgrMouseReport", "\x1b[<0;10;5M", {}},
};
INSTANTIATE_TEST_SUITE_P(Unknown, KeyStreams, ::testing::ValuesIn(kUnknown), caseName);

// Sequences a family sends that the table tests do not already name.
const StreamCase kFamilies[] = {
    // PuTTY swaps the cursor modes for Ctrl-arrows, so they arrive as plain arrows.
    {"PuttyCtrlLeft",
     "\x1b"
     "OD",
     {ext(0x4B)}},
    {"PuttyLinuxModeF2", "\x1b[[B", {ext(0x3C)}},
    {"RxvtCtrlShiftF3", "\x1b[25^", {ext(0x60)}},
    {"RxvtCtrlShiftF11", "\x1b[23@", {ext(0x89)}},
    {"LinuxKeypadCentre", "\x1b[G", {kNoKey}},
    {"XtermKeypadOperators", "\x1bOo\x1bOj\x1bOm\x1bOk", {ch('/'), ch('*'), ch('-'), ch('+')}},
    {"XtermKeypadCentre", "\x1b[E", {kNoKey}},
    {"TmuxCtrlShiftTab", "\x1b[1;5Z", {kNoKey}},
    {"WindowsTerminalCtrlSpace", std::string_view("\0", 1), {ext(0x03)}},
    {"TypedAheadKeys",
     "1\x1b[6~\x1b"
     "OPq",
     {ch('1'), ext(0x51), ext(0x3B), ch('q')}},
};
INSTANTIATE_TEST_SUITE_P(Families, KeyStreams, ::testing::ValuesIn(kFamilies), caseName);

TEST(KeyDecoderTiming, LoneEscapeSettlesAfterThePrefixWait) {
  KeyDecoder d;
  d.feed("\x1b", 1000);
  EXPECT_EQ(d.next(1000).status, KeyDecoder::Status::Pending);
  EXPECT_EQ(d.deadline(), 1000 + kWait);
  EXPECT_EQ(d.next(1000 + kWait - 1).status, KeyDecoder::Status::Pending);
  const KeyDecoder::Result r = d.next(1000 + kWait);
  EXPECT_EQ(r.status, KeyDecoder::Status::Key);
  EXPECT_EQ(r.key, ch(27));
  EXPECT_EQ(d.next(1000 + kWait).status, KeyDecoder::Status::Empty);
  EXPECT_FALSE(d.deadline().has_value());
}

TEST(KeyDecoderTiming, RestOfASequenceWithinTheWaitCompletesIt) {
  KeyDecoder d;
  d.feed("\x1b", 0);
  EXPECT_EQ(d.next(0).status, KeyDecoder::Status::Pending);
  d.feed("[", kWait - 10);
  EXPECT_EQ(d.next(kWait - 10).status, KeyDecoder::Status::Pending);
  EXPECT_EQ(d.deadline(), kWait);  // counted from the first byte
  d.feed("6~", kWait - 1);
  EXPECT_EQ(d.next(kWait - 1).key, ext(0x51));
}

TEST(KeyDecoderTiming, PrefixWaitCountsFromItsOwnArrival) {
  KeyDecoder d;
  d.feed("a", 0);
  d.feed("\x1b", 100);
  EXPECT_EQ(d.next(100).key, ch('a'));
  EXPECT_EQ(d.next(100).status, KeyDecoder::Status::Pending);
  EXPECT_EQ(d.deadline(), 100 + kWait);
  // Read late, an ESC that came with earlier keys has already waited long enough.
  KeyDecoder late;
  late.feed("a\x1b", 0);
  EXPECT_EQ(late.next(50).key, ch('a'));
  EXPECT_EQ(late.next(50).key, ch(27));
}

TEST(KeyDecoderTiming, PrefixNeverSettlesWhileMoreIsWaiting) {
  // The host says more bytes are waiting unread: however late it asks, the ESC may be the start
  // of what they hold.
  KeyDecoder d;
  d.feed("\x1b", 0);
  EXPECT_EQ(d.next(10 * kWait, true).status, KeyDecoder::Status::Pending);
  d.feed("[", 10 * kWait);
  EXPECT_EQ(d.next(10 * kWait, true).status, KeyDecoder::Status::Pending);
  d.feed("B", 10 * kWait);
  EXPECT_EQ(d.next(10 * kWait, true).key, ext(0x50));
  // With nothing more waiting, the same late ESC settles at once.
  d.feed("\x1b", 0);
  EXPECT_EQ(d.next(10 * kWait, false).key, ch(27));
}

TEST(KeyDecoderTiming, KittyEscapeNeedsNoWait) {
  KeyDecoder d;
  d.feed("\x1b[27u", 0);
  EXPECT_EQ(d.next(0).key, ch(27));
  EXPECT_FALSE(d.deadline().has_value());
}

TEST(KeyDecoderLimits, OverLongSequenceIsSkippedToItsEnd) {
  const std::string longSequence = "\x1b[" + std::string(300, '1') + ";2~";
  expectDecodes(longSequence + "a", {kNoKey, ch('a')});
  // Arriving in many small reads, still nothing leaks.
  KeyDecoder d;
  std::vector<KeyString> keys;
  for (std::size_t i = 0; i < longSequence.size(); i += 7) {
    d.feed(std::string_view(longSequence).substr(i, 7), 0);
    drain(d, 0, keys);
  }
  d.feed("q", 0);
  drain(d, kWait, keys);
  EXPECT_EQ(describe(keys), describe({kNoKey, ch('q')}));
}

TEST(KeyDecoderLimits, PauseEndsAnOverLongSequence) {
  KeyDecoder d;
  std::vector<KeyString> keys;
  feedAll(d, "\x1b[" + std::string(100, '1'), 0, keys);
  drain(d, 0, keys);
  d.feed("5", 1000);  // typed by the reader long after the garbage
  drain(d, 1000, keys);
  EXPECT_EQ(describe(keys), describe({kNoKey, ch('5')}));
}

// Streams that always leave a sequence unfinished, each new byte settling the one before it, fed
// for megabytes as the reader feeds them: one byte at a time, each once the decoder has given
// every keystroke it can while more is waiting. The decoder then holds one sequence at most.
struct EndlessCase {
  const char* name;
  std::string_view unit;
};

class KeyDecoderEndless : public ::testing::TestWithParam<EndlessCase> {};

TEST_P(KeyDecoderEndless, NeverHoldsMoreThanOneSequence) {
  constexpr std::size_t kBytes = 1 << 20;
  const std::string_view unit = GetParam().unit;
  KeyDecoder d;
  std::size_t most = 0;
  for (std::size_t i = 0; i < kBytes; ++i) {
    while (d.next(0, true).took()) {
    }
    ASSERT_EQ(d.feed(unit.substr(i % unit.size(), 1), 0), 1u) << "at byte " << i;
    most = std::max(most, d.bufferedBytes());
  }
  EXPECT_LE(most, KeyDecoder::kMostHeld);
  // And once the wait runs out, all of it has been decoded.
  std::vector<KeyString> rest;
  drain(d, kWait, rest);
  EXPECT_FALSE(d.hasBufferedInput());
}

INSTANTIATE_TEST_SUITE_P(Streams, KeyDecoderEndless,
                         ::testing::Values(EndlessCase{"BareEscapes", "\x1b"},
                                           EndlessCase{"Utf8LeadBytes", "\xc3"},
                                           EndlessCase{"Ss3Introducers", "\x1bO"},
                                           EndlessCase{"CsiWithoutEnd", "\x1b[1;"},
                                           EndlessCase{"AltEscapes", "\x1b\x1b["}),
                         [](const auto& info) { return std::string(info.param.name); });

// A flood dropped in the middle: what follows the cut begins anywhere in a key's bytes, and
// none of a cut sequence's rest may be read as keys, while a key typed after the flood is read.
struct CutCase {
  const char* name;
  std::string_view unit;  // the flood, over and over
  KeyString unitKey;      // what one whole unit gives
};

class KeyDecoderCut : public ::testing::TestWithParam<CutCase> {};

TEST_P(KeyDecoderCut, SkipsTheRestOfACutSequenceAndReadsTheKeyAfter) {
  const CutCase& c = GetParam();
  // What a drop keeps to decode is 32 bytes: the flood's end and the key.
  std::string flood;
  while (flood.size() < 40) flood += c.unit;
  for (std::size_t cut = 0; cut < c.unit.size(); ++cut) {
    SCOPED_TRACE("cut " + std::to_string(cut) + " bytes into " + hex(c.unit));
    KeyDecoder d;
    std::vector<KeyString> keys;
    feedAll(d, std::string_view(flood).substr(0, 3), 0, keys);  // held when the drop comes
    d.inputDropped();
    feedAll(d, flood.substr(cut) + "1", 0, keys);
    drain(d, kWait, keys);
    std::vector<KeyString> others;
    for (const KeyString& k : keys) {
      if (k != c.unitKey && !k.empty()) others.push_back(k);
    }
    EXPECT_EQ(describe(others), describe({ch('1')}));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Floods, KeyDecoderCut,
    ::testing::Values(CutCase{"Letters", "x", ch('x')},
                      CutCase{"Spaces", " ", ch(' ')},  // body bytes, far longer than a body
                      CutCase{"Digits", "7", ch('7')},
                      CutCase{"FunctionKeys", "\x1b[15~", keyStringFor(KeyId::F5, 0)},
                      CutCase{"ModifiedKeys", "\x1b[1;5D", keyStringFor(KeyId::Left, kCtrl)},
                      CutCase{"Ss3Keys", "\x1bOP", keyStringFor(KeyId::F1, 0)},
                      CutCase{"EuroSigns", "\xe2\x82\xac", kNoKey}),
    [](const auto& info) { return std::string(info.param.name); });

// A BBS client that draws code page 437 sends it, and ANSI-BBS's keys of its own (SyncTERM:
// End CSI K, PgUp CSI V, PgDn CSI U, Ins CSI @, Delete DEL, Backspace BS, F1-F4 CSI 11~ to
// CSI 14~, a typed é as 0x82), each one key at every split.
TEST(KeyDecoderCp437, TakesTheKeysOfABbsClient) {
  struct Case {
    std::string_view bytes;
    KeyString key;
  };
  const Case cases[] = {
      {"\x1b[K", keyStringFor(KeyId::End, 0)},
      {"\x1b[V", keyStringFor(KeyId::PageUp, 0)},
      {"\x1b[U", keyStringFor(KeyId::PageDown, 0)},
      {"\x1b[@", keyStringFor(KeyId::Insert, 0)},
      {"\x7f", keyStringFor(KeyId::Delete, 0)},
      {"\x08", ch(8)},
      {"\x1b[11~", keyStringFor(KeyId::F1, 0)},
      {"\x1b[14~", keyStringFor(KeyId::F4, 0)},
      {"\x82", ch(0x82)},
      {"\xe1", ch(0xE1)},
      {"\x1b\x82", kNoKey},
      {"\x1b[A", keyStringFor(KeyId::Up, 0)},
  };
  for (const Case& c : cases) {
    for (std::size_t cut = 0; cut <= c.bytes.size(); ++cut) {
      SCOPED_TRACE(hex(c.bytes) + ", split after " + std::to_string(cut));
      KeyDecoder d;
      d.setCp437Input(true);
      std::vector<KeyString> keys;
      feedAll(d, c.bytes.substr(0, cut), 0, keys);
      drain(d, 0, keys);
      feedAll(d, c.bytes.substr(cut), 10, keys);
      drain(d, 10 + kWait, keys);
      EXPECT_EQ(describe(keys), describe({c.key}));
    }
  }
  // Elsewhere DEL is the PC's Backspace, as every terminal's Backspace sends it, and a high byte
  // is the start of a UTF-8 character, not a character.
  EXPECT_EQ(describe(decodeSplit("\x7f", 1)), describe({ch(8)}));
  EXPECT_EQ(describe(decodeSplit("\x82", 1)), describe({kNoKey}));
}

// Telnet sends a carriage return on its own as CR NUL: one Enter, however the two arrive; the
// NUL key typed later is a key of its own, and CR LF stays Enter and Ctrl-Enter.
TEST(KeyDecoderTelnet, CrNulIsOneEnter) {
  using std::string_view_literals::operator""sv;
  expectDecodes("\r\0"sv, {ch('\r')});
  expectDecodes("\r\0\r\0"sv, {ch('\r'), ch('\r')});
  expectDecodes("\r\n", {ch('\r'), ch('\n')});
  KeyDecoder d;
  std::vector<KeyString> keys;
  d.feed("\r", 0);
  drain(d, 0, keys);
  d.feed(std::string_view("\0", 1), 10 * kWait);
  drain(d, 10 * kWait, keys);
  EXPECT_EQ(describe(keys), describe({ch('\r'), ext(0x03)}));
}

// The terminal's answers, one word each, in the order they came.
std::string describeReply(const KeyDecoder::Reply& reply) {
  struct Describe {
    std::string operator()(KeyDecoder::KittyFlags) const { return "kitty"; }
    std::string operator()(KeyDecoder::DeviceAttributes a) const {
      return a.cterm ? "attributes of CTerm" : "attributes";
    }
    std::string operator()(KeyDecoder::TerminalType t) const {
      return "type " + std::to_string(t.type);
    }
    std::string operator()(KeyDecoder::CursorPosition at) const {
      return "at " + std::to_string(at.row) + ";" + std::to_string(at.column);
    }
  };
  return std::visit(Describe{}, reply);
}

// Keys and answers from what is buffered, until the decoder has nothing more at `now`.
void drainWithReplies(KeyDecoder& d, std::int64_t now, std::vector<KeyString>& keys,
                      std::vector<std::string>& replies) {
  for (KeyDecoder::Result r = d.next(now); r.took(); r = d.next(now)) {
    if (r.status == KeyDecoder::Status::Key) keys.push_back(r.key);
    if (r.status == KeyDecoder::Status::Reply) replies.push_back(describeReply(r.reply));
  }
}

// The answers to the start-up questions as values, in order, at every split, with keys around
// them decoded as keys: kitty's flags, the primary device attributes, the terminal's type from
// the secondary ones, and the cursor position report of the UTF-8 probe; other private reports
// are taken silently.
TEST(KeyDecoderReplies, AreHandedOutAsTheyCome) {
  struct Case {
    const char* name;
    std::string_view bytes;
    std::vector<std::string> replies;
    std::vector<KeyString> keys;
  };
  const Case cases[] = {
      {"Kitty", "\x1b[?1u\x1b[?62;22c", {"kitty", "attributes"}, {}},
      {"WithoutKitty", "\x1b[?6c", {"attributes"}, {}},
      // SyncTERM's answer spells CTerm; another's with = does not.
      {"SyncTerm",
       "\x1b[=67;84;101;114;109;1;332c\x1b[2;5R",
       {"attributes of CTerm", "at 2;5"},
       {}},
      {"OtherEqualsAnswer", "\x1b[=67;84;101c", {"attributes"}, {}},
      // Qodem's answer is cut off after CSI ?: it settles as nothing, and the next key is a key.
      {"CutOffAnswer", "\x1b[?", {}, {kNoKey}},
      {"GnuScreen",
       "\x1b[>83;40900;0c\x1b[2;2R\x1b[?1;2c",
       {"type 83", "at 2;2", "attributes"},
       {}},
      {"XtermWithoutUtf8",
       "\x1b[>41;379;0c\x1b[2;3R\x1b[?64;1;2c",
       {"type 41", "at 2;3", "attributes"},
       {}},
      {"LinuxConsole", "\x1b[2;2R\x1b[?6c", {"at 2;2", "attributes"}, {}},
      {"KeysAround", "1\x1b[>84;0;0c\x1b[24;80R2", {"type 84", "at 24;80"}, {ch('1'), ch('2')}},
      {"AltF3IsAKeyNotAPosition", "\x1b[1;3R", {}, {ext(0x6A)}},
      {"ExtendedReportIsNone", "\x1b[?2;3;1R", {}, {}},
      {"TypeLeftOut", "\x1b[>c\x1b[>;10c", {}, {}},
  };
  for (const Case& c : cases) {
    for (std::size_t cut = 0; cut <= c.bytes.size(); ++cut) {
      SCOPED_TRACE(std::string(c.name) + ", split after " + std::to_string(cut));
      KeyDecoder d;
      std::vector<KeyString> keys;
      std::vector<std::string> replies;
      d.feed(c.bytes.substr(0, cut), 0);
      drainWithReplies(d, 0, keys, replies);
      d.feed(c.bytes.substr(cut), 10);
      drainWithReplies(d, 10 + kWait, keys, replies);
      EXPECT_EQ(describe(keys), describe(c.keys));
      EXPECT_EQ(replies, c.replies);
    }
  }
}

}  // namespace
}  // namespace nightjar::protocol
