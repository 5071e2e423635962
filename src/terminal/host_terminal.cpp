#include "terminal/host_terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>

#include "console/keyboard.h"
#include "terminal/exit_status.h"
#include "terminal/host_signals.h"

namespace nightjar::terminal {

struct HostTerminal::Saved {
  termios settings{};
};

namespace {

// tcsetattr from a background process group raises SIGTTOU; our handler turns that into EINTR.
// Retrying a few times covers a signal that merely happened to arrive, without spinning.
bool setSettings(int fd, const termios& settings) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (::tcsetattr(fd, TCSANOW, &settings) == 0) return true;
    if (errno != EINTR) return false;
  }
  return false;
}

}  // namespace

InputError::InputError(std::string_view doing, int error)
    : std::runtime_error(std::string(doing) + ": " + std::strerror(error)) {}

HostTerminal::HostTerminal(int inFd, int outFd)
    : inFd_(inFd),
      outFd_(outFd),
      inputIsTty_(::isatty(inFd) == 1),
      outputIsTty_(::isatty(outFd) == 1),
      saved_(std::make_unique<Saved>()) {}

HostTerminal::~HostTerminal() {
  restoreMode();
}

void HostTerminal::takeOver() {
  modeFd_ = inputIsTty_ ? inFd_ : (outputIsTty_ ? outFd_ : -1);
  if (modeFd_ < 0) return;
  signals::waitUntilForeground(modeFd_);
  haveSettings_ = ::tcgetattr(modeFd_, &saved_->settings) == 0;
  if (haveSettings_) (void)applyRaw();
}

void HostTerminal::reapplyRawMode() {
  if (haveSettings_) (void)applyRaw();
}

bool HostTerminal::applyRaw() {
  termios raw = saved_->settings;
  if (modeFd_ == inFd_) {
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                          ICRNL | IXON | IXOFF);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
  } else {
    // Input comes from elsewhere: keys typed on this terminal must simply not show.
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
  }
  // Output is sent exactly as built: no newline translation behind our back.
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  // The crash path may need the settings from here on; it is told before they change.
  signals::rememberTerminalSettings(modeFd_, &saved_->settings);
  modeChanged_ = setSettings(modeFd_, raw);
  return modeChanged_;
}

void HostTerminal::restoreMode() {
  if (!haveSettings_) return;
  signals::forgetTerminalSettings();
  if (!modeChanged_) return;
  modeChanged_ = false;
  // TCSANOW is enough: Linux applies output processing when bytes are written, so what was
  // written before this call goes out exactly as it was sent. TCSADRAIN could hang on an
  // emulator that stopped reading, and TCSAFLUSH would throw away keys typed ahead.
  (void)setSettings(modeFd_, saved_->settings);
}

void HostTerminal::writeAll(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(outFd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) {
      if (const int sig = signals::terminationPending(); sig != 0)
        throw console::SessionEnded(exit_status::bySignal(sig));
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Someone else made the descriptor non-blocking (we never do): wait until it takes more.
      pollfd p{outFd_, POLLOUT, 0};
      (void)::poll(&p, 1, 100);
      continue;
    }
    throw OutputError(n < 0 ? std::strerror(errno) : "nothing written");
  }
}

HostTerminal::Ready HostTerminal::wait(int wakeFd, int timeoutMs) {
  pollfd fds[2] = {{inFd_, POLLIN, 0}, {wakeFd, POLLIN, 0}};
  const nfds_t count = wakeFd >= 0 ? 2 : 1;
  const int n = ::poll(fds, count, timeoutMs);
  if (n < 0 && errno == EINTR) return Ready::Wakeup;
  if (n < 0) throw InputError(inputName(), errno);
  if (n == 0) return Ready::Timeout;
  if (count == 2 && (fds[1].revents & POLLIN) != 0) return Ready::Wakeup;
  // Data still waiting is read first, even when the other side has hung up after sending it.
  if ((fds[0].revents & POLLIN) != 0) return Ready::Input;
  if ((fds[0].revents & POLLNVAL) != 0) throw InputError(inputName(), EBADF);
  return Ready::HangUp;  // POLLHUP or POLLERR: the input has gone
}

HostTerminal::Ready HostTerminal::sleep(int wakeFd, int timeoutMs) {
  pollfd fds[1] = {{wakeFd, POLLIN, 0}};
  const int n = ::poll(fds, wakeFd >= 0 ? 1 : 0, timeoutMs);
  if (n < 0 && errno != EINTR) throw InputError(inputName(), errno);
  return n == 0 ? Ready::Timeout : Ready::Wakeup;
}

std::optional<std::size_t> HostTerminal::waitingBytes() const {
  int n = 0;
  if (::ioctl(inFd_, FIONREAD, &n) != 0 || n < 0) return std::nullopt;
  return static_cast<std::size_t>(n);
}

HostTerminal::Took HostTerminal::takeByte(char& byte) {
  // Poll first, so that the read cannot block. A read that returns at once by itself (VMIN and
  // VTIME 0) would save this call, but only while the settings are ours: after an outside stop
  // the shell may have put the terminal back in line mode, and such a read would then wait for a
  // whole line before the reader could see that it had been continued.
  const Ready ready = wait(-1, 0);
  if (ready == Ready::HangUp) return Took::Gone;
  if (ready != Ready::Input) return Took::Nothing;
  const std::optional<std::size_t> n = read(&byte, 1);
  if (!n) return Took::Nothing;
  return *n == 1 ? Took::Byte : Took::Gone;
}

std::optional<std::size_t> HostTerminal::read(char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(inFd_, buffer, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno == EINTR) continue;
    // A terminal whose other side has gone answers EIO (a pseudo-terminal whose emulator
    // closed, a modem line dropped): the end of the input, not a fault.
    if (errno == EIO && inputIsTty_) return 0;
    // Someone else made the descriptor non-blocking (we never do), and took the byte first.
    if (errno == EAGAIN || errno == EWOULDBLOCK) return std::nullopt;
    throw InputError(inputName(), errno);
  }
}

std::string_view HostTerminal::inputName() const {
  return inputIsTty_ ? "reading the terminal" : "reading standard input";
}

std::optional<WindowSize> HostTerminal::windowSize() const {
  if (!outputIsTty_) return std::nullopt;
  winsize ws{};
  // A terminal that reports no size (a bare pseudo-terminal nobody sized) is taken as 80x25.
  if (::ioctl(outFd_, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) {
    return std::nullopt;
  }
  return WindowSize{ws.ws_row, ws.ws_col};
}

std::int64_t HostTerminal::nowMs() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void writeMessage(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return;
    }
  }
}

}  // namespace nightjar::terminal
