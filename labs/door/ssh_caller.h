#pragma once

// One caller: a real OpenSSH client (ssh, sftp or scp) in a pseudo-terminal of its own, 80x25,
// the way a person runs it in a terminal window. The test holds the terminal's other side: it
// types, reads every byte the client prints, and sees the client's standard error apart.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/text_screen.h"
#include "support/vterm_terminal.h"
#include "support/wait_status.h"

namespace nightjar::door {

using Env = std::vector<std::pair<std::string, std::string>>;
// The caller's side: a terminal type and a locale of its own, which sshd may pass on.
inline const Env kCallerEnv = {{"TERM", "xterm-256color"}, {"LANG", "C.UTF-8"}};
using testing::describeStatus;
using testing::exitedWith;

class Caller {
 public:
  // Starts argv[0] (found on PATH) with these variables added to the environment.
  explicit Caller(const std::vector<std::string>& argv, const Env& env = {});
  ~Caller();
  Caller(const Caller&) = delete;
  Caller& operator=(const Caller&) = delete;

  [[nodiscard]] pid_t pid() const { return pid_; }
  [[nodiscard]] int terminal() const { return master_; }
  [[nodiscard]] std::chrono::steady_clock::time_point startedAt() const { return started_; }

  void send(std::string_view bytes);
  // Types a long stream while reading what comes back, so neither side blocks the other; stops
  // early when the client goes away. Returns how many bytes were typed.
  std::size_t sendWhileReading(std::string_view bytes, std::chrono::milliseconds timeout);
  // Reads what is there, waiting at most timeoutMs for something; false once the terminal has
  // closed (the client and everything it started have ended).
  bool pump(int timeoutMs = 0);
  [[nodiscard]] const std::string& output() const { return output_; }
  [[nodiscard]] std::string errors();  // what the client wrote to its standard error

  // The terminal, replayed from everything received (as it comes, so that a check costs the
  // same however much came before), shows exactly `screen`.
  [[nodiscard]] bool shows(const console::TextScreen& screen) const;
  // What differs, for a failure message ("" when it shows `screen`).
  [[nodiscard]] std::string differenceFrom(const console::TextScreen& screen) const;
  // Reads until the terminal shows `screen`.
  bool waitForScreen(const console::TextScreen& screen, std::chrono::milliseconds timeout);

  // The client's wait status once it has ended, reading its terminal meanwhile.
  std::optional<int> waitExit(std::chrono::milliseconds timeout);
  void signal(int sig) const;

 private:
  void readErrors();

  pid_t pid_ = -1;
  int master_ = -1;
  int errors_ = -1;
  std::chrono::steady_clock::time_point started_;
  std::string output_;
  testing::VtermTerminal screen_;
  std::string replayError_;  // the first thing the replay could not take, for good
  std::string errorText_;
  std::optional<int> status_;
};

// Reads every caller's terminal for up to `timeoutMs` with one poll, so that many callers are
// served as their bytes come and their timings stay their own.
void pumpAll(const std::vector<Caller*>& callers, int timeoutMs);

}  // namespace nightjar::door
