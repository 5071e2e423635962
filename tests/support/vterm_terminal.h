#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "console/text_screen.h"

struct VTerm;

namespace nightjar::testing {

// Ways some real terminals differ from libvterm, which libvterm can be made to take on.
struct VtermQuirks {
  // Each byte is a glyph, as in xterm +u8 or under LANG=C: no UTF-8, and 0x80-0x9F are C1
  // controls. Bytes 0xA0-0xFF show from G2, as a VT220's and xterm's do (libvterm starts
  // with G1 there). libvterm has no Latin-1: it shows such a byte as its lower seven bits.
  bool eightBit = false;
  // An erase (ED, EL, ECH) leaves its cells in the default background, whatever background
  // is in force, as GNU screen does unless told `defbce on`.
  bool erasesToDefaultBackground = false;
  // A BBS client that draws code page 437 (SyncTERM): every byte outside a control sequence
  // but CR, LF and ESC is its code page 437 glyph. libvterm is handed each as UTF-8.
  bool cp437 = false;
};

// libvterm, the terminal emulator that editors embed, as the terminal the reader's bytes are
// replayed into: UTF-8, 80 columns, 25 rows or the 24 of a new terminal window. A test
// compares what it then shows with what the screen model holds.
//
// The replay fails on any sequence libvterm does not handle, so the reader cannot quietly start
// sending something new, except the kitty keyboard protocol's query, push and pop, which
// libvterm does not speak and which every terminal without the protocol ignores. It fails too
// on anything that scrolls the window.
//
// Where libvterm-dev is not installed (or NIGHTJAR_WITH_LIBVTERM is OFF) the class is a stub
// whose constructor throws: each test that replays into it starts with
// NIGHTJAR_SKIP_WITHOUT_LIBVTERM(), so it is skipped by name instead.
class VtermTerminal {
 public:
  // Whether the tests were built with libvterm.
  static constexpr bool available() {
#if defined(NIGHTJAR_HAVE_LIBVTERM)
    return true;
#else
    return false;
#endif
  }

  using Quirks = VtermQuirks;

  explicit VtermTerminal(int rows = console::kRows, int columns = console::kColumns,
                         Quirks quirks = {});
  ~VtermTerminal();
  VtermTerminal(const VtermTerminal&) = delete;
  VtermTerminal& operator=(const VtermTerminal&) = delete;

  // Returns an empty string, or what went wrong.
  std::string feed(std::string_view bytes);

  // The cursor, counted from 1.
  [[nodiscard]] int row() const;
  [[nodiscard]] int column() const;
  [[nodiscard]] bool cursorVisible() const {
    return cursorVisible_;
  }
  // Whether a character written past the last column goes on at the start of the next row.
  [[nodiscard]] bool autowrap() const;

  // "" when every cell of the window shows the model's: its glyph (on an 8-bit terminal, the
  // glyph the reader sends such a terminal for it), its colour and blinking (blanks whatever
  // colour), on black, with no other attribute.
  [[nodiscard]] std::string differenceFrom(const console::TextScreen& screen) const;

  struct Callbacks;  // libvterm's callbacks, which note what the replay saw

 private:
  // The bytes as the terminal with these quirks would take them.
  std::string emulateQuirks(std::string_view bytes);

  int rows_;
  int columns_;
  Quirks quirks_;
  // Where a CP437 stream stands between feeds: in text, after ESC, or in a CSI sequence.
  enum class Cp437State : std::uint8_t { Text, Escape, Csi } cp437State_ = Cp437State::Text;
  std::string heldBack_;  // the start of a sequence cut off at the end of the last feed
  VTerm* vt_;
  std::string fed_;
  std::string problem_;
  bool cursorVisible_ = true;
};

// Replays `bytes` into a fresh window of `rows` rows: "" when it then shows exactly `screen`,
// else what went wrong in the replay or the first difference.
inline std::string replayDifference(std::string_view bytes, const console::TextScreen& screen,
                                    int rows = console::kRows, VtermTerminal::Quirks quirks = {}) {
  VtermTerminal vt(rows, console::kColumns, quirks);
  if (std::string error = vt.feed(bytes); !error.empty()) return "replay: " + error;
  return vt.differenceFrom(screen);
}

}  // namespace nightjar::testing

// At the start of a test body (GTEST_SKIP returns from it) or a fixture's SetUp: skips the test,
// saying why, when the tests were built without libvterm.
#define NIGHTJAR_SKIP_WITHOUT_LIBVTERM()                                                 \
  if (!::nightjar::testing::VtermTerminal::available()) {                                \
    GTEST_SKIP() << "libvterm-dev is not installed (or NIGHTJAR_WITH_LIBVTERM is OFF): " \
                    "this test replays the reader's bytes into libvterm";                \
  }
