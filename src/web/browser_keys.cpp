#include "web/browser_keys.h"

#include "console/pc_keyboard.h"
#include "console/utf8.h"

namespace nightjar::web {

namespace {

using console::HostKey;
using console::KeyId;
using console::KeyString;
using console::kNoKey;

struct NamedKey {
  std::string_view name;
  KeyId id;
};

// The keys the browser names (KeyboardEvent.key) that the PC keyboard has as extended keys. The
// numeric pad's keys with Num Lock off are named the same, as on the PC. "Clear" is the pad's
// centre key, which gives nothing.
// clang-format off
constexpr NamedKey kNamedKeys[] = {
    {"F1", KeyId::F1},   {"F2", KeyId::F2},   {"F3", KeyId::F3},   {"F4", KeyId::F4},
    {"F5", KeyId::F5},   {"F6", KeyId::F6},   {"F7", KeyId::F7},   {"F8", KeyId::F8},
    {"F9", KeyId::F9},   {"F10", KeyId::F10}, {"F11", KeyId::F11}, {"F12", KeyId::F12},
    {"ArrowUp", KeyId::Up},       {"ArrowDown", KeyId::Down},
    {"ArrowLeft", KeyId::Left},   {"ArrowRight", KeyId::Right},
    {"Home", KeyId::Home},        {"End", KeyId::End},
    {"PageUp", KeyId::PageUp},    {"PageDown", KeyId::PageDown},
    {"Insert", KeyId::Insert},    {"Delete", KeyId::Delete},
    {"Clear", KeyId::Begin},
};

// The numeric pad with Num Lock on, by physical key: the key types a character, but Ctrl and Alt
// with it give what the PC's pad gives.
constexpr NamedKey kPadKeys[] = {
    {"Numpad0", KeyId::Kp0}, {"Numpad1", KeyId::Kp1}, {"Numpad2", KeyId::Kp2},
    {"Numpad3", KeyId::Kp3}, {"Numpad4", KeyId::Kp4}, {"Numpad5", KeyId::Kp5},
    {"Numpad6", KeyId::Kp6}, {"Numpad7", KeyId::Kp7}, {"Numpad8", KeyId::Kp8},
    {"Numpad9", KeyId::Kp9},
    {"NumpadDecimal", KeyId::KpDecimal},   {"NumpadComma", KeyId::KpSeparator},
    {"NumpadDivide", KeyId::KpDivide},     {"NumpadMultiply", KeyId::KpMultiply},
    {"NumpadSubtract", KeyId::KpMinus},    {"NumpadAdd", KeyId::KpPlus},
    {"NumpadEnter", KeyId::KpEnter},       {"NumpadEqual", KeyId::KpEqual},
};

struct ControlName {
  std::string_view name;
  console::ControlKey key;
};
constexpr ControlName kControlKeys[] = {
    {"Escape", console::ControlKey::Escape}, {"Enter", console::ControlKey::Enter},
    {"Tab", console::ControlKey::Tab},       {"Backspace", console::ControlKey::Backspace},
};

// Keys that only modify others, or lock: they are no keystroke of their own.
constexpr std::string_view kModifierKeys[] = {
    "Shift", "Control", "Alt", "AltGraph", "Meta", "OS", "Super", "Hyper", "Fn", "FnLock",
    "CapsLock", "NumLock", "ScrollLock", "Symbol", "SymbolLock",
};
// clang-format on

template <typename T, std::size_t N>
const T* find(const T (&table)[N], std::string_view name) {
  for (const T& entry : table) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

bool isModifierKey(std::string_view key) {
  for (std::string_view m : kModifierKeys) {
    if (m == key) return true;
  }
  return false;
}

// The code point of a key that types exactly one character, else nothing.
std::optional<char32_t> singleCodePoint(std::string_view utf8) {
  const console::Utf8 u = console::decodeUtf8(utf8);
  if (u.kind != console::Utf8::Ok || u.length != utf8.size()) return std::nullopt;
  return u.codePoint;
}

// The character a physical key carries on a US layout, which is what the PC's scan codes name:
// Alt with a key gives that key's code whatever layout types letters on it.
char32_t physicalCharacter(std::string_view code) {
  if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z') {
    return static_cast<char32_t>(code[3] - 'A' + 'a');
  }
  if (code.size() == 6 && code.substr(0, 5) == "Digit" && code[5] >= '0' && code[5] <= '9') {
    return static_cast<char32_t>(code[5]);
  }
  if (code == "Minus") return '-';
  if (code == "Equal") return '=';
  if (code == "Space") return ' ';
  if (code == "BracketLeft") return '[';
  if (code == "BracketRight") return ']';
  if (code == "Backslash") return '\\';
  return 0;
}

bool isAsciiLetter(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The few keys the page leaves to the browser, though the PC would read them: Ctrl+F finds
// text, Ctrl+C copies a selection, Ctrl with plus, minus or 0 zooms.
bool browserKeeps(const KeyEvent& e, std::optional<char32_t> cp) {
  if (!e.ctrl || e.alt || e.altGraph) return false;
  const char32_t c = cp.value_or(0);
  if (c == 'f' || c == 'F' || e.code == "KeyF") return true;
  if (e.textSelected && (c == 'c' || c == 'C' || e.code == "KeyC")) return true;
  return c == '+' || c == '-' || c == '=' || c == '0' || e.code == "Equal" || e.code == "Minus" ||
         e.code == "Digit0" || e.code == "NumpadAdd" || e.code == "NumpadSubtract" ||
         e.code == "Numpad0";
}

constexpr KeyAction taken(KeyString key) {
  return {true, key};
}
constexpr KeyAction leftToTheBrowser() {
  return {false, kNoKey};
}

}  // namespace

KeyEvent keyEvent(std::string_view key, std::string_view code, unsigned flags) {
  KeyEvent e;
  e.key = key;
  e.code = code;
  e.shift = (flags & kShiftFlag) != 0;
  e.ctrl = (flags & kCtrlFlag) != 0;
  e.alt = (flags & kAltFlag) != 0;
  e.meta = (flags & kMetaFlag) != 0;
  e.altGraph = (flags & kAltGraphFlag) != 0;
  e.composing = (flags & kComposingFlag) != 0;
  e.textSelected = (flags & kSelectedFlag) != 0;
  return e;
}

KeyAction BrowserKeys::keyDown(const KeyEvent& e) {
  const std::optional<unsigned> padCode = altPadCode_;
  altPadCode_.reset();
  // Keys held for the system (Windows, Command, Super) and keys an input method is composing
  // belong to the browser; so do keys that only modify others.
  if (e.meta || e.composing || e.key == "Process" || e.key == "Dead" || e.key == "Unidentified" ||
      isModifierKey(e.key)) {
    altPadCode_ = padCode;  // Alt pressed again, or Shift, keeps a code being typed
    return leftToTheBrowser();
  }
  const std::optional<char32_t> cp = singleCodePoint(e.key);
  if (browserKeeps(e, cp)) return leftToTheBrowser();

  // AltGr types characters; on some systems it also reports Ctrl and Alt.
  const bool ctrl = e.ctrl && !e.altGraph;
  const bool alt = e.alt && !e.altGraph;
  const auto modifiers = static_cast<std::uint8_t>(
      (e.shift ? console::kShift : 0) | (ctrl ? console::kCtrl : 0) | (alt ? console::kAlt : 0));

  const NamedKey* pad = find(kPadKeys, e.code);
  if (pad != nullptr && alt && !ctrl && pad->id >= KeyId::Kp0 && pad->id <= KeyId::Kp9) {
    // Alt with the pad's digits types a character by its code, delivered when Alt is let go,
    // with Num Lock on or off.
    const auto digit = static_cast<unsigned>(pad->id) - static_cast<unsigned>(KeyId::Kp0);
    altPadCode_ = (padCode.value_or(0) * 10 + digit) % 1000;
    return taken(kNoKey);
  }
  if (pad != nullptr && (cp || e.key == "Enter")) {
    return taken(console::pcKeyFor(HostKey::named(pad->id, modifiers)));
  }
  if (const ControlName* control = find(kControlKeys, e.key)) {
    return taken(console::pcKeyFor(HostKey::controlKey(control->key, modifiers)));
  }
  if (const NamedKey* named = find(kNamedKeys, e.key)) {
    return taken(console::pcKeyFor(HostKey::named(named->id, modifiers)));
  }
  if (e.key == "PrintScreen" && ctrl && !alt) return taken(KeyString::extended(0x72));
  if (!cp) return leftToTheBrowser();  // media, browser and system keys, F13 and beyond

  // Ctrl goes by the character typed where it is a Latin letter or a sign, Alt by the physical
  // key; a layout that types other letters falls back to the key's place.
  char32_t c = *cp;
  const char32_t physical = physicalCharacter(e.code);
  if ((ctrl || alt) && (alt || (!isAsciiLetter(c) && c >= 0x80))) c = physical != 0 ? physical : c;
  return taken(console::pcKeyFor(HostKey::typed(c, modifiers)));
}

KeyString BrowserKeys::keyUp(const KeyEvent& e) {
  if (e.key != "Alt" || !altPadCode_) return kNoKey;
  const unsigned code = *altPadCode_ % 256;
  altPadCode_.reset();
  // 0 gives no character; the enhanced keyboard's handler drops 0xE0 and 0xF0 typed this way.
  if (code == 0 || code == 0xE0 || code == 0xF0) return kNoKey;
  return console::typedCode(static_cast<std::uint8_t>(code));
}

}  // namespace nightjar::web
