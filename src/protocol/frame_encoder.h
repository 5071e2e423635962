#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "console/text_screen.h"
#include "protocol/character_set.h"
#include "protocol/sequences.h"

namespace nightjar::protocol {

// Works out the bytes that bring a terminal from what it shows to what the model shows: only the
// cells that differ, the cheapest cursor moves, erases and colour changes, 16-colour SGR with a
// black background, code page 437 as UTF-8 (or one byte a glyph where the terminal does not
// decode UTF-8). Pure: it remembers what it sent and never writes.
//
// Every sequence the reader sends is made here: the frames, the size notice, the taking over and
// the handing back, the start-up query and the kitty keyboard protocol's push and pop. What
// draws is one that xterm, rxvt-unicode, st, PuTTY, VTE, Konsole, Alacritty, kitty, tmux and the
// Linux console all implement: CUP, CHA, CUF, CR, LF, EL, ED, ECH and SGR, with DECTCEM and
// DECAWM to hide the cursor and turn wrapping off; the queries and the kitty protocol are
// ignored by a terminal that does not know them.
// The Linux console takes the bright colours, SGR 90-97, as bold plus the colour, and keeps the
// bold through a later 30-37: a dark colour after a bright one is sent with SGR 22 first.
// REP (repeat the last glyph) would be shorter for runs of one glyph, but rxvt-unicode and the
// Linux console do not implement it, and tmux 3.3 repeats only ASCII, not the box-drawing glyphs.
// To a terminal that does not decode UTF-8 it also sends the VT100's ESC ) 0, SO and SI.
class FrameEncoder {
 public:
  // What sets a terminal apart from the ones the encoder is written for, as its answers at
  // start tell. Every other terminal gets the bytes of the defaults.
  struct Terminal {
    // An erase leaves the terminal's own default background, not the black one in force (GNU
    // screen, unless `defbce on`): on a light theme every erased cell would show a white hole.
    // Blanks are written as spaces on black instead; a clear still starts a fresh screen, and
    // every blank cell is written after it.
    bool erasesToDefaultBackground = false;
    // The terminal does not decode UTF-8 (xterm +u8, a locale without UTF-8): each byte is one
    // glyph and 0x80-0x9F are C1 controls. Glyphs go out as one byte each, from ASCII,
    // Latin-1 and the DEC special graphics set (eight_bit_glyphs.h), shifted in with SO and
    // out with SI once G1 holds it.
    bool eightBit = false;
    // The terminal is a BBS client that draws code page 437 itself and speaks ANSI-BBS, the
    // sequences of the PC's ANSI.SYS (SyncTERM, Qodem, PuTTY set to CP437): each glyph goes out
    // as its one byte, with no UTF-8, no DEC graphics and no SO/SI; moves are CUP, CUF and CR LF
    // only, erases EL and ED; colours SGR 0, 1, 5, 30-37 and 40. Such a client moves to the next
    // row as soon as the last column is written, and ED 2 homes its cursor: neither leaves a
    // place the encoder relies on.
    bool cp437 = false;
    friend bool operator==(const Terminal&, const Terminal&) = default;
  };

  // Bytes that take over the display: cursor hidden, the terminal's own wrapping off.
  static std::string beginSequence();

  // What the reader asks the terminal at start, in one write with the first frame. Terminals
  // answer in turn, and every terminal answers the last question, the primary device
  // attributes (CSI c): its answer marks the end of the answers.
  //
  // - The kitty keyboard protocol's flags (CSI ? u): the terminal speaks it.
  // - The secondary device attributes (CSI > c): GNU screen answers CSI > 83 ; version ; 0 c.
  // - With `probeUtf8`, where the cursor stands (CSI 6 n) after SO and SI and one character of
  //   two UTF-8 bytes, U+00B7 (C2 B7, neither a C1 control), written at row kProbeRow, column 1:
  //   in column 2 where the terminal decodes UTF-8 and takes SO and SI as shifts, in column
  //   kProbeColumnIfEightBit where it shows each byte as a glyph, in kProbeColumnIfCp437 where
  //   SO and SI are glyphs too, as in a BBS client that draws code page 437. Row 2, since a
  //   report from row 1 (CSI 1;3R) is also xterm's Alt-F3. The first frame clears the display,
  //   so it wipes the glyphs. A window without a row 2 or the room for four glyphs could not
  //   tell the answers apart: it is not probed.
  static std::string startQuery(bool probeUtf8);
  static constexpr int kProbeRow = 2;
  static constexpr int kProbeColumnIfEightBit = 3;
  static constexpr int kProbeColumnIfCp437 = 5;

  // The kitty keyboard protocol: a level pushed that disambiguates escape codes, and its pop.
  static constexpr std::string_view kKittyPush = "\x1b[>1u";
  static constexpr std::string_view kKittyPop = "\x1b[<u";

  // From now on encodes for this terminal; the next frame starts from a cleared display.
  void setTerminal(Terminal terminal) {
    terminal_ = terminal;
    glyphs_ = CharacterSet(terminal.cp437      ? CharacterSet::Kind::Cp437
                           : terminal.eightBit ? CharacterSet::Kind::EightBit
                                               : CharacterSet::Kind::Utf8);
    invalidate();
  }
  [[nodiscard]] Terminal terminal() const { return terminal_; }

  // Appends to `out` what turns the display into `screen`. The first frame (and the first after
  // invalidate) clears the whole display before drawing. Only the top `rows` rows are drawn: in
  // a 24-row window row 25 (always blank) does not exist, and nothing may move the cursor there,
  // since a line end on the last row would scroll the terminal.
  void encode(const console::TextScreen& screen, std::string& out, int rows = console::kRows);

  // The display's content is no longer known (a resize, a return from suspend, a notice drawn
  // over it): the next frame starts from a cleared display, with the cursor and the attributes
  // taken as unknown too.
  void invalidate() {
    known_ = false;
    row_ = {};
    column_ = {};
    colour_ = std::nullopt;
    glyphs_.forget();
  }

  // Appends, in place of the screen, what a window of `rows` x `columns` too small for it shows:
  // the window cleared to black, and `lines` light grey on black in its middle, each centred
  // and cut at the window's edge. Where an erase would leave the default background, the
  // window is written as spaces on black instead: rows x columns bytes, and one side is under
  // the screen's. The display's content is then unknown, as after invalidate.
  void encodeNotice(std::span<const std::string> lines, int rows, int columns, std::string& out);

  // Bytes that hand the display back: attributes reset (and ASCII shifted in on an 8-bit
  // terminal), wrapping on, the cursor shown at the model's cursor. A full row's cursor
  // (column 81) is shown in column 80.
  [[nodiscard]] std::string endSequence(console::Cursor cursor) const;
  // The same, after the display is cleared in the terminal's own colours, with the cursor at the
  // top left: how a window too small for the screen is left, rather than with half a notice.
  [[nodiscard]] std::string clearingEndSequence() const;

 private:
  // A row or a column of the terminal's cursor as far as we can be sure of it: a number counted
  // from 1, or unknown. After a glyph in the last column the row is still known (wrapping is off)
  // but the column is not. An unknown one has no number: it equals no row or column, and it can
  // be neither stepped nor used to find a cell until known() has said what it is.
  class Place {
   public:
    constexpr Place() = default;  // unknown
    constexpr explicit Place(int n) : n_(n) {}
    [[nodiscard]] constexpr std::optional<int> known() const { return n_; }
    // Whether it is known to be `n`.
    [[nodiscard]] constexpr bool is(int n) const { return n_ == n; }

   private:
    std::optional<int> n_;
  };

  // Writing the cells from `from` up to the target again, which moves the cursor too: in the
  // colour in force, or first in `colour`, the one the target is about to set anyway.
  struct Rewrite {
    int from = 0;
    std::optional<console::Colour> colour;
    std::size_t bytes = 0;  // the cells' glyphs
  };
  // The cheapest way from one cursor position to a cell of the model's row `wanted`: first CR,
  // or CR and LFs down to the row (or nothing), then along the row. Its cost is its sequences'
  // own sizes.
  struct MovePlan {
    std::optional<sequences::LineStart> lead;
    std::variant<std::monostate, sequences::Cup, sequences::Cha, sequences::Cuf, Rewrite> along;
    [[nodiscard]] std::size_t cost() const;
  };
  [[nodiscard]] MovePlan planMove(Place fromRow, Place fromColumn, int row, int column,
                                  const console::Cell* wanted) const;
  // The moves along the target row from column `from`, after `lead` (if any), into `best`.
  void planAlongRow(std::optional<sequences::LineStart> lead, int from, int column,
                    const console::Cell* wanted, MovePlan& best) const;
  // The cells from `from` up to `column` written again, if they can be: all in one colour, the
  // one in force or the target's, and each in the set shifted in now.
  [[nodiscard]] std::optional<Rewrite> rewrite(int from, int column, const console::Cell* wanted,
                                               std::size_t within) const;
  // Inline for the usual case, the next cell of a run, where the cursor already is.
  void moveCursor(int row, int column, const console::Cell* wanted, std::string& out) {
    if (!row_.is(row) || !column_.is(column)) jumpCursor(row, column, wanted, out);
  }
  void jumpCursor(int row, int column, const console::Cell* wanted, std::string& out);
  void setColour(console::Colour fg, std::string& out);
  void setBbsColour(console::Colour fg, std::string& out);
  // Writes the cell at `row`, `column`, where the cursor is, and steps the cursor past it.
  void putCell(int row, int column, const console::Cell& cell, std::string& out);
  int blankStretch(const console::TextScreen& screen, int row, int column, std::string& out);
  void encodeRow(const console::TextScreen& screen, int row, std::string& out);
  // False, with `out` and the state half-way, once more than `limit` bytes would be sent.
  bool encodeChanges(const console::TextScreen& screen, int rows, std::string& out,
                     std::size_t limit);
  void encodeFromBlank(const console::TextScreen& screen, int rows, std::string& out);

  std::array<console::Cell, console::kColumns * console::kRows> shown_{};
  bool known_ = false;
  Place row_;
  Place column_;
  std::optional<console::Colour> colour_;  // none: the terminal's attributes are unknown
  Terminal terminal_;
  CharacterSet glyphs_;  // how glyphs go out to this terminal, and its shifts
};

// Appends the SGR parameters of a PC colour (0-15, +16 blinking) on a black background.
void appendSgrForeground(console::Colour fg, std::string& out);

}  // namespace nightjar::protocol
