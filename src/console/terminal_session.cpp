#include "console/terminal_session.h"

#include <array>
#include <string>

#include "console/frame_encoder.h"
#include "console/host_signals.h"
#include "console/host_terminal.h"
#include "console/key_decoder.h"

namespace nightjar::console {

namespace {

constexpr std::string_view kKittyQuery = "\x1b[?u\x1b[c";  // flags, then device attributes
constexpr std::string_view kKittyPush = "\x1b[>1u";        // disambiguate escape codes
constexpr std::string_view kKittyPop = "\x1b[<u";
constexpr std::string_view kCrashRestore = "\x1b[0m\x1b[?7h\x1b[?25h\r\n";

constexpr int kStatusOutputError = 1;
constexpr int kStatusIllegalFunctionCall = 5;

// Keeps the terminal showing what the model shows, and hands it back at the end.
class Display {
 public:
  Display(HostTerminal& host, const TextScreen& screen) : host_(host), screen_(screen) {}

  void start() {
    host_.enterRawMode();
    queryKitty_ = host_.inputIsTerminal() && host_.outputIsTerminal();
    refreshSize();
    signals::setCrashRestoreBytes(kCrashRestore);
  }

  // Brings the terminal up to date in one write; called before every wait that may block.
  void present() {
    frame_.clear();
    if (!begun_) {
      frame_ += FrameEncoder::beginSequence();
      if (queryKitty_) frame_ += kKittyQuery;
      begun_ = true;
    }
    if (tooSmall()) {
      drawSizeNotice();
    } else if (screen_.generation() != presented_ || frame_.size() > 0 || showingNotice_) {
      if (showingNotice_) encoder_.invalidate();
      showingNotice_ = false;
      encoder_.encode(screen_, frame_);
      presented_ = screen_.generation();
    }
    if (!frame_.empty()) host_.writeAll(frame_);
  }

  void kittyReported() {
    if (kittyPushed_) return;
    host_.writeAll(kKittyPush);
    kittyPushed_ = true;
    std::string crash(kKittyPop);
    crash += kCrashRestore;
    signals::setCrashRestoreBytes(crash);
  }

  // Leaves the screen as the model shows it, with the cursor visible at the model's cursor.
  void handBack() {
    if (begun_) {
      std::string out;
      if (kittyPushed_) out += kKittyPop;
      out += FrameEncoder::endSequence(screen_.cursor());
      kittyPushed_ = false;
      begun_ = false;
      try {
        host_.writeAll(out);
      } catch (const OutputError&) {
        // The terminal has gone; there is nothing left to hand back.
      }
    }
    host_.restoreMode();
  }

  // After a stop or when the shell may have changed the settings: take over again, redraw all.
  void resume() {
    host_.enterRawMode();
    encoder_.invalidate();
    presented_ = ~std::uint64_t{0};
    refreshSize();
  }

  void resized() {
    refreshSize();
    encoder_.invalidate();
    presented_ = ~std::uint64_t{0};
  }

 private:
  void refreshSize() {
    if (const auto size = host_.windowSize()) size_ = *size;
  }
  [[nodiscard]] bool tooSmall() const { return size_.rows < kRows || size_.columns < kColumns; }

  void drawSizeNotice() {
    if (showingNotice_ && noticeSize_.rows == size_.rows && noticeSize_.columns == size_.columns) {
      return;
    }
    showingNotice_ = true;
    noticeSize_ = size_;
    std::string line1 = "nightjar needs 80x25";
    std::string line2 = "this window is " + std::to_string(size_.columns) + "x" +
                        std::to_string(size_.rows);
    frame_ += "\x1b[0;40;37m\x1b[H\x1b[2J";
    auto centred = [&](const std::string& text, int row) {
      const int width = static_cast<int>(text.size());
      const std::string shown = width > size_.columns ? text.substr(0, size_.columns) : text;
      const int col = std::max(1, (size_.columns - static_cast<int>(shown.size())) / 2 + 1);
      frame_ += "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H" + shown;
    };
    const int top = std::max(1, size_.rows / 2);
    centred(line1, top);
    if (size_.rows > 1) centred(line2, top + 1);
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
  bool queryKitty_ = false;
  bool kittyPushed_ = false;
  bool showingNotice_ = false;
};

// Signals noted by the handlers, acted on here in the main loop.
void handleSignals(Display& display) {
  const signals::Pending p = signals::take();
  if (p.terminate != 0) throw SessionEnded(128 + p.terminate);
  if (p.suspend) {
    display.handBack();
    signals::stopSelf();
    display.resume();
  } else if (p.resumed) {
    display.resume();
  }
  if (p.resized) display.resized();
}

// Standard input is the terminal: bytes are decoded into keystrokes.
class ConsoleKeyboard : public Keyboard {
 public:
  ConsoleKeyboard(HostTerminal& host, Display& display) : host_(host), display_(display) {}

  KeyString pollKey() override {
    for (int attempt = 0; attempt < 2; ++attempt) {
      const KeyDecoder::Result r = decoder_.next(HostTerminal::nowMs());
      if (decoder_.kittyProtocolReported()) display_.kittyReported();
      if (r.status == KeyDecoder::Status::Key) return r.key;
      // Nothing decodable yet: take what the terminal has, without waiting for more.
      if (attempt == 0 && host_.wait(-1, 0) == HostTerminal::Ready::Input) {
        readAvailable();
      } else if (attempt == 0 && hungUp_) {
        throw SessionEnded(128 + 1);
      }
    }
    return kNoKey;
  }

  void awaitInput() override {
    handleSignals(display_);
    display_.present();
    const auto deadline = decoder_.deadline();
    const int timeout =
        deadline ? static_cast<int>(std::max<std::int64_t>(0, *deadline - HostTerminal::nowMs()))
                 : -1;
    switch (host_.wait(signals::wakeFd(), timeout)) {
      case HostTerminal::Ready::Input:
        readAvailable();
        break;
      case HostTerminal::Ready::HangUp:
        throw SessionEnded(128 + 1);
      case HostTerminal::Ready::Wakeup:
        handleSignals(display_);
        break;
      case HostTerminal::Ready::Timeout:
        break;
    }
  }

 private:
  void readAvailable() {
    std::array<char, 4096> buffer{};
    const std::ptrdiff_t n = host_.read(buffer.data(), buffer.size());
    if (n <= 0) throw SessionEnded(128 + 1);  // the terminal went away
    decoder_.feed({buffer.data(), static_cast<std::size_t>(n)}, HostTerminal::nowMs());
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
    while (next_ == end_) {
      handleSignals(display_);
      display_.present();
      if (host_.wait(signals::wakeFd(), -1) == HostTerminal::Ready::Wakeup) continue;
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

void writeError(int errFd, std::string_view message) {
  std::string line = "nightjar: ";
  line += message;
  line += '\n';
  HostTerminal err(-1, errFd);
  try {
    err.writeAll(line);
  } catch (const OutputError&) {
  }
}

}  // namespace

int runOnHostTerminal(const Program& program, int inFd, int outFd, int errFd) {
  HostTerminal host(inFd, outFd);
  TextScreen screen;
  Display display(host, screen);
  signals::install(outFd);
  display.start();

  int status = 0;
  try {
    try {
      if (host.inputIsTerminal()) {
        ConsoleKeyboard keyboard(host, display);
        program(screen, keyboard);
      } else {
        RedirectedKeyboard keyboard(host, display);
        program(screen, keyboard);
      }
    } catch (const SessionEnded& ended) {
      status = ended.status();
    }
    // The last screen stays: bring the terminal up to date with it before handing back.
    if (status == 0) display.present();
    display.handBack();
  } catch (const OutputError& e) {
    display.handBack();
    writeError(errFd, std::string("cannot write to the display: ") + e.what());
    status = kStatusOutputError;
  } catch (const IllegalFunctionCall& e) {
    display.handBack();
    writeError(errFd, e.what());
    status = kStatusIllegalFunctionCall;
  }
  signals::uninstall();
  return status;
}

}  // namespace nightjar::console
