// The reader hands back the signal dispositions it found, in this very process: a reader started
// under nohup (SIGHUP ignored), by a shell that ignores SIGPIPE, or by a program with handlers
// of its own leaves each as it was, and catches them all the same while it runs.

#include "terminal/host_signals.h"

#include <signal.h>

#include <gtest/gtest.h>

#include <string>

namespace nightjar::terminal {
namespace {

void callersHandler(int) {}

// The flags a disposition is compared on (the C library adds SA_RESTORER of its own).
constexpr int kFlags = SA_RESTART | SA_ONSTACK | SA_NODEFER | SA_RESETHAND | SA_SIGINFO;

struct FoundCase {
  const char* name;
  int signal;
  void (*handler)(int);  // SIG_DFL, SIG_IGN or a handler of the caller's
  int flags;
};

class FoundDisposition : public ::testing::TestWithParam<FoundCase> {};

TEST_P(FoundDisposition, IsCaughtWhileTheReaderRunsAndPutBackExactlyAfter) {
  const FoundCase& c = GetParam();
  struct sigaction found {};
  found.sa_handler = c.handler;
  sigemptyset(&found.sa_mask);
  sigaddset(&found.sa_mask, SIGUSR2);
  found.sa_flags = c.flags;
  struct sigaction outside {};
  ASSERT_EQ(::sigaction(c.signal, &found, &outside), 0);

  ASSERT_TRUE(signals::install(-1, -1));
  struct sigaction during {};
  ::sigaction(c.signal, nullptr, &during);
  if (c.signal == SIGPIPE) {
    EXPECT_EQ(during.sa_handler, SIG_IGN) << "a write to a closed pipe must fail, not kill";
  } else {
    EXPECT_NE(during.sa_handler, c.handler);
    EXPECT_NE(during.sa_handler, SIG_IGN);
    EXPECT_NE(during.sa_handler, SIG_DFL);
  }
  signals::uninstall();

  struct sigaction after {};
  ::sigaction(c.signal, nullptr, &after);
  ::sigaction(c.signal, &outside, nullptr);
  EXPECT_EQ(after.sa_handler, c.handler);
  EXPECT_EQ(after.sa_flags & kFlags, c.flags);
  EXPECT_TRUE(sigismember(&after.sa_mask, SIGUSR2));
}

INSTANTIATE_TEST_SUITE_P(
    Found, FoundDisposition,
    ::testing::Values(FoundCase{"HupIgnoredByNohup", SIGHUP, SIG_IGN, 0},
                      FoundCase{"IntIgnoredInABackgroundJob", SIGINT, SIG_IGN, 0},
                      FoundCase{"TermCaughtByTheCaller", SIGTERM, callersHandler, SA_RESTART},
                      FoundCase{"TstpIgnored", SIGTSTP, SIG_IGN, 0},
                      FoundCase{"WinchCaughtByTheCaller", SIGWINCH, callersHandler, SA_RESTART},
                      FoundCase{"SegvOnTheCallersStack", SIGSEGV, callersHandler, SA_ONSTACK},
                      FoundCase{"SysDefault", SIGSYS, SIG_DFL, 0},
                      FoundCase{"PipeIgnored", SIGPIPE, SIG_IGN, 0},
                      FoundCase{"PipeDefault", SIGPIPE, SIG_DFL, 0},
                      FoundCase{"PipeCaughtByTheCaller", SIGPIPE, callersHandler, SA_NODEFER}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nightjar::terminal
