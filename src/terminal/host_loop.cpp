#include "terminal/host_loop.h"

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

// The earlier of a wake-up time and another.
void earliest(std::optional<std::int64_t>& at, std::int64_t other) {
  if (!at || other < *at) at = other;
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

HostLoop::HostLoop(HostTerminal& host, Display& display, std::optional<std::int64_t> idleLimitMs)
    : host_(host),
      display_(display),
      redirected_(!host.inputIsTerminal()),
      terminal_(host),
      file_(host),
      idleLimitMs_(idleLimitMs) {
  decoder_.setCp437Input(display_.cp437());
}

void HostLoop::takeSignals() {
  // One that came while they were held is noted as the mask changes.
  if (signals::resizesHeld() && HostTerminal::nowMs() >= resizesReleaseAt_)
    signals::releaseResizes();
  if (signals::anyPending()) handleSignals();
}

void HostLoop::handleSignals() {
  signals::Pending p = signals::take();
  if (p.terminate != 0) throw console::SessionEnded(exit_status::bySignal(p.terminate));
  if (p.suspend) {
    display_.handBack();
    signals::stopSelf();
    const signals::Pending after = signals::take();  // SIGCONT, and whatever came meanwhile
    if (after.terminate != 0) throw console::SessionEnded(exit_status::bySignal(after.terminate));
    display_.resumeAfterStop();
    p.resized = p.resized || after.resized;
  } else if (p.resumed) {
    display_.reclaim();
  }
  if (p.resized) {
    display_.resized();
    // The next change waits a little, held in the kernel, which keeps only one of a storm.
    resizesReleaseAt_ = HostTerminal::nowMs() + kResizeSpacingMs;
  }
}

void HostLoop::wakeForResizes(std::optional<std::int64_t>& at) const {
  if (signals::resizesHeld()) earliest(at, resizesReleaseAt_);
}

console::KeyString HostLoop::pollKey() {
  takeSignals();
  return redirected_ ? pollRedirected() : pollTerminal();
}

void HostLoop::awaitInput() {
  // Redirected input's poll waits for its bytes itself.
  if (!redirected_) awaitTerminal();
}

console::KeyString HostLoop::pollTerminal() {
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

void HostLoop::awaitTerminal() {
  takeSignals();
  // A keystroke with no result was just taken: the next poll looks for more at once, and only
  // if there is none does the wait draw a frame and sleep.
  if (std::exchange(tookKeystroke_, false)) return;
  display_.present();
  crashIfAskedTo();
  std::optional<std::int64_t> wakeAt = decoder_.deadline();
  if (idleLimitMs_) {
    const std::int64_t idleEnd = terminal_.lastInputMs() + *idleLimitMs_;
    if (HostTerminal::nowMs() >= idleEnd) throw IdleLimitReached(*idleLimitMs_);
    earliest(wakeAt, idleEnd);
  }
  wakeForResizes(wakeAt);
  // A flood left waiting until the next drop is not looked at before then.
  const std::optional<std::int64_t> heldUntil = terminal_.heldUntil();
  if (heldUntil) earliest(wakeAt, *heldUntil);
  const int timeout = timeoutUntil(wakeAt);
  const HostTerminal::Ready ready =
      heldUntil ? host_.sleep(signals::wakeFd(), timeout) : host_.wait(signals::wakeFd(), timeout);
  switch (ready) {
    case HostTerminal::Ready::Input:  // the next poll reads it
    case HostTerminal::Ready::Timeout:
      break;
    case HostTerminal::Ready::HangUp:
      hungUp_ = true;
      throw console::SessionEnded(exit_status::kHangUp);
    case HostTerminal::Ready::Wakeup:
      handleSignals();
      break;
  }
}

console::KeyString HostLoop::pollRedirected() {
  // Every wait is shown, even when its key is already buffered: an output file then holds
  // each screen in turn, and a terminal watching a pipe sees the reader keep up.
  display_.present();
  crashIfAskedTo();
  for (;;) {
    if (const std::optional<std::uint8_t> byte = file_.next()) {
      return console::KeyString::character(*byte);
    }
    std::optional<std::int64_t> wakeAt;
    wakeForResizes(wakeAt);
    const HostTerminal::Ready ready = host_.wait(signals::wakeFd(), timeoutUntil(wakeAt));
    if (ready == HostTerminal::Ready::Wakeup || ready == HostTerminal::Ready::Timeout) {
      if (ready == HostTerminal::Ready::Wakeup) handleSignals();
      takeSignals();
      display_.present();
      continue;
    }
    // The end of the input ends the reader as at its end.
    if (!file_.fill()) throw console::SessionEnded(exit_status::kDone);
  }
}

HostTerminal::Took HostLoop::takeByte() {
  const HostTerminal::Took took = terminal_.take(decoder_);
  if (took == HostTerminal::Took::Gone) hungUp_ = true;
  return took;
}

protocol::KeyDecoder::Result HostLoop::decode(bool moreWaiting) {
  using Decoder = protocol::KeyDecoder;
  for (;;) {
    const Decoder::Result r = decoder_.next(HostTerminal::nowMs(), moreWaiting);
    if (r.status != Decoder::Status::Reply) return r;
    struct Answer {
      HostLoop& loop;
      void operator()(Decoder::KittyFlags) const { loop.display_.kittyReported(); }
      void operator()(Decoder::DeviceAttributes attributes) const {
        loop.answered_ = true;
        if (attributes.cterm) loop.display_.cp437Reported();
      }
      void operator()(Decoder::TerminalType t) const { loop.display_.terminalTypeReported(t.type); }
      void operator()(Decoder::CursorPosition at) const {
        loop.display_.cursorPositionReported(at.row, at.column);
      }
    };
    std::visit(Answer{*this}, r.reply);
    // A BBS client that draws code page 437 sends it too, and ANSI-BBS's keys.
    decoder_.setCp437Input(display_.cp437());
  }
}

void HostLoop::swallowLateReply() {
  if (redirected_ || hungUp_ || !display_.queried() || answered()) return;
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

bool HostLoop::answered() {
  while (!answered_ && decode(true).status == protocol::KeyDecoder::Status::Key) {
  }
  return answered_;
}

}  // namespace nightjar::terminal
