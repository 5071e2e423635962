#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "protocol/key_decoder.h"
#include "terminal/host_terminal.h"

namespace nightjar::terminal {

// The terminal as a source of bytes for the key decoder.
//
// The terminal's input queue is the keyboard queue. Bytes are taken from it one at a time, only
// as keys are asked for, and only as many as make up the next keystroke (a whole escape sequence,
// or a lone Escape once its time is up). So keys typed ahead wait in the kernel, which bounds
// them, instead of in the reader; and keys typed after Q are still there for the shell, as line
// editors and pagers leave them.
//
// A flood is dropped, as the PC's keyboard buffer dropped the keys that came while it was full.
// Bytes are read one by one out of an allowance that keys typed ahead never use up: a burst of
// kTypeAheadBytes, and kRefillBytesPerMs more every millisecond. Once more bytes wait than the
// allowance has left, they are read a few kilobytes at a time and thrown away, but for the last
// few, which are decoded as usual; and the input is looked at again only kDropSpacingMs later.
// So a flood costs a few system calls every few milliseconds instead of two a byte, however fast
// it comes (about 2.5% of a core at most, at the 4 MB/s that drops take at most), and the key
// typed after it is among the last few bytes of the last drop, read as any other.
// (During a flood, what follows a Q is dropped too rather than left for the shell.)
class TerminalInput {
 public:
  // The allowance: far more than anyone types ahead, terminal answers included.
  static constexpr std::size_t kTypeAheadBytes = 1024;
  static constexpr std::size_t kRefillBytesPerMs = 2;
  // How long a drop leaves the input alone: what keeps a flood's cost down, and the longest a
  // key after it waits.
  static constexpr std::int64_t kDropSpacingMs = 8;
  // What a drop keeps, to be decoded: the flood's end, and what was typed after it. The longest
  // key sequence, with room to spare.
  static constexpr std::size_t kKeptBytes = 32;
  // The most reads one drop makes (each at most 4 KiB): 32 KiB every 8 ms, 4 MB a second, so a
  // flood that ssh and sshd have buffered by the megabyte is gone within a second of its end.
  static constexpr int kDropReads = 8;

  explicit TerminalInput(HostTerminal& host);

  // Takes into the decoder what may be taken now: one byte, or a flood's last bytes once the rest
  // is thrown away (Byte); nothing, when nothing waits or a flood waits for the next drop
  // (Nothing); or Gone once the terminal has. Never waits.
  HostTerminal::Took take(protocol::KeyDecoder& decoder);

  // When a flood left waiting by the last take may next be dropped; none if none was left. Until
  // then the input is not looked at (it would always be ready).
  [[nodiscard]] std::optional<std::int64_t> heldUntil();

  // When the last byte came (or was dropped): the caller's last sign of life.
  [[nodiscard]] std::int64_t lastInputMs() const { return lastInputMs_; }

 private:
  // What waits is a flood: throws it away but for its last kKeptBytes, which go to the decoder.
  HostTerminal::Took dropFlood(protocol::KeyDecoder& decoder, std::size_t waiting,
                               std::int64_t now);
  void refillAllowance(std::int64_t now);

  HostTerminal& host_;
  std::int64_t lastInputMs_;
  std::size_t known_ = 0;  // bytes known to be waiting, which a read takes without blocking
  std::size_t allowance_ = kTypeAheadBytes;
  std::int64_t refilledMs_;
  std::int64_t droppedMs_ = 0;  // when the last drop was
  bool held_ = false;           // the last take left a flood waiting until the next drop
};

}  // namespace nightjar::terminal
