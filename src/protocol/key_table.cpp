#include "protocol/key_table.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <vector>

namespace nightjar::protocol {

namespace {

using console::kAlt;
using console::kCtrl;
using console::KeyId;
using console::kShift;

// A row's bytes, held in the row itself: the table is then constant data with nothing for the
// loader to relocate.
class RowBytes {
 public:
  static constexpr std::size_t kMost = 11;
  template <std::size_t N>
  consteval RowBytes(const char (&bytes)[N]) : size_(N - 1) {
    static_assert(N - 1 <= kMost, "a key sequence of the table holds at most 11 bytes");
    for (std::size_t i = 0; i + 1 < N; ++i) chars_[i] = bytes[i];
  }
  [[nodiscard]] constexpr std::string_view view() const { return {chars_.data(), size_}; }

 private:
  std::array<char, kMost> chars_{};
  std::uint8_t size_;
};

// One row of the table. A '_' in the bytes is the xterm modifier parameter: the row stands for
// its seven forms, 2 (Shift) to 8 (Ctrl-Alt-Shift), each with the modifiers that number means.
struct Row {
  RowBytes bytes;
  KeyId key;
  std::uint8_t modifiers;
};

constexpr char kModifierSlot = '_';
constexpr std::uint8_t kCS = kCtrl | kShift;

using enum KeyId;

// clang-format off
constexpr Row kRows[] = {
    // VT100 and xterm cursor keys: CSI in normal cursor mode, SS3 in application cursor mode.
    // Every xterm descendant (VTE, Konsole, Alacritty, foot, WezTerm, Windows Terminal, iTerm2,
    // st), rxvt, the Linux console, screen, tmux and PuTTY send these.
    {"\x1b[A",        Up,        0},
    {"\x1b[B",        Down,      0},
    {"\x1b[C",        Right,     0},
    {"\x1b[D",        Left,      0},
    {"\x1b[H",        Home,      0},
    {"\x1b[F",        End,       0},
    {"\x1b[E",        Begin,     0},       // xterm: keypad 5 with Num Lock off
    {"\x1bOA",        Up,        0},
    {"\x1bOB",        Down,      0},
    {"\x1bOC",        Right,     0},
    {"\x1bOD",        Left,      0},
    {"\x1bOH",        Home,      0},
    {"\x1bOF",        End,       0},
    {"\x1bOE",        Begin,     0},

    // xterm's modifier parameter on the cursor keys: CSI 1;m X.
    {"\x1b[1;_A",     Up,        0},
    {"\x1b[1;_B",     Down,      0},
    {"\x1b[1;_C",     Right,     0},
    {"\x1b[1;_D",     Left,      0},
    {"\x1b[1;_H",     Home,      0},
    {"\x1b[1;_F",     End,       0},
    {"\x1b[1;_E",     Begin,     0},

    // The VT220 editing keypad, kept by xterm and everyone after it: CSI n ~, CSI n;m ~.
    {"\x1b[2~",       Insert,    0},
    {"\x1b[3~",       Delete,    0},
    {"\x1b[5~",       PageUp,    0},
    {"\x1b[6~",       PageDown,  0},
    {"\x1b[2;_~",     Insert,    0},
    {"\x1b[3;_~",     Delete,    0},
    {"\x1b[5;_~",     PageUp,    0},
    {"\x1b[6;_~",     PageDown,  0},
    // Home and End where the VT220 had Find and Select: the Linux console, screen, tmux, PuTTY, st.
    {"\x1b[1~",       Home,      0},
    {"\x1b[4~",       End,       0},
    {"\x1b[1;_~",     Home,      0},
    {"\x1b[4;_~",     End,       0},

    // xterm function keys: F1-F4 are the VT100's PF1-PF4 (SS3), F5-F12 the VT220's CSI n ~.
    {"\x1bOP",        F1,        0},
    {"\x1bOQ",        F2,        0},
    {"\x1bOR",        F3,        0},
    {"\x1bOS",        F4,        0},
    {"\x1b[15~",      F5,        0},
    {"\x1b[17~",      F6,        0},
    {"\x1b[18~",      F7,        0},
    {"\x1b[19~",      F8,        0},
    {"\x1b[20~",      F9,        0},
    {"\x1b[21~",      F10,       0},
    {"\x1b[23~",      F11,       0},       // also rxvt's and PuTTY's Shift-F1: F11 wins
    {"\x1b[24~",      F12,       0},       // also rxvt's and PuTTY's Shift-F2: F12 wins
    // ...and with xterm's modifier parameter (PuTTY's "Xterm R6" and "216+" modes too). CSI 1;m R
    // doubles as a cursor position report on row 1; the reader asks for one only on row 2.
    {"\x1b[1;_P",     F1,        0},
    {"\x1b[1;_Q",     F2,        0},
    {"\x1b[1;_R",     F3,        0},
    {"\x1b[1;_S",     F4,        0},
    {"\x1b[15;_~",    F5,        0},
    {"\x1b[17;_~",    F6,        0},
    {"\x1b[18;_~",    F7,        0},
    {"\x1b[19;_~",    F8,        0},
    {"\x1b[20;_~",    F9,        0},
    {"\x1b[21;_~",    F10,       0},
    {"\x1b[23;_~",    F11,       0},
    {"\x1b[24;_~",    F12,       0},
    // Konsole (and xterm before patch 167) put the modifier straight after SS3.
    {"\x1bO_P",       F1,        0},
    {"\x1bO_Q",       F2,        0},
    {"\x1bO_R",       F3,        0},
    {"\x1bO_S",       F4,        0},
    // An xterm of the late 1990s spelled it out in full.
    {"\x1bO1;_P",     F1,        0},
    {"\x1bO1;_Q",     F2,        0},
    {"\x1bO1;_R",     F3,        0},
    {"\x1bO1;_S",     F4,        0},

    // kitty under "disambiguate escape codes": unmodified F1, F2 and F4 as CSI without the 1;
    // F3 is CSI 13~ (below), because CSI R is taken by cursor position reports.
    {"\x1b[P",        F1,        0},
    {"\x1b[Q",        F2,        0},
    {"\x1b[S",        F4,        0},

    // The VT220's own F1-F4 numbers: rxvt, PuTTY's default "ESC [n~" mode, X11R6 xterm, kitty's
    // F3, with xterm's modifier parameter where kitty and xterm's VT220 mode add one.
    {"\x1b[11~",      F1,        0},
    {"\x1b[12~",      F2,        0},
    {"\x1b[13~",      F3,        0},
    {"\x1b[14~",      F4,        0},
    {"\x1b[11;_~",    F1,        0},
    {"\x1b[12;_~",    F2,        0},
    {"\x1b[13;_~",    F3,        0},
    {"\x1b[14;_~",    F4,        0},

    // rxvt and PuTTY: Shift adds ten to F1-F10, so Shift-F3 to Shift-F10 take the VT220's F13 to
    // F20. The Linux console sends these numbers for its Shift-F1 to Shift-F8 and a real VT220
    // for keys a PC lacks; the more common meaning wins.
    {"\x1b[25~",      F3,        kShift},
    {"\x1b[26~",      F4,        kShift},
    {"\x1b[28~",      F5,        kShift},
    {"\x1b[29~",      F6,        kShift},
    {"\x1b[31~",      F7,        kShift},
    {"\x1b[32~",      F8,        kShift},
    {"\x1b[33~",      F9,        kShift},
    {"\x1b[34~",      F10,       kShift},

    // rxvt function keys: $ is Shift, ^ is Ctrl, @ is Ctrl-Shift. Its Ctrl-Shift-F1 and F2 are
    // the same bytes as Ctrl-F11 and Ctrl-F12.
    {"\x1b[23$",      F11,       kShift},
    {"\x1b[24$",      F12,       kShift},
    {"\x1b[11^",      F1,        kCtrl},
    {"\x1b[12^",      F2,        kCtrl},
    {"\x1b[13^",      F3,        kCtrl},
    {"\x1b[14^",      F4,        kCtrl},
    {"\x1b[15^",      F5,        kCtrl},
    {"\x1b[17^",      F6,        kCtrl},
    {"\x1b[18^",      F7,        kCtrl},
    {"\x1b[19^",      F8,        kCtrl},
    {"\x1b[20^",      F9,        kCtrl},
    {"\x1b[21^",      F10,       kCtrl},
    {"\x1b[23^",      F11,       kCtrl},
    {"\x1b[24^",      F12,       kCtrl},
    {"\x1b[25^",      F3,        kCS},
    {"\x1b[26^",      F4,        kCS},
    {"\x1b[28^",      F5,        kCS},
    {"\x1b[29^",      F6,        kCS},
    {"\x1b[31^",      F7,        kCS},
    {"\x1b[32^",      F8,        kCS},
    {"\x1b[33^",      F9,        kCS},
    {"\x1b[34^",      F10,       kCS},
    {"\x1b[23@",      F11,       kCS},
    {"\x1b[24@",      F12,       kCS},

    // rxvt editing keys: Home and End are CSI 7~ and 8~, and every key takes the $ ^ @ suffixes.
    {"\x1b[7~",       Home,      0},
    {"\x1b[8~",       End,       0},
    {"\x1b[1$",       Home,      kShift},  // rxvt's Find
    {"\x1b[2$",       Insert,    kShift},
    {"\x1b[3$",       Delete,    kShift},
    {"\x1b[4$",       End,       kShift},  // rxvt's Select
    {"\x1b[5$",       PageUp,    kShift},
    {"\x1b[6$",       PageDown,  kShift},
    {"\x1b[7$",       Home,      kShift},
    {"\x1b[8$",       End,       kShift},
    {"\x1b[1^",       Home,      kCtrl},
    {"\x1b[2^",       Insert,    kCtrl},
    {"\x1b[3^",       Delete,    kCtrl},
    {"\x1b[4^",       End,       kCtrl},
    {"\x1b[5^",       PageUp,    kCtrl},
    {"\x1b[6^",       PageDown,  kCtrl},
    {"\x1b[7^",       Home,      kCtrl},
    {"\x1b[8^",       End,       kCtrl},
    {"\x1b[1@",       Home,      kCS},
    {"\x1b[2@",       Insert,    kCS},
    {"\x1b[3@",       Delete,    kCS},
    {"\x1b[4@",       End,       kCS},
    {"\x1b[5@",       PageUp,    kCS},
    {"\x1b[6@",       PageDown,  kCS},
    {"\x1b[7@",       Home,      kCS},
    {"\x1b[8@",       End,       kCS},
    // rxvt arrows: lower-case finals, CSI for Shift and SS3 for Ctrl.
    {"\x1b[a",        Up,        kShift},
    {"\x1b[b",        Down,      kShift},
    {"\x1b[c",        Right,     kShift},
    {"\x1b[d",        Left,      kShift},
    {"\x1bOa",        Up,        kCtrl},
    {"\x1bOb",        Down,      kCtrl},
    {"\x1bOc",        Right,     kCtrl},
    {"\x1bOd",        Left,      kCtrl},

    // The Linux console: F1-F5 as CSI [ A to E (PuTTY's "Linux" mode too), keypad 5 as CSI G.
    {"\x1b[[A",       F1,        0},
    {"\x1b[[B",       F2,        0},
    {"\x1b[[C",       F3,        0},
    {"\x1b[[D",       F4,        0},
    {"\x1b[[E",       F5,        0},
    {"\x1b[G",        Begin,     0},

    // PuTTY's "VT100+" mode carries F5-F12 on from PF4: SS3 T to SS3 [. (xterm's keypad "=" is
    // SS3 X as well; a PC keypad has no "=" key.)
    {"\x1bOT",        F5,        0},
    {"\x1bOU",        F6,        0},
    {"\x1bOV",        F7,        0},
    {"\x1bOW",        F8,        0},
    {"\x1bOX",        F9,        0},
    {"\x1bOY",        F10,       0},
    {"\x1bOZ",        F11,       0},
    {"\x1bO[",        F12,       0},

    // Back tab: xterm's CSI Z for Shift-Tab, which everyone adopted; tmux adds modifiers.
    {"\x1b[Z",        BackTab,   0},
    {"\x1b[1;_Z",     BackTab,   0},

    // The VT100 application keypad (xterm, rxvt, PuTTY, screen and tmux pass it on). PuTTY in
    // its rxvt Home/End mode sends SS3 w for End; it reads here as keypad 7.
    {"\x1bOM",        KpEnter,   0},
    {"\x1bOj",        KpMultiply, 0},
    {"\x1bOk",        KpPlus,    0},
    {"\x1bOl",        KpSeparator, 0},
    {"\x1bOm",        KpMinus,   0},
    {"\x1bOn",        KpDecimal, 0},
    {"\x1bOo",        KpDivide,  0},
    {"\x1bOp",        Kp0,       0},
    {"\x1bOq",        Kp1,       0},
    {"\x1bOr",        Kp2,       0},
    {"\x1bOs",        Kp3,       0},
    {"\x1bOt",        Kp4,       0},
    {"\x1bOu",        Kp5,       0},
    {"\x1bOv",        Kp6,       0},
    {"\x1bOw",        Kp7,       0},
    {"\x1bOx",        Kp8,       0},
    {"\x1bOy",        Kp9,       0},
};
// clang-format on

std::vector<KeySequence> buildSequences() {
  std::vector<KeySequence> out;
  for (const Row& row : kRows) {
    const std::string_view rowBytes = row.bytes.view();
    const std::size_t slot = rowBytes.find(kModifierSlot);
    if (slot == std::string_view::npos) {
      out.push_back({std::string(rowBytes), row.key, row.modifiers});
      continue;
    }
    for (std::uint8_t bits = 1; bits <= (kShift | kAlt | kCtrl); ++bits) {
      std::string bytes(rowBytes);
      bytes[slot] = static_cast<char>('1' + bits);
      out.push_back({std::move(bytes), row.key, static_cast<std::uint8_t>(row.modifiers | bits)});
    }
  }
  std::sort(out.begin(), out.end(),
            [](const KeySequence& a, const KeySequence& b) { return a.bytes < b.bytes; });
  return out;
}

bool startsWith(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}

}  // namespace

std::span<const KeySequence> keySequences() {
  static const std::vector<KeySequence> sequences = buildSequences();
  return sequences;
}

Lookup lookupKeySequence(std::string_view input) {
  const std::span<const KeySequence> table = keySequences();
  const auto it = std::lower_bound(
      table.begin(), table.end(), input,
      [](const KeySequence& s, std::string_view in) { return std::string_view(s.bytes) < in; });
  if (it != table.end() && startsWith(it->bytes, input)) {
    if (it->bytes.size() == input.size()) return {Match::Found, &*it};
    return {Match::Partial, nullptr};
  }
  // A sequence that begins the input sorts just before it: everything between the two would
  // begin with that sequence too, and no sequence is a prefix of another.
  if (it != table.begin() && startsWith(input, std::prev(it)->bytes)) {
    return {Match::Found, &*std::prev(it)};
  }
  return {Match::NotFound, nullptr};
}

}  // namespace nightjar::protocol
