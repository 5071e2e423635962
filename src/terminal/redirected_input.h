#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "terminal/host_terminal.h"

namespace nightjar::terminal {

// Standard input as a file or a pipe: a source of bytes, each one keystroke, read a buffer at a
// time. No shell reads a file or pipe after us, and the buffer bounds what is held.
class RedirectedInput {
 public:
  explicit RedirectedInput(HostTerminal& host) : host_(host) {}

  // The next byte already read, if there is one.
  std::optional<std::uint8_t> next() {
    if (next_ == end_) return std::nullopt;
    return static_cast<std::uint8_t>(buffer_[next_++]);
  }

  // Reads what is there, once a wait has said it can: false at the end of the input.
  bool fill();

 private:
  HostTerminal& host_;
  std::array<char, 4096> buffer_{};
  std::size_t next_ = 0;
  std::size_t end_ = 0;
};

}  // namespace nightjar::terminal
