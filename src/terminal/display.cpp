#include "terminal/display.h"

#include <algorithm>
#include <array>
#include <utility>

#include "terminal/host_signals.h"

namespace nightjar::terminal {

namespace {

constexpr unsigned kGnuScreen = 83;  // 'S', in its secondary device attributes

}  // namespace

void Display::start(bool mayQuery) {
  host_.takeOver();
  mayQuery_ = mayQuery;
  refreshSize();  // and with it what a crash leaves
}

void Display::present() {
  frame_.clear();
  if (!begun_) {
    frame_ += protocol::FrameEncoder::beginSequence();
    if (mayQuery_ && !queried_) {
      // Glyphs the command line chose need no probe.
      probed_ = !glyphsChosen_ && size_.rows >= protocol::FrameEncoder::kProbeRow &&
                size_.columns >= protocol::FrameEncoder::kProbeColumnIfCp437;
      frame_ += protocol::FrameEncoder::startQuery(probed_);
      queried_ = true;
    }
    if (kittySupported_) pushKitty();
    begun_ = true;
  }
  if (tooSmall()) {
    drawSizeNotice();
  } else if (showingNotice_ || screen_.generation() != presented_) {
    setShowingNotice(false);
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
  protocol::FrameEncoder::Terminal terminal = encoder_.terminal();
  if (type != kGnuScreen || terminal.erasesToDefaultBackground) return;
  // screen erases in the default background unless told `defbce on`, which it does not report.
  terminal.erasesToDefaultBackground = true;
  encodeFor(terminal);
}

void Display::cursorPositionReported(int row, int column) {
  if (!probed_ || probeAnswered_) return;
  probeAnswered_ = true;
  if (row != protocol::FrameEncoder::kProbeRow || glyphsChosen_) return;
  if (column == protocol::FrameEncoder::kProbeColumnIfCp437) {
    cp437Reported();
  } else if (column == protocol::FrameEncoder::kProbeColumnIfEightBit) {
    protocol::FrameEncoder::Terminal terminal = encoder_.terminal();
    terminal.eightBit = true;
    encodeFor(terminal);
  }
}

void Display::cp437Reported() {
  if (!cp437() && !glyphsChosen_) encodeInCp437(true);
}

void Display::chooseGlyphs(GlyphChoice glyphs) {
  if (glyphs == GlyphChoice::AsTheTerminalSays) return;
  glyphsChosen_ = true;
  encodeInCp437(glyphs == GlyphChoice::Cp437);
}

void Display::encodeInCp437(bool on) {
  protocol::FrameEncoder::Terminal terminal = encoder_.terminal();
  terminal.cp437 = on;
  if (on) terminal.eightBit = false;
  encodeFor(terminal);
}

void Display::encodeFor(protocol::FrameEncoder::Terminal terminal) {
  encoder_.setTerminal(terminal);
  refreshCrashCopy();
  // What is on the screen went out for another terminal: all of it is drawn again, at the next
  // frame, and a crash now leaves this terminal's own bytes.
  redrawAll();
}

std::string Display::handBackBytes(console::Cursor cursor) const {
  std::string out;
  if (kittyPushed_) out += protocol::FrameEncoder::kKittyPop;
  if (showingNotice_) return out + encoder_.clearingEndSequence();  // too small for the screen
  // The model's cursor is in the text area at every wait and after the closing screen; were it
  // ever on row 25, a 24-row window has no such row to put it on.
  cursor.row = std::min(cursor.row, shownRows());
  return out + encoder_.endSequence(cursor);
}

void Display::handBack() {
  if (begun_) {
    const std::string out = handBackBytes(screen_.cursor());
    begun_ = false;
    setKittyPushed(false);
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
    setKittyPushed(false);
    frame_.clear();
    frame_ += protocol::FrameEncoder::kKittyPop;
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
  setShowingNotice(false);
}

void Display::pushKitty() {
  frame_ += protocol::FrameEncoder::kKittyPush;
  setKittyPushed(true);
}

void Display::setKittyPushed(bool pushed) {
  if (kittyPushed_ == pushed) return;
  kittyPushed_ = pushed;
  refreshCrashCopy();
}

void Display::setShowingNotice(bool showing) {
  if (showingNotice_ == showing) return;  // every frame says so: no copy made again for it
  showingNotice_ = showing;
  refreshCrashCopy();
}

void Display::refreshCrashCopy() {
  // What a crash leaves is the hand-back, with the cursor shown at the start of the last screen
  // row the window has (row 25, or row 24 in a 24-row window, where the reader leaves that row
  // blank at every wait): a placement below the last row would be clamped there anyway, and
  // nothing here may scroll.
  signals::setCrashRestoreBytes(handBackBytes(console::Cursor{shownRows(), 1}));
}

void Display::refreshSize() {
  if (const auto size = host_.windowSize()) size_ = *size;
  refreshCrashCopy();
}

void Display::drawSizeNotice() {
  if (showingNotice_ && noticeSize_.rows == size_.rows && noticeSize_.columns == size_.columns) {
    return;
  }
  setShowingNotice(true);
  noticeSize_ = size_;
  const std::array<std::string, 2> lines = {
      "Please make this window at least 80x24.",
      "It is " + std::to_string(size_.columns) + "x" + std::to_string(size_.rows) + " now."};
  encoder_.encodeNotice(lines, size_.rows, size_.columns, frame_);
}

}  // namespace nightjar::terminal
