#pragma once

#include <array>
#include <cstddef>

#include "console/keyboard.h"
#include "terminal/display.h"
#include "terminal/host_terminal.h"
#include "terminal/key_decoder.h"

// The two keyboards of the host: the terminal itself, decoded, or redirected standard input.
namespace nightjar::terminal {

// Standard input is the terminal: bytes are decoded into keystrokes.
//
// The terminal's input queue is the keyboard queue. Bytes are taken from it one at a time, only
// as keys are asked for, and only as many as make up the next keystroke (a whole escape sequence,
// or a lone Escape once its time is up). So a flood of keys waits in the kernel, which bounds
// it, instead of in the reader; the key typed after it is read as soon as the flood is; and keys
// typed after Q are still there for the shell, as line editors and pagers leave them.
class TerminalKeyboard : public console::Keyboard {
 public:
  TerminalKeyboard(HostTerminal& host, Display& display) : host_(host), display_(display) {}

  console::KeyString pollKey() override;

  // Sleeps until a key can arrive: input, a signal, or the moment a pending prefix settles.
  void awaitInput() override;

  // At the end: if the terminal has not yet answered the start-up query, waits briefly for the
  // answer and swallows it, so it cannot turn up at the shell's prompt as typed text. Keys typed
  // before the answer, during those few milliseconds, go with it; keys typed after it stay.
  void swallowLateReply();

 private:
  // Takes one more byte from the terminal into the decoder, if one is there.
  HostTerminal::Took takeByte();
  // The decoder's next keystroke; passes the terminal's answers on to the display (its kitty
  // protocol, its type, where the start-up probe left the cursor).
  KeyDecoder::Result decode(bool moreWaiting);

  // Whether the device-attributes answer, the last one to the start-up query, has come. Keys
  // decoded meanwhile are dropped: the reader is ending and would never read them.
  bool answered();

  HostTerminal& host_;
  Display& display_;
  KeyDecoder decoder_;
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
