#include "console/terminal_session.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

#include "console/frame_encoder.h"
#include "console/host_signals.h"
#include "console/host_terminal.h"
#include "console/key_decoder.h"

namespace nightjar::console {

namespace {

// The kitty keyboard protocol: ask for the terminal's flags, then for its device attributes.
// Every terminal answers the second, so its answer marks the end of all answers to the query.
constexpr std::string_view kKittyQuery = "\x1b[?u\x1b[c";
constexpr std::string_view kKittyPush = "\x1b[>1u";  // disambiguate escape codes
constexpr std::string_view kKittyPop = "\x1b[<u";
// What a crash leaves: attributes reset, wrapping on, the cursor shown below the screen.
constexpr std::string_view kCrashRestore = "\x1b[0m\x1b[?7h\x1b[25;1H\x1b[?25h";

// An answer to the start-up query still on its way when the reader ends would be read by the
// shell as typed text; this long is spent at most waiting for it, to swallow it.
constexpr std::int64_t kLateReplyWaitMs = 100;

constexpr int kStatusOutputError = 1;
constexpr int kStatusIllegalFunctionCall = 5;
constexpr int kStatusHangUp = 128 + 1;  // as if by SIGHUP, which usually comes along

// Keeps the terminal showing what the model shows, and hands it back at the end.
//
// Output that is not a terminal (a file, a pipe) gets the same escape stream, brought up to date
// at every wait, so replaying it on a terminal shows what the reader showed. Nothing is asked of
// such an output (no kitty query, no window size): no answer could ever come back.
class Display {
 public:
  Display(HostTerminal& host, const TextScreen& screen) : host_(host), screen_(screen) {}

  // Queries are sent only when our input is the terminal that answers them.
  void start(bool mayQuery) {
    host_.takeOver();
    mayQuery_ = mayQuery;
    refreshSize();
    signals::setCrashRestoreBytes(kCrashRestore);
  }

  // Brings the terminal up to date in one write; called before every wait.
  void present() {
    frame_.clear();
    if (!begun_) {
      frame_ += FrameEncoder::beginSequence();
      if (mayQuery_ && !queried_) {
        frame_ += kKittyQuery;
        queried_ = true;
      }
      if (kittySupported_) pushKitty();
      begun_ = true;
    }
    if (tooSmall()) {
      drawSizeNotice();
    } else if (showingNotice_ || screen_.generation() != presented_) {
      showingNotice_ = false;
      encoder_.encode(screen_, frame_);
      presented_ = screen_.generation();
    }
    if (!frame_.empty()) host_.writeAll(frame_);
  }

  [[nodiscard]] bool queried() const { return queried_; }

  // The terminal answered the query: from now on it is asked for unambiguous key reports.
  void kittyReported() {
    if (kittySupported_) return;
    kittySupported_ = true;
    if (!begun_) return;  // pushed with the next frame
    frame_.clear();
    pushKitty();
    host_.writeAll(frame_);
  }

  // Leaves the screen as the model shows it, with the cursor visible at the model's cursor, and
  // the settings as they were found. Every way out comes through here, and so does a stop.
  void handBack() {
    if (begun_) {
      std::string out;
      if (kittyPushed_) out += kKittyPop;
      if (showingNotice_) {
        // The window is too small for the screen: leave it clean rather than half a notice.
        out += "\x1b[0m\x1b[H\x1b[2J";
        out += FrameEncoder::endSequence(Cursor{1, 1});
      } else {
        out += FrameEncoder::endSequence(screen_.cursor());
      }
      begun_ = false;
      kittyPushed_ = false;
      signals::setCrashRestoreBytes(kCrashRestore);
      try {
        host_.writeAll(out);
      } catch (const std::exception&) {
        // The terminal has gone, or a second signal asks us to hurry: nothing more to give back.
      }
    }
    host_.restoreMode();
  }

  // Back from our own stop: the shell has had the terminal, so its settings are taken afresh.
  void resumeAfterStop() {
    host_.takeOver();
    redrawAll();
  }

  // Continued after a stop we did not see (SIGSTOP): the shell may have reset the terminal.
  void reclaim() {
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

  void resized() {
    refreshSize();
    redrawAll();
  }

 private:
  void redrawAll() {
    refreshSize();
    encoder_.invalidate();
    presented_ = ~std::uint64_t{0};
    showingNotice_ = false;
  }

  void pushKitty() {
    frame_ += kKittyPush;
    kittyPushed_ = true;
    std::string crash(kKittyPop);
    crash += kCrashRestore;
    signals::setCrashRestoreBytes(crash);
  }

  void refreshSize() {
    if (const auto size = host_.windowSize()) size_ = *size;
  }
  [[nodiscard]] bool tooSmall() const { return size_.rows < kRows || size_.columns < kColumns; }

  // In a window smaller than 80x25 the screen cannot be shown whole; a centred notice says so,
  // clipped to what fits, while the reader goes on underneath. Wrapping is off, so a line longer
  // than the window is cut at its edge rather than spilling onto the next row.
  void drawSizeNotice() {
    if (showingNotice_ && noticeSize_.rows == size_.rows && noticeSize_.columns == size_.columns) {
      return;
    }
    showingNotice_ = true;
    noticeSize_ = size_;
    const std::array<std::string, 2> lines = {
        "Please make this window at least 80x25.",
        "It is " + std::to_string(size_.columns) + "x" + std::to_string(size_.rows) + " now."};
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

  HostTerminal& host_;
  const TextScreen& screen_;
  FrameEncoder encoder_;
  std::string frame_;
  WindowSize size_{kRows, kColumns};
  WindowSize noticeSize_{};
  std::uint64_t presented_ = ~std::uint64_t{0};
  bool begun_ = false;
  bool mayQuery_ = false;
  bool queried_ = false;
  bool kittySupported_ = false;
  bool kittyPushed_ = false;
  bool showingNotice_ = false;
};

// Signals noted by the handlers, acted on here in the main loop.
void handleSignals(Display& display) {
  signals::Pending p = signals::take();
  if (p.terminate != 0) throw SessionEnded(128 + p.terminate);
  if (p.suspend) {
    display.handBack();
    signals::stopSelf();
    const signals::Pending after = signals::take();  // SIGCONT, and whatever came meanwhile
    if (after.terminate != 0) throw SessionEnded(128 + after.terminate);
    display.resumeAfterStop();
    p.resized = p.resized || after.resized;
  } else if (p.resumed) {
    display.reclaim();
  }
  if (p.resized) display.resized();
}

#if defined(NIGHTJAR_CRASH_HOOK)
// Test builds only: NIGHTJAR_TEST_CRASH=segv|abort|terminate crashes the reader at its first wait,
// with the terminal in raw mode and the first frame shown, to prove a crash still hands it back.
void crashIfAskedTo() {
  static bool checked = false;
  if (checked) return;
  checked = true;
  const char* how = std::getenv("NIGHTJAR_TEST_CRASH");
  if (how == nullptr) return;
  const std::string_view what(how);
  if (what == "segv") {
    // Not null, so the sanitizers let the access through to the hardware fault.
    *reinterpret_cast<volatile int*>(std::uintptr_t{16}) = 1;
  } else if (what == "abort") {
    std::abort();
  } else if (what == "terminate") {
    std::terminate();
  }
}
#else
void crashIfAskedTo() {}
#endif

// Standard input is the terminal: bytes are decoded into keystrokes.
class ConsoleKeyboard : public Keyboard {
 public:
  ConsoleKeyboard(HostTerminal& host, Display& display) : host_(host), display_(display) {}

  KeyString pollKey() override {
    if (signals::anyPending()) handleSignals(display_);
    // Take what the terminal has first: the rest of a sequence may be waiting unread, and it
    // must reach the decoder before the decoder decides its first byte stood alone.
    if (host_.wait(-1, 0) == HostTerminal::Ready::Input) readAvailable();
    const KeyDecoder::Result r = decoder_.next(HostTerminal::nowMs());
    if (decoder_.kittyProtocolReported()) display_.kittyReported();
    return r.status == KeyDecoder::Status::Key ? r.key : kNoKey;
  }

  // Sleeps until a key can arrive: input, a signal, or the moment a pending prefix settles.
  void awaitInput() override {
    if (signals::anyPending()) handleSignals(display_);
    // A keystroke with no result was just taken, and more are already read: no need to sleep.
    if (decoder_.hasBufferedInput() && !decoder_.deadline()) return;
    display_.present();
    crashIfAskedTo();
    const auto deadline = decoder_.deadline();
    const int timeout =
        deadline ? static_cast<int>(std::max<std::int64_t>(0, *deadline - HostTerminal::nowMs()))
                 : -1;
    switch (host_.wait(signals::wakeFd(), timeout)) {
      case HostTerminal::Ready::Input:
        readAvailable();
        break;
      case HostTerminal::Ready::HangUp:
        hungUp_ = true;
        throw SessionEnded(kStatusHangUp);
      case HostTerminal::Ready::Wakeup:
        handleSignals(display_);
        break;
      case HostTerminal::Ready::Timeout:
        break;
    }
  }

  // At the end: if the terminal has not yet answered the start-up query, waits briefly for the
  // answer and swallows it, so it cannot turn up at the shell's prompt as typed text. Keys typed
  // during those few milliseconds go with it.
  void swallowLateReply() {
    if (hungUp_ || !display_.queried() || answered()) return;
    const std::int64_t until = HostTerminal::nowMs() + kLateReplyWaitMs;
    for (std::int64_t now = HostTerminal::nowMs(); now < until && !answered();
         now = HostTerminal::nowMs()) {
      const auto ready = host_.wait(signals::wakeFd(), static_cast<int>(until - now));
      if (ready == HostTerminal::Ready::Wakeup) {
        (void)signals::take();  // already on the way out
      } else if (ready != HostTerminal::Ready::Input || !readSome()) {
        return;
      }
    }
  }

 private:
  bool readSome() {
    std::array<char, 4096> buffer{};
    const std::ptrdiff_t n = host_.read(buffer.data(), buffer.size());
    if (n <= 0) {
      hungUp_ = true;  // EOF or EIO: the terminal went away
      return false;
    }
    decoder_.feed({buffer.data(), static_cast<std::size_t>(n)}, HostTerminal::nowMs());
    return true;
  }

  // Whether the device-attributes answer, the last one to the start-up query, has come. Keys
  // still unread go with the decoding: the reader is ending and would never read them.
  bool answered() {
    const std::int64_t now = HostTerminal::nowMs();
    while (!decoder_.deviceAttributesReported() &&
           decoder_.next(now).status == KeyDecoder::Status::Key) {
    }
    return decoder_.deviceAttributesReported();
  }

  void readAvailable() {
    if (!readSome()) throw SessionEnded(kStatusHangUp);
  }

  HostTerminal& host_;
  Display& display_;
  KeyDecoder decoder_;
  bool hungUp_ = false;
};

// Standard input is a file or a pipe: every byte is one keystroke; its end ends the program.
class RedirectedKeyboard : public Keyboard {
 public:
  RedirectedKeyboard(HostTerminal& host, Display& display) : host_(host), display_(display) {}

  KeyString pollKey() override {
    if (signals::anyPending()) handleSignals(display_);
    // Every wait is shown, even when its key is already buffered: an output file then holds
    // each screen in turn, and a terminal watching a pipe sees the reader keep up.
    display_.present();
    crashIfAskedTo();
    while (next_ == end_) {
      if (host_.wait(signals::wakeFd(), -1) == HostTerminal::Ready::Wakeup) {
        handleSignals(display_);
        display_.present();
        continue;
      }
      // End of input, or an input that failed or hung up: the reader ends as at its end.
      const std::ptrdiff_t n = host_.read(buffer_.data(), buffer_.size());
      if (n <= 0) throw SessionEnded(0);
      next_ = 0;
      end_ = static_cast<std::size_t>(n);
    }
    return KeyString::character(static_cast<std::uint8_t>(buffer_[next_++]));
  }

 private:
  HostTerminal& host_;
  Display& display_;
  std::array<char, 4096> buffer_{};
  std::size_t next_ = 0;
  std::size_t end_ = 0;
};

}  // namespace

int runOnHostTerminal(const Program& program, int inFd, int outFd, int errFd) {
  HostTerminal host(inFd, outFd);
  TextScreen screen;
  Display display(host, screen);
  signals::install(outFd);
  display.start(host.inputIsTerminal() && host.outputIsTerminal());

  ConsoleKeyboard console(host, display);
  RedirectedKeyboard redirected(host, display);
  Keyboard& keyboard = host.inputIsTerminal() ? static_cast<Keyboard&>(console) : redirected;

  int status = 0;
  std::string error;
  try {
    try {
      program(screen, keyboard);
    } catch (const SessionEnded& ended) {
      status = ended.status();
    }
    // The last screen stays: bring the terminal up to date with it before handing back.
    if (status == 0) display.present();
  } catch (const SessionEnded& ended) {
    status = ended.status();  // a signal while the last frame went out
  } catch (const OutputError& e) {
    error = std::string("cannot write to the display: ") + e.what();
    status = kStatusOutputError;
  } catch (const IllegalFunctionCall& e) {
    error = e.what();
    status = kStatusIllegalFunctionCall;
  }
  if (host.inputIsTerminal()) console.swallowLateReply();
  display.handBack();
  signals::uninstall();
  // After the hand-back, so the message lands below the screen on a terminal in its own mode.
  if (!error.empty()) writeMessage(errFd, "nightjar: " + error + "\n");
  return status;
}

}  // namespace nightjar::console
