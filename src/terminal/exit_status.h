#pragma once

#include <csignal>

// Every status the reader exits with, and why. The manual page lists them in this order.
namespace nightjar::terminal::exit_status {

// The reader ended normally: after the closing screen, or at the end of redirected input; or an
// option printed what it was asked for.
inline constexpr int kDone = 0;

// The display could not be written, or the terminal or standard input could not be read, for a
// reason other than a hang-up; or the reader could not set itself up (no descriptor left for its
// wake-up pipe, or the kernel refused to confine it). A message naming what failed, with the
// system's reason, goes to standard error.
inline constexpr int kFailed = 1;

// An unknown option, or an option without its argument: the usual status for a usage error.
inline constexpr int kUsage = 2;

// The PC's fatal "Illegal function call", a drawing outside the screen or in a colour the PC
// does not have. 5 is that error's number in the PC's BASIC, where the message comes from.
inline constexpr int kIllegalFunctionCall = 5;

// Ended by signal n, as a shell reports a process killed by it. A crash, or a system call the
// confined reader may not make (SIGSYS), ends the process by the signal itself, with the same
// status.
constexpr int bySignal(int signal) {
  return 128 + signal;
}

// The terminal went away. SIGHUP usually comes along, and its status is the same whichever the
// reader notices first.
inline constexpr int kHangUp = bySignal(SIGHUP);

}  // namespace nightjar::terminal::exit_status
