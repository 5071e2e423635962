#pragma once

#include <array>
#include <cstddef>

#include "console/keyboard.h"
#include "terminal/display.h"
#include "terminal/host_terminal.h"
#include "terminal/key_decoder.h"

// The two keyboards of the host: the terminal itself, decoded, or redirected standard input.
namespace nightjar::terminal {

inline constexpr int kStatusHangUp = 128 + 1;  // as if by SIGHUP, which usually comes along

// Standard input is the terminal: bytes are decoded into keystrokes.
class ConsoleKeyboard : public console::Keyboard {
 public:
  ConsoleKeyboard(HostTerminal& host, Display& display) : host_(host), display_(display) {}

  console::KeyString pollKey() override;

  // Sleeps until a key can arrive: input, a signal, or the moment a pending prefix settles.
  void awaitInput() override;

  // At the end: if the terminal has not yet answered the start-up query, waits briefly for the
  // answer and swallows it, so it cannot turn up at the shell's prompt as typed text. Keys typed
  // during those few milliseconds go with it.
  void swallowLateReply();

 private:
  bool readSome();

  // Whether the device-attributes answer, the last one to the start-up query, has come. Keys
  // still unread go with the decoding: the reader is ending and would never read them.
  bool answered();

  void readAvailable();

  HostTerminal& host_;
  Display& display_;
  KeyDecoder decoder_;
  bool hungUp_ = false;
};

// Standard input is a file or a pipe: every byte is one keystroke; its end ends the program.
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
