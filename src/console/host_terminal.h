#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace nightjar::console {

// A write to the display failed for good (EIO, EPIPE, ENOSPC, ...).
class OutputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct WindowSize {
  int rows = 0;
  int columns = 0;
};

// The one piece of the program that talks to the operating system's terminal: settings, reads,
// writes and waits on the descriptors it is given. Everything above it is pure.
class HostTerminal {
 public:
  HostTerminal(int inFd, int outFd);
  ~HostTerminal();
  HostTerminal(const HostTerminal&) = delete;
  HostTerminal& operator=(const HostTerminal&) = delete;

  [[nodiscard]] bool inputIsTerminal() const { return inputIsTty_; }
  [[nodiscard]] bool outputIsTerminal() const { return outputIsTty_; }

  // Takes the terminal's settings once and switches to raw input: no echo, no line editing, no
  // signals or flow control from keys, no CR/LF translation. TCSANOW, so typed-ahead keys stay.
  // With only the output on a terminal, that terminal just stops echoing.
  void enterRawMode();
  // Puts back exactly the settings found. Safe to call more than once.
  void restoreMode();

  // Writes every byte, retrying interrupted and short writes; throws OutputError on failure.
  void writeAll(std::string_view bytes);

  enum class Ready { Input, Wakeup, Timeout, HangUp };
  // Sleeps until input can be read, the wake-up descriptor is readable (a signal arrived), the
  // timeout passes (negative: none) or the input has gone away.
  Ready wait(int wakeFd, int timeoutMs);

  // Reads what is there; 0 at end of input; -1 with errno set on failure.
  std::ptrdiff_t read(char* buffer, std::size_t size);

  [[nodiscard]] std::optional<WindowSize> windowSize() const;

  static std::int64_t nowMs();

 private:
  int inFd_;
  int outFd_;
  int modeFd_ = -1;  // the terminal whose settings were changed
  bool inputIsTty_;
  bool outputIsTty_;
  bool modeChanged_ = false;
  struct Saved;
  Saved* saved_;
};

}  // namespace nightjar::console
