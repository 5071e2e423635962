#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "console/key_string.h"

namespace nightjar::web {

// The fields of a browser KeyboardEvent that decide its PC key: `key` as UTF-8, `code` (the
// physical key), and the modifier state.
struct KeyEvent {
  std::string_view key;
  std::string_view code;
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool meta = false;          // the Windows, Command or Super key
  bool altGraph = false;      // AltGr held: it types characters, it is not Ctrl or Alt
  bool composing = false;     // an input method is building a character
  bool textSelected = false;  // the reader has selected text on the page (Ctrl+C copies it)
};

// The page script's word of modifier bits for a key event, as page.js packs it.
enum KeyFlag : unsigned {
  kShiftFlag = 1,
  kCtrlFlag = 2,
  kAltFlag = 4,
  kMetaFlag = 8,
  kAltGraphFlag = 16,
  kComposingFlag = 32,
  kSelectedFlag = 64,
};
KeyEvent keyEvent(std::string_view key, std::string_view code, unsigned flags);

// What the page does with a key press.
struct KeyAction {
  bool taken = false;      // the page takes the key and cancels the browser's default action
  console::KeyString key;  // the PC key string; empty where the PC keyboard gives no result
};

// Turns browser key events into PC key strings. Pure: events in, key strings out. It holds one
// piece of state, the code being typed with Alt on the numeric pad, which the PC delivers as a
// character when Alt is let go.
class BrowserKeys {
 public:
  KeyAction keyDown(const KeyEvent& event);
  // Alt let go after digits on the numeric pad: the character of that code, if it has one.
  console::KeyString keyUp(const KeyEvent& event);

 private:
  std::optional<unsigned> altPadCode_;
};

}  // namespace nightjar::web
