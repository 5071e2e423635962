#include "terminal/display.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "terminal/host_signals.h"

namespace nightjar::terminal {

namespace {

// What the reader asks the terminal at start, in one write with the first frame. Terminals
// answer in turn, and every terminal answers the last question, the primary device attributes
// (CSI c): its answer marks the end of the answers.
//
// - The kitty keyboard protocol's flags (CSI ? u): the terminal speaks it.
// - The secondary device attributes (CSI > c): GNU screen answers CSI > 83 ; version ; 0 c.
// - Where the cursor stands (CSI 6 n) after one character of two UTF-8 bytes, U+00B7 (C2 B7,
//   neither a C1 control), written at row 2, column 1: in column 2 where the terminal decodes
//   UTF-8, in column 3 where it shows each byte as a glyph. Row 2, since a report from row 1
//   (CSI 1;3R) is also xterm's Alt-F3. The first frame's clear, in the same write, wipes it.
constexpr std::string_view kKittyFlagsQuery = "\x1b[?u";
constexpr std::string_view kSecondaryAttributesQuery = "\x1b[>c";
constexpr std::string_view kUtf8Probe = "\x1b[2H\xc2\xb7\x1b[6n";
constexpr int kProbeRow = 2;
constexpr int kProbeColumnIfEightBit = 3;
constexpr std::string_view kDeviceAttributesQuery = "\x1b[c";
constexpr unsigned kGnuScreen = 83;  // 'S'

constexpr std::string_view kKittyPush = "\x1b[>1u";  // disambiguate escape codes
constexpr std::string_view kKittyPop = "\x1b[<u";

}  // namespace

void Display::start(bool mayQuery) {
  host_.takeOver();
  mayQuery_ = mayQuery;
  refreshSize();  // and with it what a crash leaves
}

void Display::present() {
  frame_.clear();
  if (!begun_) {
    frame_ += FrameEncoder::beginSequence();
    if (mayQuery_ && !queried_) {
      frame_ += kKittyFlagsQuery;
      frame_ += kSecondaryAttributesQuery;
      // A window without a row 2 or the room for both bytes could not tell the answer apart.
      probed_ = size_.rows >= kProbeRow && size_.columns >= kProbeColumnIfEightBit;
      if (probed_) frame_ += kUtf8Probe;
      frame_ += kDeviceAttributesQuery;
      queried_ = true;
    }
    if (kittySupported_) pushKitty();
    begun_ = true;
  }
  if (tooSmall()) {
    drawSizeNotice();
  } else if (showingNotice_ || screen_.generation() != presented_) {
    showingNotice_ = false;
    encoder_.encode(screen_, frame_, shownRows());
    presented_ = screen_.generation();
  }
  if (!frame_.empty()) host_.writeAll(frame_);
  if (afterFirstFrame_) std::exchange(afterFirstFrame_, nullptr)();
}

void Display::kittyReported() {
  if (kittySupported_) return;
  kittySupported_ = true;
  if (!begun_) return;  // pushed with the next frame
  frame_.clear();
  pushKitty();
  host_.writeAll(frame_);
}

void Display::terminalTypeReported(unsigned type) {
  FrameEncoder::Terminal terminal = encoder_.terminal();
  if (type != kGnuScreen || terminal.erasesToDefaultBackground) return;
  // screen erases in the default background unless told `defbce on`, which it does not report.
  terminal.erasesToDefaultBackground = true;
  encodeFor(terminal);
}

void Display::cursorPositionReported(int row, int column) {
  if (!probed_ || probeAnswered_) return;
  probeAnswered_ = true;
  if (row != kProbeRow || column != kProbeColumnIfEightBit) return;
  FrameEncoder::Terminal terminal = encoder_.terminal();
  terminal.eightBit = true;
  encodeFor(terminal);
}

void Display::encodeFor(FrameEncoder::Terminal terminal) {
  encoder_.setTerminal(terminal);
  // What is on the screen went out for another terminal: all of it is drawn again, at the next
  // frame, and a crash now leaves this terminal's own bytes.
  redrawAll();
}

void Display::handBack() {
  if (begun_) {
    std::string out;
    if (kittyPushed_) out += kKittyPop;
    if (showingNotice_) {
      // The window is too small for the screen: leave it clean rather than half a notice.
      out += "\x1b[0m\x1b[H\x1b[2J";
      out += encoder_.endSequence(console::Cursor{1, 1});
    } else {
      // The model's cursor is in the text area at every wait and after the closing screen; were
      // it ever on row 25, a 24-row window has no such row to put it on.
      console::Cursor cursor = screen_.cursor();
      cursor.row = std::min(cursor.row, shownRows());
      out += encoder_.endSequence(cursor);
    }
    begun_ = false;
    kittyPushed_ = false;
    setCrashRestore();
    try {
      host_.writeAll(out);
    } catch (const std::exception&) {
      // The terminal has gone, or a second signal asks us to hurry: nothing more to give back.
    }
  }
  host_.restoreMode();
}

void Display::resumeAfterStop() {
  host_.takeOver();
  redrawAll();
}

void Display::reclaim() {
  host_.reapplyRawMode();
  begun_ = false;  // cursor hidden, wrapping off and the kitty level pushed again
  if (kittyPushed_) {
    // Our level may have survived or been reset away: pop whatever is there (a pop on an
    // empty stack does nothing), so after the next push exactly one level is ours.
    kittyPushed_ = false;
    frame_.clear();
    frame_ += kKittyPop;
    host_.writeAll(frame_);
  }
  redrawAll();
}

void Display::resized() {
  redrawAll();  // with the window's new size
}

void Display::redrawAll() {
  refreshSize();
  encoder_.invalidate();
  presented_ = ~std::uint64_t{0};
  showingNotice_ = false;
}

void Display::pushKitty() {
  frame_ += kKittyPush;
  kittyPushed_ = true;
  setCrashRestore();
}

void Display::setCrashRestore() {
  // What a crash leaves: the kitty level popped, attributes reset, wrapping on, and the cursor
  // shown at the start of the last screen row the window has (row 25, or row 24 in a 24-row
  // window, where the reader leaves that row blank at every wait): a placement below the last
  // row would be clamped there anyway, and nothing here may scroll.
  std::string crash;
  if (kittyPushed_) crash += kKittyPop;
  crash += encoder_.endSequence(console::Cursor{shownRows(), 1});
  signals::setCrashRestoreBytes(crash);
}

void Display::refreshSize() {
  if (const auto size = host_.windowSize()) size_ = *size;
  setCrashRestore();
}

void Display::drawSizeNotice() {
  if (showingNotice_ && noticeSize_.rows == size_.rows && noticeSize_.columns == size_.columns) {
    return;
  }
  showingNotice_ = true;
  noticeSize_ = size_;
  const std::array<std::string, 2> lines = {
      "Please make this window at least 80x24.",
      "It is " + std::to_string(size_.columns) + "x" + std::to_string(size_.rows) + " now."};
  frame_ += encoder_.textCharacters();
  frame_ += "\x1b[0;40;37m\x1b[H\x1b[2J";
  const int shown = std::min<int>(static_cast<int>(lines.size()), size_.rows);
  const int top = std::max(1, (size_.rows - shown) / 2 + 1);
  for (int i = 0; i < shown; ++i) {
    const std::string& text = lines[static_cast<std::size_t>(i)];
    const int width = std::min<int>(static_cast<int>(text.size()), size_.columns);
    const int column = (size_.columns - width) / 2 + 1;
    frame_ += "\x1b[" + std::to_string(top + i) + ";" + std::to_string(column) + "H";
    frame_.append(text, 0, static_cast<std::size_t>(width));
  }
  encoder_.invalidate();
}

}  // namespace nightjar::terminal
