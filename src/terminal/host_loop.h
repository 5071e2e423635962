#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>

#include "console/keyboard.h"
#include "protocol/key_decoder.h"
#include "terminal/display.h"
#include "terminal/host_terminal.h"
#include "terminal/redirected_input.h"
#include "terminal/terminal_input.h"

namespace nightjar::terminal {

// No key came for as long as the session allows (a login shell's idle limit); what() says so.
class IdleLimitReached : public std::runtime_error {
 public:
  explicit IdleLimitReached(std::int64_t limitMs);
};

// The terminal host's one loop, the reader's keyboard: it owns the key decoder, brings the
// display up to date before every wait, takes what the signal handlers noted (an end, a stop, a
// continue, a window's new size), keeps a login shell's idle limit, and sleeps until input, a
// signal or the next deadline can change anything. Its bytes come from one of two sources:
//
// - the terminal (TerminalInput): decoded into keystrokes, its answers to the start-up query
//   passed to the display as they come, a flood dropped;
// - standard input as a file or a pipe (RedirectedInput): each byte one keystroke, every wait
//   shown, even with its key already read, and the end of the input the end of the reader.
class HostLoop : public console::Keyboard {
 public:
  // Window-size changes are taken at most once this often: the last size always shows, and a
  // storm of them costs next to nothing.
  static constexpr std::int64_t kResizeSpacingMs = 20;

  // idleLimitMs: on a terminal, the session ends once no byte has come for this long (none:
  // never).
  HostLoop(HostTerminal& host, Display& display,
           std::optional<std::int64_t> idleLimitMs = std::nullopt);

  console::KeyString pollKey() override;
  // Sleeps until a key can arrive: input, a signal, or the moment a pending prefix settles.
  void awaitInput() override;

  // At the end, on a terminal: if it has not yet answered the start-up query, waits briefly for
  // the answer and swallows it, so it cannot turn up at the shell's prompt as typed text. Keys
  // typed before the answer, during those few milliseconds, go with it; keys typed after it stay.
  void swallowLateReply();

 private:
  // What the signal handlers noted, acted on here; and held window-size changes let through
  // once their spacing has passed.
  void takeSignals();
  void handleSignals();
  void wakeForResizes(std::optional<std::int64_t>& at) const;

  console::KeyString pollTerminal();
  void awaitTerminal();
  console::KeyString pollRedirected();
  // One more byte of the terminal's into the decoder, if the source gives one.
  HostTerminal::Took takeByte();
  // The decoder's next keystroke; passes the terminal's answers on to the display (its kitty
  // protocol, its type, where the start-up probe left the cursor, that it draws code page 437)
  // as they come.
  protocol::KeyDecoder::Result decode(bool moreWaiting);
  // Whether the device-attributes answer, the last one to the start-up query, has come. Keys
  // decoded meanwhile are dropped: the reader is ending and would never read them.
  bool answered();

  HostTerminal& host_;
  Display& display_;
  const bool redirected_;
  protocol::KeyDecoder decoder_;
  TerminalInput terminal_;
  RedirectedInput file_;
  std::optional<std::int64_t> idleLimitMs_;
  std::int64_t resizesReleaseAt_ = 0;
  bool answered_ = false;  // the device attributes, the start-up query's last answer, came
  bool hungUp_ = false;
  bool tookKeystroke_ = false;  // the last poll took one, with or without a result
};

}  // namespace nightjar::terminal
