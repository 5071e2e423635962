// Minimal decoder: characters, control codes, a lone Escape after its timeout, and any CSI/SS3
// sequence swallowed whole. The full key tables replace this.
#include "console/key_decoder.h"

namespace nightjar::console {

namespace {
constexpr std::uint8_t kEsc = 0x1B;
constexpr std::size_t kMaxSequence = 64;
}  // namespace

// The prefix clock starts only when the buffer was used up. Bytes joining a waiting prefix don't
// restart it: Escape at 0 ms and '[' at 10 ms still count from 0.
void KeyDecoder::feed(std::string_view bytes, std::int64_t nowMs) {
  if (!hasBufferedInput()) {
    buffer_.clear();
    start_ = 0;
    pendingSince_ = nowMs;
  }
  buffer_.append(bytes);
}

std::optional<std::int64_t> KeyDecoder::deadline() const {
  if (!pending_) return std::nullopt;
  return pendingSince_ + kPrefixTimeoutMs;
}

KeyDecoder::Result KeyDecoder::next(std::int64_t nowMs) {
  if (!hasBufferedInput()) return {Status::Empty, {}};
  const std::string_view in = std::string_view(buffer_).substr(start_);
  const auto b0 = static_cast<std::uint8_t>(in[0]);
  // Restarts the clock too, so an Escape left next in the buffer gets its full timeout from now.
  auto consume = [&](std::size_t n, KeyString key) {
    start_ += n;
    pending_ = false;
    pendingSince_ = nowMs;
    return Result{Status::Key, key};
  };
  if (b0 != kEsc) {
    if (b0 == 0x7F) return consume(1, KeyString::character(8));
    if (b0 == 0) return consume(1, KeyString::extended(0x03));
    // An empty key still has status Key, telling the caller that input was taken and more may
    // follow.
    if (b0 >= 0x80) return consume(1, {});
    return consume(1, KeyString::character(b0));
  }
  if (in.size() == 1) {
    if (nowMs - pendingSince_ >= kPrefixTimeoutMs) return consume(1, KeyString::character(kEsc));
    pending_ = true;
    return {Status::Pending, {}};
  }
  const auto b1 = static_cast<std::uint8_t>(in[1]);
  if (b1 == '[' || b1 == 'O') {
    for (std::size_t i = 2; i < in.size() && i < kMaxSequence; ++i) {
      const auto b = static_cast<std::uint8_t>(in[i]);
      // A byte from 0x40 to 0x7E ends the sequence, except a second '[' right after the first:
      // Escape, '[', '[', 'A' is taken as four bytes, not three with a stray 'A'.
      if (b >= 0x40 && b <= 0x7E && !(b1 == '[' && i == 2 && b == '[')) {
        return consume(i + 1, {});
      }
    }
    if (in.size() >= kMaxSequence) return consume(in.size(), {});
    // An unfinished sequence that times out becomes one empty key, not an Escape.
    if (nowMs - pendingSince_ >= kPrefixTimeoutMs) return consume(in.size(), {});
    pending_ = true;
    return {Status::Pending, {}};
  }
  return consume(2, {});
}

}  // namespace nightjar::console
