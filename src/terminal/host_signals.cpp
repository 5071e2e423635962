#include "terminal/host_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace nightjar::terminal::signals {

namespace {

int gPipe[2] = {-1, -1};
int gOutFd = -1;
int gErrFd = -1;

std::atomic<int> gTerminate{0};
std::atomic<bool> gSuspend{false};
std::atomic<bool> gResumed{false};
std::atomic<bool> gResized{false};
std::atomic<bool> gAny{false};
std::atomic<unsigned> gContinues{0};

// What the crash path needs, prepared while nothing is going wrong. The size is stored last and
// cleared first, so a crash in the middle of an update writes nothing rather than half a change.
std::array<char, 256> gRestoreBytes{};
std::atomic<std::size_t> gRestoreSize{0};
termios gSettings{};
std::atomic<int> gSettingsFd{-1};

constexpr std::array<int, 4> kTerminating = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
constexpr std::array<int, 3> kStopping = {SIGTSTP, SIGTTIN, SIGTTOU};
// SIGSYS: the confined reader made a system call it may not make (terminal/confinement.h).
constexpr std::array<int, 6> kCrashing = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS};
constexpr std::array<int, 3> kOthers = {SIGCONT, SIGWINCH, SIGPIPE};

// Each disposition install changed, as it found it, for uninstall to put back.
struct Found {
  int sig = 0;
  struct sigaction action {};
};
std::array<Found, kTerminating.size() + kStopping.size() + kCrashing.size() + kOthers.size()>
    gFound{};
std::size_t gFoundCount = 0;
bool gInstalled = false;
// SIGWINCH is blocked from the moment one is handled until releaseResizes: a storm of them then
// costs a pending bit in the kernel, not a handler's run each, which could starve the main loop.
std::atomic<bool> gResizesHeld{false};

void wake() {
  const int saved = errno;
  gAny = true;
  const char byte = 1;
  (void)!::write(gPipe[1], &byte, 1);  // non-blocking: a full pipe already wakes the loop
  errno = saved;
}

void onTerminate(int sig) {
  int expected = 0;
  gTerminate.compare_exchange_strong(expected, sig);
  wake();
}
void onStop(int) {
  gSuspend = true;
  wake();
}
void onContinue(int) {
  ++gContinues;
  gResumed = true;
  wake();
}
void onResize(int, siginfo_t*, void* context) {
  gResized = true;
  gResizesHeld = true;
  // The mask this handler returns to: the same, with SIGWINCH blocked.
  sigaddset(&static_cast<ucontext_t*>(context)->uc_sigmask, SIGWINCH);
  wake();
}

// SIGSYS's si_code from a seccomp filter: SYS_SECCOMP, which only the kernel's headers name (and
// those clash with <signal.h>).
constexpr int kTrappedBySeccomp = 1;

// "nightjar: stopped: system call 257 is not allowed", for a call the confinement trapped.
void reportTrappedCall(const siginfo_t* info) {
  if (gErrFd < 0 || info == nullptr || info->si_signo != SIGSYS ||
      info->si_code != kTrappedBySeccomp) {
    return;
  }
  constexpr std::string_view kBefore = "nightjar: stopped: system call ";
  constexpr std::string_view kAfter = " is not allowed\n";
  std::array<char, kBefore.size() + 10 + kAfter.size()> text{};
  char* end = std::copy(kBefore.begin(), kBefore.end(), text.data());
  auto number = static_cast<unsigned>(info->si_syscall);
  char* const digits = end;
  do {
    *end++ = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number != 0);
  std::reverse(digits, end);
  end = std::copy(kAfter.begin(), kAfter.end(), end);
  (void)!::write(gErrFd, text.data(), static_cast<std::size_t>(end - text.data()));
}

// Only async-signal-safe calls: write, tcsetattr, signal, raise.
void onCrash(int sig, siginfo_t* info, void*) {
  const std::size_t size = gRestoreSize.load();
  if (gOutFd >= 0 && size > 0) (void)!::write(gOutFd, gRestoreBytes.data(), size);
  const int fd = gSettingsFd.load();
  if (fd >= 0) (void)::tcsetattr(fd, TCSANOW, &gSettings);
  // Below the screen, now that the terminal is in its own mode again.
  reportTrappedCall(info);
  // SA_RESETHAND has put the default action back. A fault returns to the faulting instruction
  // and dies there; a raised or sent signal (and a trapped call's SIGSYS) is delivered again
  // once this handler returns.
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

// Sets a disposition and keeps the one it replaces.
void change(int sig, const struct sigaction& sa) {
  Found& found = gFound[gFoundCount++];
  found.sig = sig;
  ::sigaction(sig, &sa, &found.action);
}

void changeHandler(int sig, void (*handler)(int)) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  change(sig, sa);
}

void stopWith(int sig) {
  setHandler(sig, SIG_DFL, 0);
  ::raise(sig);
  // Running again: SIGCONT has been delivered and noted by now.
  setHandler(sig, onStop, 0);
}

}  // namespace

bool install(int outFd, int errFd) {
  // The self-pipe is ours alone, so non-blocking is safe here (unlike on the terminal). One
  // call sets it up: start-up is a run of system calls, each of them time before the first
  // screen. Without it a signal that comes just before a wait would go unseen until a key.
  if (gPipe[0] < 0 && ::pipe2(gPipe, O_NONBLOCK | O_CLOEXEC) != 0) return false;
  gOutFd = outFd;
  gErrFd = errFd;
  if (gInstalled) return true;
  gInstalled = true;
  gFoundCount = 0;
  for (int sig : kTerminating) changeHandler(sig, onTerminate);
  for (int sig : kStopping) changeHandler(sig, onStop);
  for (int sig : kCrashing) {
    struct sigaction sa {};
    sa.sa_sigaction = onCrash;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_SIGINFO | SA_RESETHAND;
    change(sig, sa);
  }
  changeHandler(SIGCONT, onContinue);
  {
    struct sigaction sa {};
    sa.sa_sigaction = onResize;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_SIGINFO;
    change(SIGWINCH, sa);
  }
  // A reader whose output went away learns it from the failed write (EPIPE) and says so,
  // instead of dying silently of SIGPIPE.
  changeHandler(SIGPIPE, SIG_IGN);
  return true;
}

void uninstall() {
  if (!gInstalled) return;
  releaseResizes();
  for (std::size_t i = 0; i < gFoundCount; ++i) {
    ::sigaction(gFound[i].sig, &gFound[i].action, nullptr);
  }
  gInstalled = false;
}

void releaseResizes() {
  if (!gResizesHeld.exchange(false)) return;
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGWINCH);
  // One that came meanwhile is handled here, as the call returns, and holds them again.
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

bool resizesHeld() {
  return gResizesHeld.load();
}

int wakeFd() {
  return gPipe[0];
}

int wakeWriteFd() {
  return gPipe[1];
}

bool anyPending() {
  return gAny.load();
}

Pending take() {
  gAny = false;
  char drain[64];
  while (gPipe[0] >= 0 && ::read(gPipe[0], drain, sizeof drain) > 0) {
  }
  Pending p;
  p.terminate = gTerminate.load();
  p.suspend = gSuspend.exchange(false);
  p.resumed = gResumed.exchange(false);
  p.resized = gResized.exchange(false);
  if (p.terminate != 0) gAny = true;  // stays noted until the process ends
  return p;
}

int terminationPending() {
  return gTerminate.load();
}

void setCrashRestoreBytes(std::string_view bytes) {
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

void forgetTerminalSettings() {
  gSettingsFd = -1;
}

void stopSelf() {
  stopWith(SIGTSTP);
}

void waitUntilForeground(int fd) {
  for (;;) {
    const pid_t foreground = ::tcgetpgrp(fd);
    if (foreground < 0 || foreground == ::getpgrp()) return;
    const unsigned before = gContinues.load();
    stopWith(SIGTTOU);
    if (gContinues.load() == before) return;  // the stop was discarded: orphaned
  }
}

}  // namespace nightjar::terminal::signals
