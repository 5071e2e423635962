#pragma once

#include <string_view>

// Signals, kept to what a handler may safely do: note the signal and write a byte to a self-pipe
// (the main loop does the real work), or, for a crash, hand the terminal back with
// async-signal-safe calls and bytes prepared in advance, before dying of the same signal.
namespace nightjar::terminal::signals {

struct Pending {
  int terminate = 0;     // SIGTERM, SIGHUP, SIGINT or SIGQUIT: the first one that arrived
  bool suspend = false;  // SIGTSTP, SIGTTIN or SIGTTOU
  bool resumed = false;  // SIGCONT
  bool resized = false;  // SIGWINCH
};

// Installs every handler, keeping the dispositions it finds; outFd is where the crash path writes
// its restore bytes, errFd where it says what stopped it. No handler uses SA_RESTART: a blocked
// write or poll returns EINTR so the loop can look at what came. A signal that was ignored when
// the reader started (SIGHUP under nohup) is caught all the same while it runs: the reader owns
// the terminal, and any way it ends hands it back. Returns false, with errno set and nothing
// changed, if the wake-up pipe cannot be made (no descriptor left).
[[nodiscard]] bool install(int outFd, int errFd);
// Puts back exactly the dispositions install found, SIGPIPE's too.
void uninstall();

// Readable whenever a signal has been noted and not yet taken.
int wakeFd();
// The wake-up pipe's other end, which the handlers write to.
int wakeWriteFd();
// Whether anything has been noted since the last take(); cheap enough for every key poll.
bool anyPending();
// Everything noted since the last call.
Pending take();
// The terminating signal that has arrived, or 0; does not take it.
int terminationPending();

// Window-size changes are held back once one has been noted: SIGWINCH stays blocked, so a storm
// of them costs the reader nothing (the kernel keeps one pending), until releaseResizes lets
// the one that came meanwhile through. uninstall releases them too.
void releaseResizes();
bool resizesHeld();

// The bytes a crash writes to hand the display back, prepared in advance (at most 256).
void setCrashRestoreBytes(std::string_view bytes);
// The terminal settings a crash restores (a termios*), or none.
void rememberTerminalSettings(int fd, const void* settings);
void forgetTerminalSettings();

// Stops the process as SIGTSTP would, after the caller has handed the terminal back; returns once
// the process has been continued (at once in an orphaned process group, where the kernel
// discards job-control stops).
void stopSelf();

// While fd's foreground process group is not ours (started with `&`, or continued with `bg`),
// stops with SIGTTOU as the kernel would on a terminal write, until a shell brings the reader to
// the foreground. Gives up in an orphaned process group, where nobody could.
void waitUntilForeground(int fd);

}  // namespace nightjar::terminal::signals
