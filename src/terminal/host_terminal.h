#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace nightjar::terminal {

// A write to the display failed for good (EIO, EPIPE, ENOSPC, ...).
class OutputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reading or waiting for the input failed for a reason other than its going away: what() says
// what was being done and the system's reason ("reading the terminal: ...").
class InputError : public std::runtime_error {
 public:
  InputError(std::string_view doing, int error);
};

struct WindowSize {
  int rows = 0;
  int columns = 0;
};

// The one piece of the program that talks to the operating system's terminal: settings, reads,
// writes and waits on the descriptors it is given. Everything above it is pure.
//
// The descriptors are never switched to O_NONBLOCK: the open file description of a terminal is
// shared with the shell that started us, and a shell that finds it non-blocking after we exit
// fails its own reads with EAGAIN. Waiting is done with poll(2) instead.
class HostTerminal {
 public:
  HostTerminal(int inFd, int outFd);
  ~HostTerminal();
  HostTerminal(const HostTerminal&) = delete;
  HostTerminal& operator=(const HostTerminal&) = delete;

  [[nodiscard]] bool inputIsTerminal() const { return inputIsTty_; }
  [[nodiscard]] bool outputIsTerminal() const { return outputIsTty_; }

  // Takes the terminal's settings and switches to raw input: no echo, no line editing, no
  // signals or flow control from keys, no CR/LF translation. TCSANOW, so typed-ahead keys stay
  // in the queue for the first wait. With only the output on a terminal, that terminal just
  // stops echoing. A reader started in the background stops (as a job-control shell expects)
  // until it is brought to the foreground, so it never takes settings that belong to the shell.
  void takeOver();
  // After an outside stop (SIGSTOP) and continue, the shell may have put its own settings back:
  // switch to raw input again, keeping the settings found at takeOver for the end.
  void reapplyRawMode();
  // Puts back exactly the settings found. Safe to call more than once.
  void restoreMode();

  // Writes every byte, retrying interrupted and short writes; throws OutputError on failure.
  // A signal that asks the reader to end interrupts a write that cannot make progress
  // (a terminal stopped with ^S, an emulator that no longer reads): SessionEnded is thrown.
  void writeAll(std::string_view bytes);

  enum class Ready { Input, Wakeup, Timeout, HangUp };
  // Sleeps until input can be read, the wake-up descriptor is readable (a signal arrived), the
  // timeout passes (negative: none) or the input has gone away. Throws InputError if poll fails.
  Ready wait(int wakeFd, int timeoutMs);

  // Sleeps until the wake-up descriptor is readable or the timeout passes, whatever the input
  // does: Wakeup or Timeout. Throws InputError if poll fails.
  Ready sleep(int wakeFd, int timeoutMs);

  // How many bytes of input wait to be read (FIONREAD): as many reads of them cannot block, and
  // on a terminal in line mode only whole lines count. Nothing if the input cannot say.
  [[nodiscard]] std::optional<std::size_t> waitingBytes() const;

  enum class Took { Byte, Nothing, Gone };
  // Takes one byte of input if one is there, without waiting: Gone once the input has ended or
  // gone away.
  Took takeByte(char& byte);

  // Reads what is there, up to `size` bytes: their number, 0 once the input has ended or gone
  // away (end of file; EIO from a terminal that hung up), or nothing when no byte is there after
  // all (a descriptor someone else made non-blocking). Throws InputError on any other failure.
  std::optional<std::size_t> read(char* buffer, std::size_t size);

  [[nodiscard]] std::optional<WindowSize> windowSize() const;

  static std::int64_t nowMs();

 private:
  bool applyRaw();
  [[nodiscard]] std::string_view inputName() const;

  int inFd_;
  int outFd_;
  int modeFd_ = -1;  // the terminal whose settings were changed
  bool inputIsTty_;
  bool outputIsTty_;
  bool haveSettings_ = false;  // the settings found are held in saved_
  bool modeChanged_ = false;   // the terminal is in our mode right now
  struct Saved;                // the termios, kept out of this header
  std::unique_ptr<Saved> saved_;
};

// Writes a whole message to a descriptor (standard error) as best it can; never throws.
void writeMessage(int fd, std::string_view bytes);

}  // namespace nightjar::terminal
