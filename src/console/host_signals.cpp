/*
 * Turns asynchronous signals into flags that ordinary code collects at its own pace. Handlers set
 * an atomic flag and then write one byte to a self-pipe, so a loop sleeping on wakeFd() wakes and
 * calls take() for what was noted. Crashes bypass the pipe: their handler hands the terminal back
 * at once, from bytes and settings stored earlier, then lets the same signal kill the process.
 */
#include "console/host_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace nightjar::console::signals {

namespace {

int gPipe[2] = {-1, -1};
int gOutFd = -1;

std::atomic<int> gTerminate{0};
std::atomic<bool> gSuspend{false};
std::atomic<bool> gResumed{false};
std::atomic<bool> gResized{false};

// What the crash path needs, prepared while nothing is going wrong.
std::array<char, 256> gRestoreBytes{};
std::atomic<std::size_t> gRestoreSize{0};
termios gSettings{};
std::atomic<int> gSettingsFd{-1};

constexpr std::array<int, 4> kTerminating = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
constexpr std::array<int, 3> kStopping = {SIGTSTP, SIGTTIN, SIGTTOU};
constexpr std::array<int, 5> kCrashing = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Keeps errno, since the interrupted code may be about to read it. The pipe is non-blocking: when
// it is full the byte is dropped, which costs nothing because the pipe is already readable.
void wake() {
  const int saved = errno;
  const char byte = 1;
  (void)!::write(gPipe[1], &byte, 1);
  errno = saved;
}

void onTerminate(int sig) {
  int expected = 0;
  // Succeeds only while the value is 0, so SIGTERM followed by SIGHUP still reports SIGTERM.
  gTerminate.compare_exchange_strong(expected, sig);
  wake();
}
void onStop(int) {
  gSuspend = true;
  wake();
}
void onContinue(int) {
  gResumed = true;
  wake();
}
void onResize(int) {
  gResized = true;
  wake();
}

void onCrash(int sig) {
  if (gOutFd >= 0) {
    (void)!::write(gOutFd, gRestoreBytes.data(), gRestoreSize.load());
  }
  const int fd = gSettingsFd.load();
  if (fd >= 0) (void)::tcsetattr(fd, TCSANOW, &gSettings);
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

void setHandler(int sig, void (*handler)(int), int flags) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = flags;
  ::sigaction(sig, &sa, nullptr);
}

}  // namespace

void install(int outFd) {
  gOutFd = outFd;
  // Created once and kept across uninstall(), so a later install() reuses the same descriptors.
  if (gPipe[0] < 0 && ::pipe(gPipe) == 0) {
    for (int fd : gPipe) {
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
      ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
  }
  for (int sig : kTerminating) setHandler(sig, onTerminate, SA_RESTART);
  for (int sig : kStopping) setHandler(sig, onStop, SA_RESTART);
  for (int sig : kCrashing) setHandler(sig, onCrash, SA_RESETHAND);
  setHandler(SIGCONT, onContinue, SA_RESTART);
  setHandler(SIGWINCH, onResize, SA_RESTART);
  // A reader whose terminal went away learns it from the failed write, not from a silent death.
  setHandler(SIGPIPE, SIG_IGN, 0);
}

void uninstall() {
  for (int sig : kTerminating) setHandler(sig, SIG_DFL, 0);
  for (int sig : kStopping) setHandler(sig, SIG_DFL, 0);
  for (int sig : kCrashing) setHandler(sig, SIG_DFL, 0);
  setHandler(SIGCONT, SIG_DFL, 0);
  setHandler(SIGWINCH, SIG_DFL, 0);
}

int wakeFd() { return gPipe[0]; }

Pending take() {
  char drain[64];
  // Drained before the flags are read: a signal landing in between leaves its byte behind and
  // wakes the next wait. The other order could swallow that byte while its flag stayed unseen.
  while (gPipe[0] >= 0 && ::read(gPipe[0], drain, sizeof drain) > 0) {
  }
  Pending p;
  // Loaded, not cleared, so a termination request shows in every later take() too.
  p.terminate = gTerminate.load();
  p.suspend = gSuspend.exchange(false);
  p.resumed = gResumed.exchange(false);
  p.resized = gResized.exchange(false);
  return p;
}

void setCrashRestoreBytes(std::string_view bytes) {
  // A size of 0 during the copy keeps a crash at that moment from writing half-replaced bytes.
  gRestoreSize = 0;
  const std::size_t n = std::min(bytes.size(), gRestoreBytes.size());
  std::memcpy(gRestoreBytes.data(), bytes.data(), n);
  gRestoreSize = n;
}

void rememberTerminalSettings(int fd, const void* settings) {
  gSettingsFd = -1;
  std::memcpy(&gSettings, settings, sizeof gSettings);
  gSettingsFd = fd;
}

void forgetTerminalSettings() { gSettingsFd = -1; }

void stopSelf() {
  // With onStop in place the raise would only set the suspend flag and the process would run on.
  setHandler(SIGTSTP, SIG_DFL, 0);
  ::raise(SIGTSTP);
  // Running again: SIGCONT has been delivered by now.
  setHandler(SIGTSTP, onStop, SA_RESTART);
}

}  // namespace nightjar::console::signals
