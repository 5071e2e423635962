#pragma once

// Drives the real reader binary on a pseudo-terminal, the way a job-control shell runs it: a
// small "shell" process owns the terminal as its session leader and runs the reader as the
// foreground job in a process group of its own, so SIGTSTP stops really stop it. The test side
// holds the master: it types, reads the raw bytes, looks at the terminal's settings and input
// queue, resizes and hangs up.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "support/proc_stat.h"
#include "support/test_deadlines.h"
#include "support/wait_status.h"

namespace nightjar::e2e {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using testing::bytesRead;
using testing::cpuTicks;
using testing::describeStatus;
using testing::exitedWith;
using testing::kAtOnceLimit;
using testing::kHangLimit;
using testing::peakResidentKiB;
using testing::processState;
using testing::waitUntil;

// The reader's start-up question that every terminal answers (primary device attributes), and
// the answer xterm gives with its default VT420 identity.
inline constexpr std::string_view kDeviceAttributesQuery = "\x1b[c";
inline constexpr std::string_view kXtermDeviceAttributes = "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";

// The open-file flags of a process's descriptor, as /proc shows them.
inline long descriptorFlags(pid_t pid, int fd) {
  std::ifstream info("/proc/" + std::to_string(pid) + "/fdinfo/" + std::to_string(fd));
  std::string key;
  while (info >> key) {
    if (key == "flags:") {
      std::string octal;
      info >> octal;
      return std::strtol(octal.c_str(), nullptr, 8);
    }
  }
  return -1;
}

// The system call a process is blocked in and its first arguments, as /proc shows them; none
// while it runs (or is gone).
struct BlockedCall {
  long number = -1;
  unsigned long long args[3] = {};
};
inline std::optional<BlockedCall> blockedCall(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
  std::string fields[4];
  for (std::string& f : fields) {
    if (!(in >> f)) return std::nullopt;
  }
  if (fields[0] == "running" || fields[0][0] == '-') return std::nullopt;
  BlockedCall call;
  call.number = std::stol(fields[0]);
  for (int i = 0; i < 3; ++i) call.args[i] = std::strtoull(fields[i + 1].c_str(), nullptr, 16);
  return call;
}

inline bool blockedIn(pid_t pid, long number) {
  const auto call = blockedCall(pid);
  return call && call->number == number;
}

// Blocked in poll() with no timeout: a reader with half a sequence or a lone Escape in hand
// waits with one, until that settles.
inline bool blockedInPollForever(pid_t pid) {
  const auto call = blockedCall(pid);
  if (!call) return false;
#if defined(SYS_poll)
  if (call->number == SYS_poll) return static_cast<int>(call->args[2]) < 0;
#endif
  return call->number == SYS_ppoll && call->args[2] == 0;
}

// How often the process has been switched out: it changes whenever it wakes up.
inline long contextSwitches(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  long total = 0;
  for (std::string key; status >> key;) {
    if (key == "voluntary_ctxt_switches:" || key == "nonvoluntary_ctxt_switches:") {
      long n = 0;
      status >> n;
      total += n;
    }
  }
  return total;
}

// Whether input waits unread on a terminal. poll() on a terminal first hands the line discipline
// the bytes still on their way through the kernel, so nothing typed before this call is missed.
inline bool inputWaiting(const std::string& tty) {
  const int fd = ::open(tty.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  pollfd p{fd, POLLIN, 0};
  const bool waiting = ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0;
  ::close(fd);
  return waiting;
}

// Whether a reader on `tty` has taken every byte typed there so far and waits for the next key
// with nothing in hand: blocked in poll() without a timeout, nothing unread, and no wake-up
// while this looked.
inline bool waitsForAKey(pid_t pid, const std::string& tty) {
  const long switches = contextSwitches(pid);
  if (!blockedInPollForever(pid) || inputWaiting(tty)) return false;
  return blockedInPollForever(pid) && contextSwitches(pid) == switches;
}

inline bool sameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

inline std::optional<int> waitForExit(pid_t pid, milliseconds timeout = kHangLimit) {
  std::optional<int> result;
  waitUntil(
      [&] {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) result = status;
        return result.has_value();
      },
      timeout);
  return result;
}

struct SpawnOptions {
  std::vector<std::pair<std::string, std::string>> env;
  int stdinFd = -1;   // when set, the reader's standard input comes from here, not the terminal
  int stdoutFd = -1;  // likewise its standard output and error
  int stderrFd = -1;
  std::vector<std::string> args;  // its command-line arguments
  std::string binary = NIGHTJAR_BINARY;
  // The reader runs in a session of its own, so the terminal is not its controlling terminal:
  // a hang-up then sends it no SIGHUP, and it must notice from the input alone.
  bool detached = false;
  // The terminal answers the device-attributes query as a real one does, as soon as the harness
  // reads it; otherwise it never answers, and a test answers when it chooses.
  bool answersQueries = false;
};

// Settings a terminal might have when a shell hands it to a program: cooked, echoing, with a
// few unusual choices so that "restored" cannot pass by accident with the kernel's defaults.
inline termios shellSettings() {
  termios t{};
  t.c_iflag = ICRNL | IXON | IXANY | IMAXBEL | IUTF8;
  t.c_oflag = OPOST | ONLCR;
  t.c_cflag = CS8 | CREAD | HUPCL;
  t.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | ECHOCTL | ECHOKE | IEXTEN;
  const cc_t defaults[] = {3, 28, 127, 21, 4, 0, 1, 0, 17, 19, 26, 0, 18, 15, 23, 22};
  std::memcpy(t.c_cc, defaults, sizeof defaults);
  t.c_cc[VERASE] = 8;  // ^H, as some terminals send
  cfsetispeed(&t, B9600);
  cfsetospeed(&t, B9600);
  return t;
}

// Replaces the process with the reader, given these arguments.
[[noreturn]] inline void execReader(const SpawnOptions& options) {
  std::vector<std::string> all = {options.binary};
  all.insert(all.end(), options.args.begin(), options.args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  ::execv(options.binary.c_str(), argv.data());
  ::_exit(127);
}

class PtyReader {
 public:
  explicit PtyReader(unsigned short rows = 25, unsigned short columns = 80)
      : initial_(shellSettings()) {
    winsize ws{rows, columns, 0, 0};
    int slave = -1;
    if (::openpty(&master_, &slave, nullptr, &initial_, &ws) != 0) return;
    slaveName_ = ::ptsname(master_);
    ::close(slave);
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  }
  ~PtyReader() {
    if (shell_ > 0) {
      if (reader_ > 0) ::kill(reader_, SIGKILL);
      ::kill(shell_, SIGKILL);
      int status = 0;
      ::waitpid(shell_, &status, 0);
    }
    if (master_ >= 0) ::close(master_);
  }
  PtyReader(const PtyReader&) = delete;
  PtyReader& operator=(const PtyReader&) = delete;

  [[nodiscard]] bool ok() const { return master_ >= 0; }
  [[nodiscard]] const termios& initialSettings() const { return initial_; }

  // Starts the shell and the reader in it; returns false if it could not.
  bool start(const SpawnOptions& options = {}) {
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return false;
    shell_ = ::fork();
    if (shell_ < 0) return false;
    if (shell_ == 0) runShell(options, report[1]);
    ::close(report[1]);
    pid_t reader = -1;
    const bool got = ::read(report[0], &reader, sizeof reader) == sizeof reader;
    ::close(report[0]);
    for (const int fd : {options.stdinFd, options.stdoutFd, options.stderrFd}) {
      if (fd >= 0) ::close(fd);
    }
    reader_ = got ? reader : -1;
    answersQueries_ = options.answersQueries;
    return got;
  }

  [[nodiscard]] pid_t readerPid() const { return reader_; }

  void send(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::write(master_, bytes.data(), bytes.size());
      if (n <= 0) return;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  // Types a long stream while reading what the reader sends meanwhile, so neither side can
  // block the other on a full terminal buffer.
  void sendWhileReading(std::string_view bytes) {
    while (!bytes.empty()) {
      pollfd p{master_, POLLIN | POLLOUT, 0};
      if (::poll(&p, 1, static_cast<int>(kHangLimit.count())) <= 0) return;
      if ((p.revents & POLLIN) != 0 && !readOnce(0)) return;
      if ((p.revents & POLLOUT) != 0) {
        const ssize_t n = ::write(master_, bytes.data(), std::min<std::size_t>(bytes.size(), 256));
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
      }
    }
  }

  // Types `unit` over and over for `period`, as fast as the terminal takes it, reading what the
  // reader sends meanwhile; returns how many bytes went in. The writes never block, so the flood
  // ends on time however the reader fares; the last unit may be cut short.
  std::size_t flood(std::string_view unit, milliseconds period) {
    std::string pattern;
    while (pattern.size() < 4096) pattern += unit;
    const int flags = ::fcntl(master_, F_GETFL);
    ::fcntl(master_, F_SETFL, flags | O_NONBLOCK);
    std::size_t sent = 0;
    std::size_t at = 0;  // where in the pattern the next write starts
    const auto until = Clock::now() + period;
    for (;;) {
      const auto left = std::chrono::duration_cast<milliseconds>(until - Clock::now()).count();
      if (left <= 0) break;
      pollfd p{master_, POLLIN | POLLOUT, 0};
      if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
      if ((p.revents & POLLIN) != 0 && !readOnce(0)) break;
      if ((p.revents & POLLOUT) != 0) {
        const ssize_t n = ::write(master_, pattern.data() + at, pattern.size() - at);
        if (n < 0 && errno != EAGAIN && errno != EINTR) break;
        if (n > 0) {
          sent += static_cast<std::size_t>(n);
          at = (at + static_cast<std::size_t>(n)) % pattern.size();
        }
      }
      if ((p.revents & (POLLHUP | POLLERR)) != 0) break;
    }
    ::fcntl(master_, F_SETFL, flags);
    return sent;
  }

  // Reads what the reader sends until `done` holds for everything read so far.
  bool readUntil(const std::function<bool(const std::string&)>& done,
                 milliseconds timeout = kHangLimit) {
    const auto until = Clock::now() + timeout;
    while (!done(output_)) {
      const auto left = std::chrono::duration_cast<milliseconds>(until - Clock::now()).count();
      if (left <= 0 || !readOnce(static_cast<int>(left))) return done(output_);
    }
    return true;
  }
  bool readUntilContains(std::string_view text, milliseconds timeout = kHangLimit,
                         std::size_t from = 0) {
    return readUntil(
        [&](const std::string& out) {
          return out.size() >= from && out.find(text, from) != std::string::npos;
        },
        timeout);
  }
  // Reads whatever arrives for a while, or until the terminal closes (once nobody has it open,
  // reading it returns everything still on the way and then ends).
  void drain(milliseconds period) {
    const auto until = Clock::now() + period;
    for (;;) {
      const auto left = std::chrono::duration_cast<milliseconds>(until - Clock::now()).count();
      if (left <= 0 || !readOnce(static_cast<int>(left))) return;
    }
  }

  [[nodiscard]] const std::string& output() const { return output_; }

  // The reader's exit as the shell saw it (the shell ends the same way); keeps reading the
  // terminal meanwhile so a large last frame cannot block it.
  std::optional<int> waitExit(milliseconds timeout = kHangLimit) {
    if (exit_) return exit_;
    waitUntil(
        [&] {
          if (master_ >= 0) readOnce(0);
          int status = 0;
          if (::waitpid(shell_, &status, WNOHANG) == shell_) exit_ = status;
          return exit_.has_value();
        },
        timeout);
    if (exit_ && master_ >= 0) drain(kHangLimit);
    return exit_;
  }

  // Whether the reader has taken everything typed so far and waits for a key with nothing in
  // hand (see waitsForAKey).
  [[nodiscard]] bool idle() const { return waitsForAKey(reader_, slaveName_); }

  // Waits until the reader is idle, reading what it sends meanwhile so it never blocks on a
  // full terminal.
  bool waitUntilIdle(milliseconds timeout = kHangLimit) {
    return waitUntil(
        [&] {
          readAvailable();
          return idle();
        },
        timeout);
  }

  // Holds the reader's output back (or lets it go on), as a terminal's flow control does: its
  // next write blocks until then.
  void holdOutput(bool hold) const {
    const int fd = ::open(slaveName_.c_str(), O_RDWR | O_NOCTTY);
    if (fd < 0) return;
    ::tcflow(fd, hold ? TCOOFF : TCOON);
    ::close(fd);
  }

  // Writes on the terminal as another program there would; it reaches the master after
  // everything written there before, the terminal's own echo included.
  void printOnTerminal(std::string_view text) const {
    const int fd = ::open(slaveName_.c_str(), O_RDWR | O_NOCTTY);
    if (fd < 0) return;
    (void)!::write(fd, text.data(), text.size());
    ::close(fd);
  }

  [[nodiscard]] bool inputWaiting() const { return e2e::inputWaiting(slaveName_); }

  // The terminal's settings as the reader's side sees them.
  [[nodiscard]] termios settings() const {
    termios t{};
    const int fd = ::open(slaveName_.c_str(), O_RDWR | O_NOCTTY);
    if (fd >= 0) {
      ::tcgetattr(fd, &t);
      ::close(fd);
    }
    return t;
  }

  // Bytes typed on the terminal and not read by anyone, as the shell would read them next. In
  // canonical mode the kernel hides an unfinished line from FIONREAD, so the line discipline is
  // switched to raw for a moment to see everything waiting.
  [[nodiscard]] std::string unreadInput() const {
    std::string waiting;
    const int fd = ::open(slaveName_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return "(cannot open the terminal)";
    termios saved{};
    ::tcgetattr(fd, &saved);
    termios raw = saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(fd, TCSANOW, &raw);
    char buffer[256];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
      waiting.append(buffer, static_cast<std::size_t>(n));
    }
    ::tcsetattr(fd, TCSANOW, &saved);
    ::close(fd);
    return waiting;
  }

  // Puts settings on the terminal from outside, as a shell does when it takes the terminal back.
  void setSettings(const termios& t) const {
    const int fd = ::open(slaveName_.c_str(), O_RDWR | O_NOCTTY);
    if (fd < 0) return;
    ::tcsetattr(fd, TCSANOW, &t);
    ::close(fd);
  }

  void resize(unsigned short rows, unsigned short columns) {
    winsize ws{rows, columns, 0, 0};
    ::ioctl(master_, TIOCSWINSZ, &ws);  // the kernel sends SIGWINCH to the foreground job
  }

  // The terminal goes away, as when an SSH connection drops or the window is closed.
  void hangUp() {
    ::close(master_);
    master_ = -1;
  }

 private:
  // Reads everything the reader has sent so far; false once the terminal has closed.
  bool readAvailable() {
    for (;;) {
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, 0) <= 0) return true;
      if (!readOnce(0)) return false;
    }
  }

  bool readOnce(int timeoutMs) {
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return timeoutMs == 0;
    char buffer[8192];
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;  // EIO: nobody has the terminal open any more
    output_.append(buffer, static_cast<std::size_t>(n));
    if (answersQueries_) answerQueries();
    return true;
  }

  // Answers each device-attributes query read since the last look, once, in order.
  void answerQueries() {
    for (std::size_t at;
         (at = output_.find(kDeviceAttributesQuery, queriesSeen_)) != std::string::npos;) {
      queriesSeen_ = at + kDeviceAttributesQuery.size();
      send(kXtermDeviceAttributes);
    }
    // A query cut in two by the reads is found whole next time.
    const std::size_t tail = kDeviceAttributesQuery.size() - 1;
    if (output_.size() > tail) queriesSeen_ = std::max(queriesSeen_, output_.size() - tail);
  }

  [[noreturn]] void runShell(const SpawnOptions& options, int report) {
    const int slave = ::open(slaveName_.c_str(), O_RDWR);
    ::close(master_);
    if (slave < 0 || ::login_tty(slave) != 0) ::_exit(126);
    // The shell is a copy of the test process and never execs: it must not keep the test's
    // other descriptors (the write end of the reader's input pipe above all) open.
    for (int fd = 3; fd < 1024; ++fd) {
      if (fd != report && fd != options.stdinFd && fd != options.stdoutFd &&
          fd != options.stderrFd) {
        ::close(fd);
      }
    }
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    const pid_t reader = ::fork();
    if (reader == 0) {
      if (options.detached) {
        ::setsid();
      } else {
        // The job's own process group, in the foreground, as a job-control shell sets it up.
        ::setpgid(0, 0);
        sigset_t ttou;
        sigemptyset(&ttou);
        sigaddset(&ttou, SIGTTOU);
        sigprocmask(SIG_BLOCK, &ttou, nullptr);
        ::tcsetpgrp(0, ::getpgrp());
        sigprocmask(SIG_UNBLOCK, &ttou, nullptr);
      }
      if (options.stdinFd >= 0) ::dup2(options.stdinFd, 0);
      if (options.stdoutFd >= 0) ::dup2(options.stdoutFd, 1);
      if (options.stderrFd >= 0) ::dup2(options.stderrFd, 2);
      for (const auto& [name, value] : options.env) ::setenv(name.c_str(), value.c_str(), 1);
      execReader(options);
    }
    if (!options.detached) ::setpgid(reader, reader);
    // The shell outlives a hang-up so it can pass on how the reader ended; it says it has
    // started only once it does, as the test may hang up at once.
    ::signal(SIGHUP, SIG_IGN);
    (void)!::write(report, &reader, sizeof reader);
    ::close(report);
    for (const int fd : {options.stdinFd, options.stdoutFd, options.stderrFd}) {
      if (fd >= 0) ::close(fd);
    }
    for (;;) {
      int status = 0;
      if (::waitpid(reader, &status, WUNTRACED) != reader) ::_exit(125);
      if (WIFEXITED(status)) ::_exit(WEXITSTATUS(status));
      if (WIFSIGNALED(status)) {
        ::signal(WTERMSIG(status), SIG_DFL);
        ::raise(WTERMSIG(status));
        ::_exit(124);
      }
    }
  }

  termios initial_;
  int master_ = -1;
  std::string slaveName_;
  pid_t shell_ = -1;
  pid_t reader_ = -1;
  std::string output_;
  std::optional<int> exit_;
  bool answersQueries_ = false;
  std::size_t queriesSeen_ = 0;  // output before this offset has been looked at for queries
};

// Runs the reader with no terminal at all: standard input, output and error are the given
// descriptors (which the caller keeps and closes). Returns its pid.
inline pid_t spawnPlain(int in, int out, int err, const SpawnOptions& options = {}) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();  // no controlling terminal either
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    for (const auto& [name, value] : options.env) ::setenv(name.c_str(), value.c_str(), 1);
    execReader(options);
  }
  return pid;
}

// Reads a descriptor to its end (or until the timeout).
inline std::string readAll(int fd, milliseconds timeout = kHangLimit) {
  std::string all;
  const auto until = Clock::now() + timeout;
  for (;;) {
    const auto left = std::chrono::duration_cast<milliseconds>(until - Clock::now()).count();
    pollfd p{fd, POLLIN, 0};
    if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) return all;
    char buffer[8192];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) return all;
    all.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace nightjar::e2e
