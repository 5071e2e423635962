#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>

#include "console/keyboard.h"
#include "protocol/key_decoder.h"
#include "terminal/display.h"
#include "terminal/host_terminal.h"

// The two keyboards of the host: the terminal itself, decoded, or redirected standard input.
namespace nightjar::terminal {

// No key came for as long as the session allows (a login shell's idle limit); what() says so.
class IdleLimitReached : public std::runtime_error {
 public:
  explicit IdleLimitReached(std::int64_t limitMs);
};

// Standard input is the terminal: bytes are decoded into keystrokes.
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
class TerminalKeyboard : public console::Keyboard {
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
  // Window-size changes are taken at most once this often: the last size always shows, and a
  // storm of them costs next to nothing.
  static constexpr std::int64_t kResizeSpacingMs = 20;

  // idleLimitMs: the session ends once no byte has come for this long (none: never).
  TerminalKeyboard(HostTerminal& host, Display& display,
                   std::optional<std::int64_t> idleLimitMs = std::nullopt);

  console::KeyString pollKey() override;

  // Sleeps until a key can arrive: input, a signal, or the moment a pending prefix settles.
  void awaitInput() override;

  // At the end: if the terminal has not yet answered the start-up query, waits briefly for the
  // answer and swallows it, so it cannot turn up at the shell's prompt as typed text. Keys typed
  // before the answer, during those few milliseconds, go with it; keys typed after it stay.
  void swallowLateReply();

 private:
  // Takes one more byte from the terminal into the decoder, if one is there and the window lets
  // it be read.
  HostTerminal::Took takeByte();
  // What waits is a flood: throws it away but for its last kKeptBytes, which go to the decoder.
  HostTerminal::Took dropFlood(std::size_t waiting, std::int64_t now);
  void refillAllowance(std::int64_t now);
  // The decoder's next keystroke; passes the terminal's answers on to the display (its kitty
  // protocol, its type, where the start-up probe left the cursor) as they come.
  protocol::KeyDecoder::Result decode(bool moreWaiting);

  // Whether the device-attributes answer, the last one to the start-up query, has come. Keys
  // decoded meanwhile are dropped: the reader is ending and would never read them.
  bool answered();

  HostTerminal& host_;
  Display& display_;
  protocol::KeyDecoder decoder_;
  std::optional<std::int64_t> idleLimitMs_;
  std::int64_t lastInputMs_;
  std::size_t known_ = 0;  // bytes known to be waiting, which a read takes without blocking
  std::size_t allowance_ = kTypeAheadBytes;
  std::int64_t refilledMs_;
  std::int64_t droppedMs_ = 0;  // when the last drop was
  bool held_ = false;           // the last poll left a flood waiting until the next drop
  bool answered_ = false;       // the device attributes, the start-up query's last answer, came
  bool hungUp_ = false;
  bool tookKeystroke_ = false;  // the last poll took one, with or without a result
};

// Standard input is a file or a pipe: every byte is one keystroke; its end ends the program.
// It is read a buffer at a time: no shell reads a file or pipe after us, and the buffer bounds
// what is held.
class RedirectedKeyboard : public console::Keyboard {
 public:
  RedirectedKeyboard(HostTerminal& host, Display& display) : host_(host), display_(display) {}

  console::KeyString pollKey() override;

 private:
  HostTerminal& host_;
  Display& display_;
  std::array<char, 4096> buffer_{};
  std::size_t next_ = 0;
  std::size_t end_ = 0;
};

}  // namespace nightjar::terminal
