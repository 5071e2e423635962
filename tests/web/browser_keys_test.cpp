#include "web/browser_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/key_text.h"

namespace nightjar::web {
namespace {

using console::KeyString;
using console::kNoKey;
using testing::ch;
using testing::ext;

// The page script's modifier bits, short, so the table reads across.
constexpr unsigned kNone = 0;
constexpr unsigned kS = kShiftFlag;
constexpr unsigned kC = kCtrlFlag;
constexpr unsigned kA = kAltFlag;
constexpr unsigned kMeta = kMetaFlag;
constexpr unsigned kAltGr = kAltGraphFlag;
constexpr unsigned kSelected = kSelectedFlag;

struct Case {
  std::string_view key;
  std::string_view code;
  unsigned mods;
  bool taken;
  KeyString expected;
};

std::string show(const Case& c) {
  return "key \"" + std::string(c.key) + "\" code " + std::string(c.code) + " mods " +
         std::to_string(c.mods);
}

// KeyboardEvent fields as Chromium and Firefox report them on a US layout (and a few others),
// with the PC key string each must give.
// clang-format off
const Case kCases[] = {
    // Characters as typed, Shift and Caps Lock already applied by the browser.
    {"a", "KeyA", kNone, true, ch('a')},
    {"A", "KeyA", kS, true, ch('A')},
    {"1", "Digit1", kNone, true, ch('1')},
    {"!", "Digit1", kS, true, ch('!')},
    {" ", "Space", kNone, true, ch(' ')},
    {"`", "Backquote", kNone, true, ch('`')},
    {"é", "Digit2", kNone, true, ch(0x82)},       // French layout: code page 437's é
    {"£", "Digit3", kS, true, ch(0x9C)},          // UK layout
    {"€", "KeyE", kAltGr | kC | kA, true, kNoKey},  // AltGr (as Ctrl+Alt on Windows): no 437 glyph
    {"@", "KeyQ", kAltGr, true, ch('@')},         // German AltGr+Q
    {"²", "Backquote", kNone, true, kNoKey},      // 0xFD never arrives
    {"ж", "Semicolon", kNone, true, kNoKey},      // Russian: not in code page 437
    // Enter, Escape, Backspace, Tab with their modifiers.
    {"Enter", "Enter", kNone, true, ch(13)},
    {"Enter", "Enter", kS, true, ch(13)},
    {"Enter", "Enter", kC, true, ch(10)},
    {"Enter", "Enter", kA, true, kNoKey},
    {"Enter", "NumpadEnter", kNone, true, ch(13)},
    {"Enter", "NumpadEnter", kC, true, ch(10)},
    {"Escape", "Escape", kNone, true, ch(27)},
    {"Escape", "Escape", kA, true, kNoKey},
    {"Backspace", "Backspace", kNone, true, ch(8)},
    {"Backspace", "Backspace", kC, true, ch(127)},
    {"Backspace", "Backspace", kA, true, kNoKey},
    {"Tab", "Tab", kNone, true, ch(9)},
    {"Tab", "Tab", kS, true, ext(0x0F)},
    {"Tab", "Tab", kC, true, kNoKey},
    // Ctrl with letters and the signs that have control codes.
    {"a", "KeyA", kC, true, ch(1)},
    {"c", "KeyC", kC, true, ch(3)},
    {"Z", "KeyZ", kC | kS, true, ch(26)},
    {"z", "KeyY", kC, true, ch(26)},              // German layout: the letter typed counts
    {"ф", "KeyA", kC, true, ch(1)},               // Russian layout: the key's place
    {"[", "BracketLeft", kC, true, ch(27)},
    {"\\", "Backslash", kC, true, ch(28)},
    {"]", "BracketRight", kC, true, ch(29)},
    {"6", "Digit6", kC, true, ch(30)},
    {"@", "Digit2", kC | kS, true, ext(0x03)},
    {" ", "Space", kC, true, ext(0x03)},
    {"a", "KeyA", kC | kA, true, kNoKey},
    {";", "Semicolon", kC, true, kNoKey},
    // F1 to F12, with Shift, Ctrl and Alt (Alt beats Ctrl beats Shift).
    {"F1", "F1", kNone, true, ext(0x3B)},
    {"F10", "F10", kNone, true, ext(0x44)},
    {"F11", "F11", kNone, true, ext(0x85)},
    {"F12", "F12", kNone, true, ext(0x86)},
    {"F1", "F1", kS, true, ext(0x54)},
    {"F10", "F10", kS, true, ext(0x5D)},
    {"F11", "F11", kS, true, ext(0x87)},
    {"F1", "F1", kC, true, ext(0x5E)},
    {"F12", "F12", kC, true, ext(0x8A)},
    {"F1", "F1", kA, true, ext(0x68)},
    {"F10", "F10", kA, true, ext(0x71)},
    {"F11", "F11", kA, true, ext(0x8B)},
    {"F12", "F12", kA | kC | kS, true, ext(0x8C)},
    {"F13", "F13", kNone, false, kNoKey},
    // The cursor and editing keys, their Ctrl forms, and Alt with them giving nothing.
    {"ArrowUp", "ArrowUp", kNone, true, ext(0x48)},
    {"ArrowDown", "ArrowDown", kNone, true, ext(0x50)},
    {"ArrowLeft", "ArrowLeft", kNone, true, ext(0x4B)},
    {"ArrowRight", "ArrowRight", kNone, true, ext(0x4D)},
    {"Home", "Home", kNone, true, ext(0x47)},
    {"End", "End", kNone, true, ext(0x4F)},
    {"PageUp", "PageUp", kNone, true, ext(0x49)},
    {"PageDown", "PageDown", kNone, true, ext(0x51)},
    {"Insert", "Insert", kNone, true, ext(0x52)},
    {"Delete", "Delete", kNone, true, ext(0x53)},
    {"ArrowLeft", "ArrowLeft", kC, true, ext(0x73)},
    {"ArrowRight", "ArrowRight", kC, true, ext(0x74)},
    {"End", "End", kC, true, ext(0x75)},
    {"PageDown", "PageDown", kC, true, ext(0x76)},
    {"Home", "Home", kC, true, ext(0x77)},
    {"PageUp", "PageUp", kC, true, ext(0x84)},
    {"ArrowUp", "ArrowUp", kC, true, kNoKey},
    {"Insert", "Insert", kC, true, kNoKey},
    {"Delete", "Delete", kC, true, kNoKey},
    {"Home", "Home", kA, true, kNoKey},
    {"PageDown", "PageDown", kS, true, ext(0x51)},
    {"PrintScreen", "PrintScreen", kC, true, ext(0x72)},
    // The numeric pad: Num Lock on types, off moves; Ctrl and Alt with its signs give nothing.
    {"7", "Numpad7", kNone, true, ch('7')},
    {"Home", "Numpad7", kNone, true, ext(0x47)},
    {"Clear", "Numpad5", kNone, true, kNoKey},
    {"/", "NumpadDivide", kNone, true, ch('/')},
    {"+", "NumpadAdd", kNone, true, ch('+')},
    {"*", "NumpadMultiply", kC, true, kNoKey},
    {"-", "NumpadSubtract", kA, true, kNoKey},
    // Alt with letters and digits by the PC's scan codes, whatever the layout.
    {"q", "KeyQ", kA, true, ext(0x10)},
    {"a", "KeyA", kA, true, ext(0x1E)},
    {"M", "KeyM", kA | kS, true, ext(0x32)},
    {"z", "KeyY", kA, true, ext(0x15)},           // German layout: the key where the PC has Y
    {"1", "Digit1", kA, true, ext(0x78)},
    {"0", "Digit0", kA, true, ext(0x81)},
    {"-", "Minus", kA, true, ext(0x82)},
    {"=", "Equal", kA, true, ext(0x83)},
    {"å", "KeyA", kA, true, ext(0x1E)},           // macOS Option types a character: still Alt-A
    {" ", "Space", kA, true, ch(' ')},
    {",", "Comma", kA, true, kNoKey},
    {"/", "Slash", kA, true, kNoKey},
    // The keys the browser keeps: find, copy a selection, zoom, the system's own keys.
    {"f", "KeyF", kC, false, kNoKey},
    {"c", "KeyC", kC | kSelected, false, kNoKey},
    {"=", "Equal", kC, false, kNoKey},
    {"-", "Minus", kC, false, kNoKey},
    {"0", "Digit0", kC, false, kNoKey},
    {"a", "KeyA", kMeta, false, kNoKey},
    {"c", "KeyC", kMeta, false, kNoKey},
    {"Shift", "ShiftLeft", kS, false, kNoKey},
    {"Control", "ControlLeft", kC, false, kNoKey},
    {"CapsLock", "CapsLock", kNone, false, kNoKey},
    {"Dead", "BracketLeft", kNone, false, kNoKey},
    {"AudioVolumeUp", "AudioVolumeUp", kNone, false, kNoKey},
    {"ContextMenu", "ContextMenu", kNone, false, kNoKey},
};
// clang-format on

TEST(BrowserKeys, KeyEventsGiveThePcKeyStrings) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(show(c));
    BrowserKeys keys;
    const KeyAction action = keys.keyDown(keyEvent(c.key, c.code, c.mods));
    EXPECT_EQ(action.taken, c.taken);
    EXPECT_EQ(testing::hex(action.key.bytes()), testing::hex(c.expected.bytes()));
  }
}

TEST(BrowserKeys, ComposingKeysAreLeftToTheInputMethod) {
  BrowserKeys keys;
  EXPECT_FALSE(keys.keyDown(keyEvent("a", "KeyA", kComposingFlag)).taken);
  EXPECT_FALSE(keys.keyDown(keyEvent("Process", "KeyA", kNone)).taken);
}

// Alt held while digits are typed on the numeric pad gives that code when Alt is let go.
TEST(BrowserKeys, AltWithThePadDigitsTypesACodeOnRelease) {
  struct PadCase {
    std::vector<std::string_view> digits;  // the pad's keys (Num Lock on)
    KeyString expected;
  };
  const PadCase cases[] = {
      {{"1", "3", "0"}, ch(0x82)},
      {{"6", "5"}, ch('A')},
      {{"3", "2", "1"}, ch(0x41)},  // 321 wraps to 65 as on the PC
      {{"0"}, kNoKey},
      {{"2", "2", "4"}, kNoKey},  // 0xE0 and 0xF0 this way give nothing
      {{"2", "4", "0"}, kNoKey},
      {{"2", "5", "3"}, kNoKey},  // 0xFD never
      {{}, kNoKey},               // Alt alone
  };
  for (const PadCase& c : cases) {
    std::string typed;
    for (auto d : c.digits) typed += d;
    SCOPED_TRACE("Alt with " + typed);
    BrowserKeys keys;
    EXPECT_FALSE(keys.keyDown(keyEvent("Alt", "AltLeft", kA)).taken);
    for (std::string_view d : c.digits) {
      const std::string code = "Numpad" + std::string(d);
      const KeyAction a = keys.keyDown(keyEvent(d, code, kA));
      EXPECT_TRUE(a.taken);
      EXPECT_TRUE(a.key.empty());
    }
    EXPECT_EQ(testing::hex(keys.keyUp(keyEvent("Alt", "AltLeft", kNone)).bytes()),
              testing::hex(c.expected.bytes()));
    // The code is used up: letting Alt go again gives nothing.
    EXPECT_TRUE(keys.keyUp(keyEvent("Alt", "AltLeft", kNone)).empty());
  }
  // Num Lock off: the pad's digits are cursor keys, but Alt still types by them.
  BrowserKeys keys;
  keys.keyDown(keyEvent("End", "Numpad1", kA));
  keys.keyDown(keyEvent("ArrowRight", "Numpad6", kA));
  EXPECT_EQ(keys.keyUp(keyEvent("Alt", "AltLeft", kNone)), ch(16));
  // Another key in between abandons the code.
  keys.keyDown(keyEvent("6", "Numpad6", kA));
  keys.keyDown(keyEvent("x", "KeyX", kA));
  EXPECT_TRUE(keys.keyUp(keyEvent("Alt", "AltLeft", kNone)).empty());
}

}  // namespace
}  // namespace nightjar::web
