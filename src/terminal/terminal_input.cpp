#include "terminal/terminal_input.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace nightjar::terminal {

TerminalInput::TerminalInput(HostTerminal& host)
    : host_(host), lastInputMs_(HostTerminal::nowMs()), refilledMs_(lastInputMs_) {}

std::optional<std::int64_t> TerminalInput::heldUntil() {
  if (!std::exchange(held_, false)) return std::nullopt;
  return droppedMs_ + kDropSpacingMs;
}

void TerminalInput::refillAllowance(std::int64_t now) {
  const auto ms = static_cast<std::uint64_t>(std::max<std::int64_t>(0, now - refilledMs_));
  refilledMs_ = now;
  const std::uint64_t more = std::min<std::uint64_t>(ms, kTypeAheadBytes) * kRefillBytesPerMs;
  allowance_ =
      static_cast<std::size_t>(std::min<std::uint64_t>(kTypeAheadBytes, allowance_ + more));
}

HostTerminal::Took TerminalInput::take(protocol::KeyDecoder& decoder) {
  const std::int64_t now = HostTerminal::nowMs();
  char byte = 0;
  if (known_ == 0) {
    const std::optional<std::size_t> waiting = host_.waitingBytes();
    if (!waiting) {
      // The input cannot say what waits (it has gone, most likely): poll, then read.
      const HostTerminal::Took took = host_.takeByte(byte);
      if (took == HostTerminal::Took::Byte) {
        (void)decoder.feed({&byte, 1}, now);
        lastInputMs_ = now;
      }
      return took;
    }
    if (*waiting == 0) return HostTerminal::Took::Nothing;
    refillAllowance(now);
    if (*waiting > allowance_) {
      // A flood: thrown away once a drop's spacing has passed, and left waiting in between.
      if (now - droppedMs_ < kDropSpacingMs) {
        held_ = true;
        return HostTerminal::Took::Nothing;
      }
      return dropFlood(decoder, *waiting, now);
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
  if (*n == 0) return HostTerminal::Took::Gone;
  --known_;
  --allowance_;
  lastInputMs_ = now;
  (void)decoder.feed({&byte, 1}, now);
  return HostTerminal::Took::Byte;
}

HostTerminal::Took TerminalInput::dropFlood(protocol::KeyDecoder& decoder, std::size_t waiting,
                                            std::int64_t now) {
  std::array<char, 4096> scratch;
  std::array<char, kKeptBytes> kept;  // the last bytes read
  std::size_t keptSize = 0;
  for (int reads = 0; reads < kDropReads && waiting > 0; ++reads) {
    // No more than is waiting, so the read cannot block.
    const std::optional<std::size_t> n =
        host_.read(scratch.data(), std::min(waiting, scratch.size()));
    if (!n) break;
    if (*n == 0) return HostTerminal::Took::Gone;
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
  decoder.inputDropped();
  (void)decoder.feed({kept.data(), keptSize}, now);
  return keptSize > 0 ? HostTerminal::Took::Byte : HostTerminal::Took::Nothing;
}

}  // namespace nightjar::terminal
