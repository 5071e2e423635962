#include "support/vterm_terminal.h"

#include <string>

#if defined(NIGHTJAR_HAVE_LIBVTERM)

#include <vterm.h>

#include "console/cp437.h"
#include "console/utf8.h"
#include "protocol/character_set.h"
#include "protocol/eight_bit_glyphs.h"
#include "support/ansi_colour.h"

namespace nightjar::testing {

namespace {

// A palette colour as a PC colour number, or -1 for the terminal's default or a colour the PC
// does not have.
int pcColour(const VTermColor& c) {
  if (!VTERM_COLOR_IS_INDEXED(&c) || (c.type & VTERM_COLOR_DEFAULT_MASK) != 0) return -1;
  if (c.indexed.idx >= 16) return -1;
  return pcColourOfAnsi(c.indexed.idx);
}

VTerm* newTerminal(int rows, int columns, bool eightBit, const VTermScreenCallbacks* callbacks,
                   const VTermParserCallbacks* fallbacks, void* user) {
  VTerm* vt = vterm_new(rows, columns);
  vterm_set_utf8(vt, eightBit ? 0 : 1);
  VTermScreen* screen = vterm_obtain_screen(vt);
  if (callbacks != nullptr) vterm_screen_set_callbacks(screen, callbacks, user);
  if (fallbacks != nullptr) vterm_screen_set_unrecognised_fallbacks(screen, fallbacks, user);
  vterm_screen_reset(screen, 1);
  if (eightBit) vterm_input_write(vt, "\x1b}", 2);  // LS2R: bytes 0xA0-0xFF from G2
  // Answers to queries (device attributes) go nowhere.
  vterm_output_set_callback(
      vt, [](const char*, std::size_t, void*) {}, nullptr);
  return vt;
}

}  // namespace

struct VtermTerminal::Callbacks {
  static VtermTerminal& self(void* user) { return *static_cast<VtermTerminal*>(user); }

  static int settermprop(VTermProp prop, VTermValue* value, void* user) {
    if (prop == VTERM_PROP_CURSORVISIBLE) self(user).cursorVisible_ = value->boolean != 0;
    return 1;
  }
  // A row pushed off the top into the scrollback: the window scrolled.
  static int pushline(int, const VTermScreenCell*, void* user) {
    if (self(user).problem_.empty()) self(user).problem_ = "the window scrolled";
    return 1;
  }
  static int control(unsigned char byte, void* user) {
    if (self(user).problem_.empty()) {
      self(user).problem_ = "a control byte libvterm does not handle: " + std::to_string(byte);
    }
    return 1;
  }
  static int csi(const char* leader, const long args[], int argcount, const char* intermediate,
                 char command, void* user) {
    const std::string lead = leader != nullptr ? leader : "";
    // The kitty keyboard protocol: CSI ? u asks for its flags, CSI > 1 u pushes a level, CSI < u
    // pops it.
    const bool kitty = command == 'u' && (intermediate == nullptr || *intermediate == 0) &&
                       (lead == "?" || lead == ">" || lead == "<");
    if (!kitty && self(user).problem_.empty()) {
      std::string sequence = "CSI " + lead;
      for (int i = 0; i < argcount; ++i) {
        if (i > 0) sequence += ';';
        if (!CSI_ARG_IS_MISSING(args[i])) sequence += std::to_string(CSI_ARG(args[i]));
      }
      sequence += std::string(intermediate != nullptr ? intermediate : "") + command;
      self(user).problem_ = "a sequence libvterm does not handle: " + sequence;
    }
    return 1;
  }
  static int string(const char*, std::size_t, void* user) {
    if (self(user).problem_.empty()) self(user).problem_ = "an OSC or DCS string";
    return 1;
  }
};

namespace {

const VTermScreenCallbacks kScreenCallbacks = {
    nullptr,  // damage
    nullptr,  // moverect
    nullptr,  // movecursor
    VtermTerminal::Callbacks::settermprop,
    nullptr,  // bell
    nullptr,  // resize
    VtermTerminal::Callbacks::pushline,
    nullptr,  // sb_popline
};

const VTermParserCallbacks kFallbacks = {
    nullptr,  // text
    VtermTerminal::Callbacks::control,
    nullptr,  // escape
    VtermTerminal::Callbacks::csi,
    VtermTerminal::Callbacks::string,  // osc
    VtermTerminal::Callbacks::string,  // dcs
    nullptr,                           // resize
};

}  // namespace

VtermTerminal::VtermTerminal(int rows, int columns, Quirks quirks)
    : rows_(rows),
      columns_(columns),
      quirks_(quirks),
      vt_(newTerminal(rows, columns, quirks.eightBit, &kScreenCallbacks, &kFallbacks, this)) {}

VtermTerminal::~VtermTerminal() {
  vterm_free(vt_);
}

std::string VtermTerminal::emulateQuirks(std::string_view bytes) {
  if (quirks_.cp437) {
    std::string out;
    for (const char ch : bytes) {
      const auto b = static_cast<std::uint8_t>(ch);
      switch (cp437State_) {
        case Cp437State::Text:
          if (b == 0x1B) {
            cp437State_ = Cp437State::Escape;
            out += ch;
          } else if (b == '\r' || b == '\n') {
            out += ch;
          } else {
            out += console::kCp437Utf8[b].view();
          }
          break;
        case Cp437State::Escape:
          cp437State_ = b == '[' ? Cp437State::Csi : Cp437State::Text;
          out += ch;
          break;
        case Cp437State::Csi:
          if (b >= 0x40 && b <= 0x7E) cp437State_ = Cp437State::Text;
          out += ch;
          break;
      }
    }
    return out;
  }
  if (!quirks_.erasesToDefaultBackground) return std::string(bytes);
  // Each erase runs with the default background in force, between a save and a restore of
  // the cursor and its attributes (DECSC, DECRC), so that nothing else changes.
  std::string in = heldBack_ + std::string(bytes);
  heldBack_.clear();
  std::string out;
  std::size_t i = 0;
  while (i < in.size()) {
    const std::size_t esc = in.find('\x1b', i);
    if (esc == std::string::npos) {
      out.append(in, i);
      break;
    }
    out.append(in, i, esc - i);
    std::size_t end = esc + 1;
    if (end < in.size() && in[end] != '[') {
      out += in[esc];
      i = end;
      continue;
    }
    ++end;
    while (end < in.size() && in[end] >= 0x20 && in[end] <= 0x3F) ++end;
    if (end >= in.size()) {
      heldBack_ = in.substr(esc);  // the rest of it comes with the next feed
      break;
    }
    const std::string_view sequence(in.data() + esc, end + 1 - esc);
    const bool erase = in[end] == 'J' || in[end] == 'K' || in[end] == 'X';
    if (erase)
      out +=
          "\x1b"
          "7\x1b[49m";
    out += sequence;
    if (erase)
      out +=
          "\x1b"
          "8";
    i = end + 1;
  }
  return out;
}

std::string VtermTerminal::feed(std::string_view raw) {
  fed_.append(raw);
  const std::string taken = emulateQuirks(raw);
  const std::string_view bytes(taken);
  // libvterm decodes a run of text into an array on the stack as long as all the bytes it is
  // handed: megabytes in one call overflow the stack. Any split is safe, it keeps its state.
  constexpr std::size_t kPiece = 64 * 1024;
  for (std::size_t at = 0; at < bytes.size(); at += kPiece) {
    const std::string_view piece = bytes.substr(at, kPiece);
    vterm_input_write(vt_, piece.data(), piece.size());
  }
  vterm_screen_flush_damage(vterm_obtain_screen(vt_));
  return problem_;
}

int VtermTerminal::row() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row + 1;
}

int VtermTerminal::column() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col + 1;
}

bool VtermTerminal::autowrap() const {
  // libvterm keeps the mode to itself: replay everything into a second terminal and see where
  // a character after the last column lands there.
  VTerm* probe = newTerminal(rows_, columns_, quirks_.eightBit, nullptr, nullptr, nullptr);
  vterm_input_write(probe, fed_.data(), fed_.size());
  const std::string write = "\x1b[1;" + std::to_string(columns_) + "HXY";
  vterm_input_write(probe, write.data(), write.size());
  VTermScreenCell cell{};
  vterm_screen_get_cell(vterm_obtain_screen(probe), VTermPos{1, 0}, &cell);
  const bool wrapped = cell.chars[0] == 'Y';
  vterm_free(probe);
  return wrapped;
}

std::string VtermTerminal::differenceFrom(const console::TextScreen& screen) const {
  VTermScreen* vs = vterm_obtain_screen(vt_);
  for (int r = 1; r <= rows_ && r <= console::kRows; ++r) {
    for (int c = 1; c <= columns_ && c <= console::kColumns; ++c) {
      VTermScreenCell got{};
      vterm_screen_get_cell(vs, VTermPos{r - 1, c - 1}, &got);
      const console::Cell& want = screen.at(r, c);
      char32_t wantCharacter = console::kCp437[want.ch];
      if (quirks_.cp437) wantCharacter = console::kCp437[protocol::cp437Byte(want.ch)];
      if (quirks_.eightBit) {
        const protocol::EightBitGlyph glyph = protocol::kCp437EightBit[want.ch];
        wantCharacter = protocol::shownCharacter(glyph);
        // libvterm has no Latin-1: its ASCII in G2 shows the lower seven bits.
        if (glyph.byte >= 0x80) wantCharacter = glyph.byte & 0x7F;
      }
      const std::string wantGlyph(console::encodeUtf8(wantCharacter).view());
      char32_t gotCharacter = got.chars[0] == 0 ? U' ' : got.chars[0];
      // libvterm draws the DEC graphics' less-than-or-equal and greater-than-or-equal slanted.
      if (gotCharacter == 0x2A7D) gotCharacter = 0x2264;
      if (gotCharacter == 0x2A7E) gotCharacter = 0x2265;
      const std::string gotGlyph(console::encodeUtf8(gotCharacter).view());
      const int wantFg = want.fg & ~console::kBlinkBit;
      const bool wantBlink = (want.fg & console::kBlinkBit) != 0;
      int gotFg = pcColour(got.fg);
      bool bold = got.attrs.bold != 0;
      if (quirks_.cp437 && bold && gotFg < 8) {
        // ANSI-BBS's bright colours are bold with the dark one, as ANSI.SYS draws them.
        gotFg += 8;
        bold = false;
      }
      std::string problem;
      if (gotGlyph != wantGlyph || got.chars[1] != 0 || got.width != 1) {
        problem = "shows '" + gotGlyph + "' where the model has '" + wantGlyph + "'";
      } else if (want.ch != ' ' && (gotFg != wantFg || got.attrs.blink != wantBlink)) {
        problem = "colour " + std::to_string(gotFg) + (got.attrs.blink ? " blinking" : "") +
                  " where the model has " + std::to_string(wantFg) + (wantBlink ? " blinking" : "");
      } else if (pcColour(got.bg) != console::kBlack) {
        problem = "background " + std::to_string(pcColour(got.bg)) + ", not black";
      } else if (bold || got.attrs.underline || got.attrs.italic || got.attrs.reverse ||
                 got.attrs.strike || got.attrs.font != 0) {
        problem = "an attribute the PC does not have (bold, underline, italic, reverse)";
      }
      if (!problem.empty())
        return "row " + std::to_string(r) + " column " + std::to_string(c) + ": " + problem;
    }
  }
  return {};
}

}  // namespace nightjar::testing

#else  // built without libvterm: every test that would replay into it skips before this

#include <stdexcept>

namespace nightjar::testing {

VtermTerminal::VtermTerminal(int rows, int columns, Quirks quirks)
    : rows_(rows), columns_(columns), quirks_(quirks), vt_(nullptr) {
  throw std::logic_error(
      "libvterm-dev is not installed: a test that replays into libvterm must start with "
      "NIGHTJAR_SKIP_WITHOUT_LIBVTERM()");
}

VtermTerminal::~VtermTerminal() = default;

std::string VtermTerminal::feed(std::string_view) {
  return problem_;
}

int VtermTerminal::row() const {
  return 0;
}

int VtermTerminal::column() const {
  return 0;
}

bool VtermTerminal::autowrap() const {
  return false;
}

std::string VtermTerminal::differenceFrom(const console::TextScreen&) const {
  return problem_;
}

}  // namespace nightjar::testing

#endif
