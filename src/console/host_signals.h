#pragma once

#include <string_view>

// Signals, kept to what a handler may safely do: note the signal on a self-pipe, or, for a crash,
// hand the terminal back with async-signal-safe calls before dying of the same signal.
namespace nightjar::console::signals {

struct Pending {
  int terminate = 0;  // SIGTERM, SIGHUP, SIGINT or SIGQUIT: the first one that arrived
  bool suspend = false;  // SIGTSTP, SIGTTIN or SIGTTOU
  bool resumed = false;  // SIGCONT
  bool resized = false;  // SIGWINCH
};

// Installs every handler; outFd is where the crash path writes its restore bytes.
void install(int outFd);
// Puts the default dispositions back.
void uninstall();

// Readable whenever a signal has been noted and not yet taken.
int wakeFd();
// Everything noted since the last call.
Pending take();

// The bytes a crash writes to hand the display back, prepared in advance (at most 256).
void setCrashRestoreBytes(std::string_view bytes);
// The terminal settings a crash restores (a termios*), or none.
void rememberTerminalSettings(int fd, const void* settings);
void forgetTerminalSettings();

// Stops the process as SIGTSTP would, after the caller has handed the terminal back; returns once
// the process has been continued.
void stopSelf();

}  // namespace nightjar::console::signals
