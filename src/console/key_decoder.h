#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/key_string.h"

namespace nightjar::console {

// Turns the bytes a terminal sends into PC key strings, one keystroke at a time. Pure: bytes and
// the time they arrived are pushed in, keystrokes are pulled out; it never reads or waits.
class KeyDecoder {
 public:
  // How long a lone ESC (or another prefix) waits for the rest of a sequence before it settles.
  static constexpr std::int64_t kPrefixTimeoutMs = 25;

  enum class Status {
    Key,      // one keystroke was consumed; `key` is its key string, empty if it has no result
    Pending,  // the buffered bytes are the start of a sequence; ask again at deadline()
    Empty,    // nothing buffered
  };
  struct Result {
    Status status = Status::Empty;
    KeyString key;
  };

  // Appends bytes that arrived at nowMs (a monotonic clock in milliseconds).
  void feed(std::string_view bytes, std::int64_t nowMs);

  // The next keystroke at time nowMs. A pending prefix settles (as its plain keys) once
  // kPrefixTimeoutMs have passed since its first byte arrived.
  Result next(std::int64_t nowMs);

  // When a pending prefix will settle, if one is pending.
  [[nodiscard]] std::optional<std::int64_t> deadline() const;

  // Bytes held back, waiting to be decoded.
  [[nodiscard]] bool hasBufferedInput() const { return start_ < buffer_.size(); }

  // The terminal answered the kitty keyboard protocol query (CSI ? flags u), so it speaks it.
  [[nodiscard]] bool kittyProtocolReported() const { return kittyReported_; }

 private:
  std::string buffer_;
  std::size_t start_ = 0;
  std::int64_t pendingSince_ = 0;
  bool pending_ = false;
  bool kittyReported_ = false;
};

}  // namespace nightjar::console
