#include "terminal/host_keyboards.h"

#include <fcntl.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "terminal/exit_status.h"
#include "terminal/host_signals.h"

namespace nightjar::terminal {

namespace {

// An answer to the start-up query still on its way when the reader ends would be read by the
// shell as typed text; this long is spent at most waiting for it, to swallow it.
constexpr std::int64_t kLateReplyWaitMs = 100;

// When window-size changes held back by the last one are let through again.
std::int64_t gResizesReleaseAt = 0;

// The earlier of a wake-up time and another.
void earliest(std::optional<std::int64_t>& at, std::int64_t other) {
  if (!at || other < *at) at = other;
}

// Signals noted by the handlers, acted on here in the main loop.
void handleSignals(Display& display) {
  signals::Pending p = signals::take();
  if (p.terminate != 0) throw console::SessionEnded(exit_status::bySignal(p.terminate));
  if (p.suspend) {
    display.handBack();
    signals::stopSelf();
    const signals::Pending after = signals::take();  // SIGCONT, and whatever came meanwhile
    if (after.terminate != 0) throw console::SessionEnded(exit_status::bySignal(after.terminate));
    display.resumeAfterStop();
    p.resized = p.resized || after.resized;
  } else if (p.resumed) {
    display.reclaim();
  }
  if (p.resized) {
    display.resized();
    // The next change waits a little, held in the kernel, which keeps only one of a storm.
    gResizesReleaseAt = HostTerminal::nowMs() + TerminalKeyboard::kResizeSpacingMs;
  }
}

// Lets held window-size changes through once their spacing has passed (one that came meanwhile
// is noted as the mask changes), and handles what is noted.
void takeSignals(Display& display) {
  if (signals::resizesHeld() && HostTerminal::nowMs() >= gResizesReleaseAt)
    signals::releaseResizes();
  if (signals::anyPending()) handleSignals(display);
}

// When a wait must wake to let held window-size changes through.
void resizeWakeUp(std::optional<std::int64_t>& at) {
  if (signals::resizesHeld()) earliest(at, gResizesReleaseAt);
}

int timeoutUntil(std::optional<std::int64_t> at) {
  if (!at) return -1;
  const std::int64_t left = std::max<std::int64_t>(0, *at - HostTerminal::nowMs());
  return static_cast<int>(std::min<std::int64_t>(left, std::numeric_limits<int>::max()));
}

std::string idleLimitText(std::int64_t limitMs) {
  const std::int64_t seconds = limitMs / 1000;
  const bool inMinutes = seconds % 60 == 0 && seconds >= 60;
  const std::int64_t count = inMinutes ? seconds / 60 : seconds;
  const char* unit = inMinutes ? " minute" : " second";
  return "no key for " + std::to_string(count) + unit + (count == 1 ? "" : "s") +
         ": the session ends";
}

#if defined(NIGHTJAR_CRASH_HOOK)
// Test builds only: NIGHTJAR_TEST_CRASH=segv|abort|terminate crashes the reader at its first wait,
// with the terminal in raw mode and the first frame shown, to prove a crash still hands it back;
// escape:PATH tries to create the file PATH there, which the confinement must stop (should the
// file open, the reader ends at once with status 99).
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
  } else if (what.starts_with("escape:")) {
    const std::string path(what.substr(what.find(':') + 1));
    if (::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600) >= 0) std::_Exit(99);
  }
}
#else
void crashIfAskedTo() {}
#endif

}  // namespace

IdleLimitReached::IdleLimitReached(std::int64_t limitMs)
    : std::runtime_error(idleLimitText(limitMs)) {}

TerminalKeyboard::TerminalKeyboard(HostTerminal& host, Display& display,
                                   std::optional<std::int64_t> idleLimitMs)
    : host_(host),
      display_(display),
      idleLimitMs_(idleLimitMs),
      lastInputMs_(HostTerminal::nowMs()),
      refilledMs_(lastInputMs_) {
  decoder_.setCp437Input(display_.cp437());
}

console::KeyString TerminalKeyboard::pollKey() {
  takeSignals(display_);
  for (;;) {
    // A keystroke may already be whole in the decoder: a byte left over from a broken sequence.
    protocol::KeyDecoder::Result r = decode(true);
    tookKeystroke_ = r.status == protocol::KeyDecoder::Status::Key;
    if (tookKeystroke_) return r.key;
    // The rest of a sequence may be waiting unread: it must reach the decoder before the
    // decoder decides that the first byte stood alone.
    switch (takeByte()) {
      case HostTerminal::Took::Byte:
        continue;
      case HostTerminal::Took::Gone:
        throw console::SessionEnded(exit_status::kHangUp);
      case HostTerminal::Took::Nothing:
        break;
    }
    r = decode(false);
    tookKeystroke_ = r.status == protocol::KeyDecoder::Status::Key;
    return tookKeystroke_ ? r.key : console::kNoKey;
  }
}

protocol::KeyDecoder::Result TerminalKeyboard::decode(bool moreWaiting) {
  using Decoder = protocol::KeyDecoder;
  for (;;) {
    const Decoder::Result r = decoder_.next(HostTerminal::nowMs(), moreWaiting);
    if (r.status != Decoder::Status::Reply) return r;
    struct Answer {
      TerminalKeyboard& keyboard;
      void operator()(Decoder::KittyFlags) const { keyboard.display_.kittyReported(); }
      void operator()(Decoder::DeviceAttributes attributes) const {
        keyboard.answered_ = true;
        if (attributes.cterm) keyboard.display_.cp437Reported();
      }
      void operator()(Decoder::TerminalType t) const {
        keyboard.display_.terminalTypeReported(t.type);
      }
      void operator()(Decoder::CursorPosition at) const {
        keyboard.display_.cursorPositionReported(at.row, at.column);
      }
    };
    std::visit(Answer{*this}, r.reply);
    // A BBS client that draws code page 437 sends it too, and ANSI-BBS's keys.
    decoder_.setCp437Input(display_.cp437());
  }
}

void TerminalKeyboard::awaitInput() {
  takeSignals(display_);
  // A keystroke with no result was just taken: the next poll looks for more at once, and only
  // if there is none does the wait draw a frame and sleep.
  if (std::exchange(tookKeystroke_, false)) return;
  display_.present();
  crashIfAskedTo();
  std::optional<std::int64_t> wakeAt = decoder_.deadline();
  if (idleLimitMs_) {
    const std::int64_t idleEnd = lastInputMs_ + *idleLimitMs_;
    if (HostTerminal::nowMs() >= idleEnd) throw IdleLimitReached(*idleLimitMs_);
    earliest(wakeAt, idleEnd);
  }
  resizeWakeUp(wakeAt);
  // A flood left waiting until the next drop is not looked at before then.
  const bool held = std::exchange(held_, false);
  if (held) earliest(wakeAt, droppedMs_ + kDropSpacingMs);
  const int timeout = timeoutUntil(wakeAt);
  const HostTerminal::Ready ready =
      held ? host_.sleep(signals::wakeFd(), timeout) : host_.wait(signals::wakeFd(), timeout);
  switch (ready) {
    case HostTerminal::Ready::Input:  // the next poll reads it
    case HostTerminal::Ready::Timeout:
      break;
    case HostTerminal::Ready::HangUp:
      hungUp_ = true;
      throw console::SessionEnded(exit_status::kHangUp);
    case HostTerminal::Ready::Wakeup:
      handleSignals(display_);
      break;
  }
}

void TerminalKeyboard::swallowLateReply() {
  if (hungUp_ || !display_.queried() || answered()) return;
  const std::int64_t until = HostTerminal::nowMs() + kLateReplyWaitMs;
  try {
    for (std::int64_t now = HostTerminal::nowMs(); now < until && !answered();
         now = HostTerminal::nowMs()) {
      const auto ready = host_.wait(signals::wakeFd(), static_cast<int>(until - now));
      if (ready == HostTerminal::Ready::Wakeup) {
        (void)signals::take();  // already on the way out
      } else if (ready != HostTerminal::Ready::Input || takeByte() == HostTerminal::Took::Gone) {
        return;
      }
    }
  } catch (const InputError&) {
    // On the way out, with nothing left to read for: the answer is lost with the terminal.
  }
}

void TerminalKeyboard::refillAllowance(std::int64_t now) {
  const auto ms = static_cast<std::uint64_t>(std::max<std::int64_t>(0, now - refilledMs_));
  refilledMs_ = now;
  const std::uint64_t more = std::min<std::uint64_t>(ms, kTypeAheadBytes) * kRefillBytesPerMs;
  allowance_ =
      static_cast<std::size_t>(std::min<std::uint64_t>(kTypeAheadBytes, allowance_ + more));
}

HostTerminal::Took TerminalKeyboard::takeByte() {
  const std::int64_t now = HostTerminal::nowMs();
  char byte = 0;
  if (known_ == 0) {
    const std::optional<std::size_t> waiting = host_.waitingBytes();
    if (!waiting) {
      // The input cannot say what waits (it has gone, most likely): poll, then read.
      const HostTerminal::Took took = host_.takeByte(byte);
      if (took == HostTerminal::Took::Byte) {
        (void)decoder_.feed({&byte, 1}, now);
        lastInputMs_ = now;
      }
      if (took == HostTerminal::Took::Gone) hungUp_ = true;
      return took;
    }
    if (*waiting == 0) return HostTerminal::Took::Nothing;
    refillAllowance(now);
    if (*waiting > allowance_) {
      // A flood: thrown away once a millisecond, and left waiting in between.
      if (now - droppedMs_ < kDropSpacingMs) {
        held_ = true;
        return HostTerminal::Took::Nothing;
      }
      return dropFlood(*waiting, now);
    }
    known_ = *waiting;
  }
  // A keystroke is never longer than the decoder holds, so the decoder has room for this byte:
  // it would have given a keystroke before asking for more.
  const std::optional<std::size_t> n = host_.read(&byte, 1);
  if (!n) {
    known_ = 0;  // someone else took it
    return HostTerminal::Took::Nothing;
  }
  if (*n == 0) {
    hungUp_ = true;
    return HostTerminal::Took::Gone;
  }
  --known_;
  --allowance_;
  lastInputMs_ = now;
  (void)decoder_.feed({&byte, 1}, now);
  return HostTerminal::Took::Byte;
}

HostTerminal::Took TerminalKeyboard::dropFlood(std::size_t waiting, std::int64_t now) {
  std::array<char, 4096> scratch;
  std::array<char, kKeptBytes> kept;  // the last bytes read
  std::size_t keptSize = 0;
  for (int reads = 0; reads < kDropReads && waiting > 0; ++reads) {
    // No more than is waiting, so the read cannot block.
    const std::optional<std::size_t> n =
        host_.read(scratch.data(), std::min(waiting, scratch.size()));
    if (!n) break;
    if (*n == 0) {
      hungUp_ = true;
      return HostTerminal::Took::Gone;
    }
    // Keep the last kKeptBytes of all that was read: of this read, and before it of the last.
    const std::size_t fresh = std::min(*n, kKeptBytes);
    const std::size_t old = std::min(keptSize, kKeptBytes - fresh);
    std::copy_n(kept.begin() + static_cast<std::ptrdiff_t>(keptSize - old), old, kept.begin());
    std::copy_n(scratch.begin() + static_cast<std::ptrdiff_t>(*n - fresh), fresh,
                kept.begin() + static_cast<std::ptrdiff_t>(old));
    keptSize = old + fresh;
    // A look at the terminal moves what its driver holds behind the bytes just read into the
    // buffer that reads take from, at once: a drop takes kilobytes more a wake-up that way.
    (void)host_.wait(-1, 0);
    waiting = host_.waitingBytes().value_or(0);
  }
  droppedMs_ = now;
  lastInputMs_ = now;
  decoder_.inputDropped();
  (void)decoder_.feed({kept.data(), keptSize}, now);
  return keptSize > 0 ? HostTerminal::Took::Byte : HostTerminal::Took::Nothing;
}

bool TerminalKeyboard::answered() {
  while (!answered_ && decode(true).status == protocol::KeyDecoder::Status::Key) {
  }
  return answered_;
}

console::KeyString RedirectedKeyboard::pollKey() {
  takeSignals(display_);
  // Every wait is shown, even when its key is already buffered: an output file then holds
  // each screen in turn, and a terminal watching a pipe sees the reader keep up.
  display_.present();
  crashIfAskedTo();
  while (next_ == end_) {
    std::optional<std::int64_t> wakeAt;
    resizeWakeUp(wakeAt);
    const HostTerminal::Ready ready = host_.wait(signals::wakeFd(), timeoutUntil(wakeAt));
    if (ready == HostTerminal::Ready::Wakeup || ready == HostTerminal::Ready::Timeout) {
      if (ready == HostTerminal::Ready::Wakeup) handleSignals(display_);
      takeSignals(display_);
      display_.present();
      continue;
    }
    const std::optional<std::size_t> n = host_.read(buffer_.data(), buffer_.size());
    if (!n) continue;
    // The end of the input ends the reader as at its end.
    if (*n == 0) throw console::SessionEnded(exit_status::kDone);
    next_ = 0;
    end_ = *n;
  }
  return console::KeyString::character(static_cast<std::uint8_t>(buffer_[next_++]));
}

}  // namespace nightjar::terminal
