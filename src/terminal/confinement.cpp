#include "terminal/confinement.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace nightjar::terminal {

namespace {

// Conditions on a call's arguments, by position (libseccomp's SCMP_A* macros are C compound
// literals, which C++ does not have). An int is compared as its 32 bits, as SCMP_A0_32 would.
scmp_arg_cmp is(unsigned arg, scmp_datum_t value) {
  return {arg, SCMP_CMP_EQ, value, 0};
}
scmp_arg_cmp isInt(unsigned arg, int value) {
  return is(arg, static_cast<std::uint32_t>(value));
}
scmp_arg_cmp hasNone(unsigned arg, scmp_datum_t bits) {
  return {arg, SCMP_CMP_MASKED_EQ, bits, 0};
}
scmp_arg_cmp hasAll(unsigned arg, scmp_datum_t bits) {
  return {arg, SCMP_CMP_MASKED_EQ, bits, bits};
}

// libseccomp's filter under construction; the first failure is kept and reported at load.
class Filter {
 public:
  Filter() : ctx_(::seccomp_init(SCMP_ACT_TRAP)) {
    if (ctx_ == nullptr) fail("seccomp_init", -ENOMEM);
  }
  ~Filter() { ::seccomp_release(ctx_); }
  Filter(const Filter&) = delete;
  Filter& operator=(const Filter&) = delete;

  void allow(int call, std::initializer_list<scmp_arg_cmp> args = {}) { add(call, args); }

  // Allowed on any of these descriptors, and with these further conditions.
  void allowOn(int call, std::initializer_list<int> fds,
               std::initializer_list<scmp_arg_cmp> more = {}) {
    std::vector<int> seen;
    for (const int fd : fds) {
      if (fd < 0 || std::find(seen.begin(), seen.end(), fd) != seen.end()) continue;
      seen.push_back(fd);
      std::vector<scmp_arg_cmp> args = {isInt(0, fd)};
      args.insert(args.end(), more);
      add(call, args);
    }
  }

  void load() {
    if (ctx_ != nullptr && failed_.empty()) {
      // A call from another architecture's table (int 0x80 on x86-64) is trapped the same way.
      if (const int rc = ::seccomp_attr_set(ctx_, SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_TRAP);
          rc != 0) {
        fail("seccomp_attr_set", rc);
      }
      // no_new_privs is set by confine() itself, before the filter.
      if (const int rc = ::seccomp_attr_set(ctx_, SCMP_FLTATR_CTL_NNP, 0); rc != 0) {
        fail("seccomp_attr_set", rc);
      }
    }
    if (failed_.empty()) {
      if (const int rc = ::seccomp_load(ctx_); rc != 0) fail("seccomp_load", rc);
    }
    if (!failed_.empty()) throw ConfinementError("cannot confine the reader: " + failed_);
  }

 private:
  void fail(const char* what, int rc) {
    if (failed_.empty()) failed_ = std::string(what) + ": " + std::strerror(-rc);
  }

  void add(int call, const std::vector<scmp_arg_cmp>& args) {
    // A call this architecture does not have (poll on arm64) needs no rule.
    if (ctx_ == nullptr || !failed_.empty() || call < 0) return;
    const int rc = ::seccomp_rule_add_array(ctx_, SCMP_ACT_ALLOW, call,
                                            static_cast<unsigned>(args.size()), args.data());
    if (rc != 0) fail("seccomp_rule_add", rc);
  }

  scmp_filter_ctx ctx_;
  std::string failed_;
};

// What the reader itself does once it reads, in every build. Found with strace over every
// end-to-end test (on a pty and in tmux, the whole tour among them) and the SSH door test, each
// reader process from its seccomp() on, and for the stop tests, which strace upsets, with the
// filter logging instead of trapping (SCMP_ACT_LOG); then checked that way over the end-to-end
// tests of both builds. ppoll, restart_syscall and clock_gettime were not seen on this machine:
// each says when it comes.
void allowTheReader(Filter& f, const ConfinedDescriptors& fds) {
  // Keys, and the wake-up bytes the signal handlers leave.
  f.allowOn(SCMP_SYS(read), {fds.in, fds.wakeRead});
  // Frames, error messages and crash reports, and the handlers' wake-up byte.
  f.allowOn(SCMP_SYS(write), {fds.out, fds.err, fds.wakeWrite});
  // Every wait; glibc's poll() is ppoll where the architecture has no poll (arm64).
  f.allow(SCMP_SYS(poll));
  f.allow(SCMP_SYS(ppoll));
  // The terminal, in or out: its settings (tcgetattr; tcsetattr, always TCSANOW), its size, the
  // foreground process group a reader brought back from a stop waits for, and how many bytes of
  // input wait (FIONREAD), which tells a flood from keys typed ahead.
  for (const unsigned long request : {TCGETS, TCSETS, TIOCGWINSZ, TIOCGPGRP, FIONREAD}) {
    f.allowOn(SCMP_SYS(ioctl), {fds.in, fds.out}, {is(1, request)});
  }
  // Signals: handlers set around a stop and reset by a crash, masks (raise and abort block
  // signals around the kill), returning from a handler, and a signal to itself only (raise is
  // tgkill with getpid and gettid); getpgrp to know whether it is in the foreground. A timed wait
  // that a debugger's stop broke off is resumed by the kernel as restart_syscall (the reader's
  // own handlers turn every other interruption into EINTR).
  f.allow(SCMP_SYS(rt_sigaction));
  f.allow(SCMP_SYS(rt_sigprocmask));
  f.allow(SCMP_SYS(rt_sigreturn));
  f.allow(SCMP_SYS(restart_syscall));
  f.allow(SCMP_SYS(getpid));
  f.allow(SCMP_SYS(gettid));
  f.allow(SCMP_SYS(getpgrp));
  f.allow(SCMP_SYS(tgkill), {isInt(0, ::getpid())});
  // The clock: the vDSO reads it without a system call, except on a clock source it cannot read
  // (some virtual machines), where glibc falls back to the call.
  f.allow(SCMP_SYS(clock_gettime));
  // Memory for the allocator (and so for exceptions): the heap grows and shrinks with brk, large
  // blocks are mapped and unmapped: anonymous memory only, never executable. A file, even one on
  // a descriptor the reader was started with, can never be mapped, so never rewritten through
  // its pages.
  f.allow(SCMP_SYS(brk));
  f.allow(SCMP_SYS(mmap), {hasNone(2, PROT_EXEC), hasAll(3, MAP_ANONYMOUS)});
  f.allow(SCMP_SYS(munmap));
  // The first exception thrown: the unwinder's pthread_once wakes any waiters, of which a
  // single thread has none.
  f.allow(SCMP_SYS(futex), {isInt(1, FUTEX_WAKE_PRIVATE)});
  // The end.
  f.allow(SCMP_SYS(exit_group));
}

#if defined(NIGHTJAR_SANITIZER_RUNTIME)
// What AddressSanitizer's runtime adds, in the asan build only: found with the filter logging
// (strace cannot watch it, as LeakSanitizer refuses to run under ptrace) over the asan suite,
// and over a confined program that leaks, reads freed memory and overflows an int.
void allowTheSanitizerRuntime(Filter& f) {
  // LeakSanitizer at exit: a tracer thread that shares the memory (a fork stays trapped) stops
  // the threads with ptrace, reads /proc/self/maps and /proc/PID/task, and exits.
  f.allow(SCMP_SYS(clone), {scmp_arg_cmp{0, SCMP_CMP_MASKED_EQ, CLONE_VM, CLONE_VM}});
  for (const int option : {PR_GET_DUMPABLE, PR_SET_DUMPABLE, PR_SET_PTRACER, PR_SET_PDEATHSIG}) {
    f.allow(SCMP_SYS(prctl), {isInt(0, option)});
  }
  for (const int call : {SCMP_SYS(ptrace), SCMP_SYS(wait4), SCMP_SYS(getppid),
                         SCMP_SYS(sched_yield), SCMP_SYS(sigaltstack), SCMP_SYS(getdents),
                         SCMP_SYS(lseek), SCMP_SYS(close), SCMP_SYS(futex), SCMP_SYS(newfstatat),
                         SCMP_SYS(fcntl), SCMP_SYS(readlink), SCMP_SYS(exit)}) {
    f.allow(call);
  }
  // Files opened to read only (/proc, and the binary for a report's symbols), on any
  // descriptor; written to on any too, for the pipe UndefinedBehaviorSanitizer checks that a
  // vtable is readable with (pipe2, write, close).
  constexpr scmp_datum_t kWriting = O_ACCMODE | O_CREAT | O_TRUNC;
  f.allow(SCMP_SYS(open), {hasNone(1, kWriting)});
  f.allow(SCMP_SYS(openat), {hasNone(2, kWriting)});
  f.allow(SCMP_SYS(read));
  f.allow(SCMP_SYS(write));
  f.allow(SCMP_SYS(pipe2));
  // The tracer's guard page, never executable, and the allocator's advice on new mappings;
  // whether standard error is a terminal, for colour.
  f.allow(SCMP_SYS(mprotect), {hasNone(2, PROT_EXEC)});
  f.allow(SCMP_SYS(madvise));
  f.allow(SCMP_SYS(ioctl), {is(1, TCGETS)});
}
#endif

}  // namespace

void confine(const ConfinedDescriptors& fds) {
  Filter filter;
  allowTheReader(filter, fds);
#if defined(NIGHTJAR_SANITIZER_RUNTIME)
  allowTheSanitizerRuntime(filter);
#endif
  // The filter can then never be lifted, nor any privilege gained through exec.
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
    throw ConfinementError(std::string("cannot confine the reader: no_new_privs: ") +
                           std::strerror(errno));
  }
  filter.load();
}

}  // namespace nightjar::terminal
