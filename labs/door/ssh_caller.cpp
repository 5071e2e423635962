/*
 * Runs a client on a pseudo-terminal with its standard error on a separate pipe. Terminal bytes
 * enter through pump, which appends them to the raw output and feeds them to the replayed screen,
 * so the waiting methods all go through it and the comparisons need no reading of their own. A
 * closed terminal is marked by master_ becoming -1, after which sending and pumping do nothing.
 * Once status_ is set the process has been reaped and is not waited for again.
 */
#include "door/ssh_caller.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "door/door_processes.h"
#include "support/vterm_terminal.h"

namespace nightjar::door {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

// Clamped at 0 because poll takes a negative timeout as "wait forever".
int millisecondsLeft(Clock::time_point until) {
  const auto left = std::chrono::duration_cast<milliseconds>(until - Clock::now()).count();
  return static_cast<int>(std::max<long long>(0, left));
}

}  // namespace

Caller::Caller(const std::vector<std::string>& argv, const Env& env) {
  // forkpty puts the terminal on descriptors 0, 1 and 2; this pipe then replaces 2 in the child,
  // which keeps errors out of the screen.
  int errPipe[2];
  if (::pipe2(errPipe, O_CLOEXEC) != 0) return;
  // A raw terminal from the start: ssh makes it raw itself when it asks for a remote terminal,
  // and without one the typed bytes then still go through as they are, without an echo.
  termios raw{};
  ::cfmakeraw(&raw);
  winsize size{25, 80, 0, 0};
  started_ = Clock::now();
  pid_ = ::forkpty(&master_, nullptr, &raw, &size);
  if (pid_ == 0) {
    ::dup2(errPipe[1], 2);
    // Whatever the test holds open, other callers' terminals included, must not leak into the
    // client: a stray copy would delay the end-of-file its reader waits for.
    for (int fd = 3; fd < 4096; ++fd) ::close(fd);
    for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
    execOrExit(argv);
  }
  ::close(errPipe[1]);
  errors_ = errPipe[0];
  if (pid_ < 0) return;
  keepForWaiting(pid_);
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
}

Caller::~Caller() {
  // With status_ set the pid is already reaped and the system may have given it to another
  // process, so it is not killed.
  if (pid_ > 0 && !status_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (pid_ > 0) doneWaiting(pid_);
  if (master_ >= 0) ::close(master_);
  if (errors_ >= 0) ::close(errors_);
}

// Writes without reading, so it can block once the terminal's buffers are full; long input belongs
// in sendWhileReading.
void Caller::send(std::string_view bytes) {
  while (!bytes.empty() && master_ >= 0) {
    const ssize_t n = ::write(master_, bytes.data(), bytes.size());
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

std::size_t Caller::sendWhileReading(std::string_view bytes, milliseconds timeout) {
  const auto until = Clock::now() + timeout;
  std::size_t sent = 0;
  while (sent < bytes.size() && master_ >= 0 && Clock::now() < until) {
    pollfd p{master_, POLLIN | POLLOUT, 0};
    if (::poll(&p, 1, std::min(1000, millisecondsLeft(until))) <= 0) continue;
    // Reading comes before writing, so the client's output is drained and it can go on taking
    // input. pump may close master_, and the loop must then stop.
    if ((p.revents & POLLIN) != 0 && !pump(0)) break;
    if ((p.revents & (POLLHUP | POLLERR)) != 0) break;
    if ((p.revents & POLLOUT) != 0) {
      // POLLOUT promises some room, not room for everything; small pieces bring the loop back to
      // reading soon.
      const std::size_t chunk = std::min<std::size_t>(bytes.size() - sent, 512);
      const ssize_t n = ::write(master_, bytes.data() + sent, chunk);
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
  }
  return sent;
}

bool Caller::pump(int timeoutMs) {
  if (master_ < 0) return false;
  pollfd p{master_, POLLIN, 0};
  // A timeout also returns true: false is kept for the terminal's end, so callers can loop on the
  // result.
  if (::poll(&p, 1, timeoutMs) <= 0) return true;
  char buffer[16384];
  const ssize_t n = ::read(master_, buffer, sizeof buffer);
  if (n <= 0) {
    // EIO: the client and all it started have let go of the terminal.
    ::close(master_);
    master_ = -1;
    return false;
  }
  output_.append(buffer, static_cast<std::size_t>(n));
  // The feed runs for every chunk, but its error is stored just while none has been kept, so the
  // first one stays.
  if (std::string error = screen_.feed({buffer, static_cast<std::size_t>(n)});
      replayError_.empty()) {
    replayError_ = error;
  }
  return true;
}

void Caller::readErrors() {
  for (;;) {
    // Polling with a zero timeout stops the read from blocking while the client is alive and
    // silent. At end-of-file the read returns 0 and ends the loop.
    pollfd p{errors_, POLLIN, 0};
    if (errors_ < 0 || ::poll(&p, 1, 0) <= 0) return;
    char buffer[4096];
    const ssize_t n = ::read(errors_, buffer, sizeof buffer);
    if (n <= 0) return;
    errorText_.append(buffer, static_cast<std::size_t>(n));
  }
}

std::string Caller::errors() {
  readErrors();
  return errorText_;
}

std::string Caller::differenceFrom(const console::TextScreen& screen) const {
  if (!replayError_.empty()) return "replay: " + replayError_;
  return screen_.differenceFrom(screen);
}

bool Caller::shows(const console::TextScreen& screen) const {
  return differenceFrom(screen).empty();
}

bool Caller::waitForScreen(const console::TextScreen& screen, milliseconds timeout) {
  const auto until = Clock::now() + timeout;
  // No output size equals npos, so the first pass compares even when nothing has arrived yet.
  std::size_t checked = std::string::npos;
  for (;;) {
    // Replaying is the costly part: only when something new came.
    if (checked != output_.size()) {
      if (shows(screen)) return true;
      checked = output_.size();
    }
    const int left = millisecondsLeft(until);
    // The last pump may have brought bytes not yet compared, hence one more comparison before
    // giving up.
    if (left == 0 || !pump(std::min(left, 200))) return shows(screen);
  }
}

std::optional<int> Caller::waitExit(milliseconds timeout) {
  const auto until = Clock::now() + timeout;
  // The terminal is read between checks because a client blocked on a full terminal would never
  // exit.
  while (!status_ && pid_ > 0) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      status_ = status;
      break;
    }
    const int left = millisecondsLeft(until);
    if (left == 0) break;
    if (!pump(std::min(left, 20))) {
      // The terminal has closed: the client is on its way out.
      ::usleep(1000);
    }
  }
  if (status_) {
    // Bounded at ten pumps of up to 10 ms each, about 100 ms when quiet, because a surviving child
    // can hold the terminal open and pump would go on returning true.
    for (int i = 0; i < 10 && pump(10);) ++i;  // the last bytes it printed
    readErrors();
  }
  return status_;
}

void Caller::signal(int sig) const {
  if (pid_ > 0) ::kill(pid_, sig);
}

void pumpAll(const std::vector<Caller*>& callers, int timeoutMs) {
  // Entries keep the callers' order, so fds[i] belongs to callers[i]. A closed caller contributes
  // -1, which poll ignores and leaves with no events.
  std::vector<pollfd> fds;
  for (const Caller* c : callers) fds.push_back({c->terminal(), POLLIN, 0});
  if (::poll(fds.data(), fds.size(), timeoutMs) <= 0) return;
  for (std::size_t i = 0; i < callers.size(); ++i) {
    // POLLHUP counts too, so that pump reads the end and closes the terminal; otherwise each later
    // poll would return at once.
    if ((fds[i].revents & (POLLIN | POLLHUP)) != 0) callers[i]->pump(0);
  }
}

}  // namespace nightjar::door
