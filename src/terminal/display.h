#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "console/text_screen.h"
#include "protocol/frame_encoder.h"
#include "terminal/glyph_choice.h"
#include "terminal/host_terminal.h"

namespace nightjar::terminal {

// Keeps the terminal showing what the model shows, and hands it back at the end.
//
// Output that is not a terminal (a file, a pipe) gets the same escape stream, brought up to date
// at every wait, so replaying it on a terminal shows what the reader showed. Nothing is asked of
// such an output (no kitty query, no window size): no answer could ever come back.
class Display {
 public:
  Display(HostTerminal& host, const console::TextScreen& screen) : host_(host), screen_(screen) {}

  // Queries are sent only when our input is the terminal that answers them.
  void start(bool mayQuery);

  // Brings the terminal up to date in one write; called before every wait.
  void present();

  // Runs once, right after the first frame has gone out: the set-up is over by then.
  void afterFirstFrame(std::function<void()> then) { afterFirstFrame_ = std::move(then); }

  [[nodiscard]] bool queried() const { return queried_; }

  // The terminal answered the query: from now on it is asked for unambiguous key reports.
  void kittyReported();

  // The terminal's type, from its secondary device attributes: GNU screen has the screen drawn
  // again with every blank cell written, since it erases in its default background.
  void terminalTypeReported(unsigned type);

  // Where the cursor was after the start-up probe: two cells on from it, the terminal shows a
  // byte as a glyph and does not decode UTF-8, and the screen is drawn again in what it has;
  // four cells on, SO and SI are glyphs too: a BBS client that draws code page 437.
  void cursorPositionReported(int row, int column);

  // The terminal said it is a CP437 BBS client (SyncTERM's device attributes): from the next
  // frame on, every glyph goes out as its code page 437 byte.
  void cp437Reported();
  [[nodiscard]] bool cp437() const { return encoder_.terminal().cp437; }

  // How glyphs are sent when the command line says (--cp437, --utf8); the terminal's answers
  // then change nothing of it. Before start.
  void chooseGlyphs(GlyphChoice glyphs);

  // Leaves the screen as the model shows it, with the cursor visible at the model's cursor, and
  // the settings as they were found. Every way out comes through here, and so does a stop.
  void handBack();

  // Back from our own stop: the shell has had the terminal, so its settings are taken afresh.
  void resumeAfterStop();

  // Continued after a stop we did not see (SIGSTOP): the shell may have reset the terminal.
  void reclaim();

  void resized();

 private:
  void redrawAll();
  // From the next frame on in code page 437 (or out of it), the 8-bit glyphs given up for it.
  void encodeInCp437(bool on);
  void encodeFor(protocol::FrameEncoder::Terminal terminal);

  void pushKitty();

  // The bytes that hand the display back, the one place they are made: the kitty level popped,
  // attributes reset, wrapping on, the cursor shown at `cursor` (or, with the size notice up, the
  // window cleared in the terminal's own colours). The crash handler's copy is made from them
  // whenever what they depend on changes, through the setters below.
  [[nodiscard]] std::string handBackBytes(console::Cursor cursor) const;
  void refreshCrashCopy();
  void setKittyPushed(bool pushed);
  void setShowingNotice(bool showing);

  void refreshSize();
  // Every cell the reader ever shows lies in the text area, rows 1 to 24: row 25 is never
  // written, so a window of 80x24 (the usual size of a new terminal window) shows it all.
  [[nodiscard]] bool tooSmall() const {
    return size_.rows < console::kTextRows || size_.columns < console::kColumns;
  }
  // The screen rows that exist in the window: 24 or 25.
  [[nodiscard]] int shownRows() const { return std::min(size_.rows, console::kRows); }

  // In a window smaller than 80x24 the screen cannot be shown whole; a centred notice says so,
  // clipped to what fits, while the reader goes on underneath. Wrapping is off, so a line longer
  // than the window is cut at its edge rather than spilling onto the next row.
  void drawSizeNotice();

  HostTerminal& host_;
  const console::TextScreen& screen_;
  protocol::FrameEncoder encoder_;
  std::string frame_;
  WindowSize size_{console::kRows, console::kColumns};
  WindowSize noticeSize_{};
  std::uint64_t presented_ = ~std::uint64_t{0};
  bool begun_ = false;
  bool mayQuery_ = false;
  bool queried_ = false;
  bool probed_ = false;  // the start-up query holds the UTF-8 probe
  bool probeAnswered_ = false;
  bool glyphsChosen_ = false;  // by the command line
  bool kittySupported_ = false;
  bool kittyPushed_ = false;
  bool showingNotice_ = false;
  std::function<void()> afterFirstFrame_;
};

}  // namespace nightjar::terminal
