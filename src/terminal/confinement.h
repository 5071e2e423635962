#pragma once

#include <stdexcept>

// Once the reader has set itself up (its terminal taken over, its first frame shown) it confines
// itself with a seccomp filter: from then on it may make only the system calls it makes while it
// reads, on the descriptors it reads and writes. It can no longer open a file, run a program,
// open a socket, signal another process or map executable memory. Any other call is trapped
// with SIGSYS, which the crash handler turns into a report naming the call, the terminal handed
// back, and death by that signal.
namespace nightjar::terminal {

// The descriptors the confined reader still uses.
struct ConfinedDescriptors {
  int in = 0;          // the keyboard: the terminal, a file or a pipe
  int out = 1;         // the display
  int err = 2;         // error messages and crash reports
  int wakeRead = -1;   // the signal handlers' wake-up pipe (signals::wakeFd)
  int wakeWrite = -1;  // and the end they write to (signals::wakeWriteFd)
};

// The kernel refused a step of the confinement; what() says which and why.
class ConfinementError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Sets no_new_privs and loads the filter, for good: there is no way back. A process-wide step
// in a single-threaded program; a thread of a larger program would confine only itself.
void confine(const ConfinedDescriptors& fds);

// Built with AddressSanitizer (a test build, never the installed reader), the filter also lets
// the sanitizer runtime make the calls its leak check and reports need: cloning its tracer,
// ptrace, reading /proc. Opening a file for writing, running a program or opening a socket stay
// trapped there too.
#if defined(__SANITIZE_ADDRESS__)
#define NIGHTJAR_SANITIZER_RUNTIME 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NIGHTJAR_SANITIZER_RUNTIME 1
#endif
#endif
#if defined(NIGHTJAR_SANITIZER_RUNTIME)
inline constexpr bool kSanitizerRuntimeAllowed = true;
#else
inline constexpr bool kSanitizerRuntimeAllowed = false;
#endif

}  // namespace nightjar::terminal
