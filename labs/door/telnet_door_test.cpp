// The telnet door end to end, through both daemons a host may run it with: inetutils' telnetd
// started as the shipped service starts it, and BusyBox's telnetd, each running the reader as
// the door's account on 127.0.0.1, with a real telnet client in tmux as the caller. The reader
// sees only what the daemon passes on once telnet's own bytes are taken out, so what is tested
// is that this comes out as the caller's keys: a CR NUL as one Enter, a doubled 0xFF as one byte.

#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "door/door_limits.h"
#include "door/door_processes.h"
#include "door/door_server.h"
#include "door/telnet_door.h"
#include "e2e/expected_screen.h"
#include "issue/issue.h"
#include "support/read_through.h"
#include "support/test_deadlines.h"

namespace nightjar::door {
namespace {

// Waiting for the caller's next key with nothing in hand: blocked in poll() for good, or for a
// door's idle limit (a login program's reading), not for the short wait a half-typed sequence
// gets; nothing unread on its terminal; and no wake-up while this looked.
bool waitsForTheNextKey(pid_t reader) {
  const auto inPoll = [&] {
    const auto call = e2e::blockedCall(reader);
    if (!call) return false;
#if defined(SYS_poll)
    if (call->number == SYS_poll) {
      const int timeout = static_cast<int>(call->args[2]);
      return timeout < 0 || timeout > 1000;
    }
#endif
    return false;
  };
  char tty[64] = {};
  const std::string link = "/proc/" + std::to_string(reader) + "/fd/0";
  if (::readlink(link.c_str(), tty, sizeof tty - 1) <= 0) return false;
  const long switches = e2e::contextSwitches(reader);
  if (!inPoll() || e2e::inputWaiting(tty)) return false;
  return inPoll() && e2e::contextSwitches(reader) == switches;
}

struct DaemonCase {
  const char* name;
  TelnetDaemonKind kind;
};

class TelnetDoor : public ::testing::TestWithParam<DaemonCase> {
 protected:
  static void SetUpTestSuite() { account_ = std::make_unique<DoorAccount>(); }
  static void TearDownTestSuite() { account_.reset(); }

  void SetUp() override {
    if (!account_->error().empty()) GTEST_SKIP() << account_->error();
    if (const std::string missing = missingTelnetTools(GetParam().kind); !missing.empty())
      GTEST_SKIP() << missing;
    // No reader left by the test before.
    ASSERT_TRUE(
        testing::waitUntil([] { return readersRunning(account_->reader()).empty(); }, kExitLimit));
    daemon_ = std::make_unique<TelnetDaemon>(GetParam().kind, *account_);
    ASSERT_EQ(daemon_->error(), "");
  }
  void TearDown() override { daemon_.reset(); }

  // A caller on the first screen, and its reader, waiting for a key.
  std::unique_ptr<TelnetCaller> call(pid_t& reader) {
    auto caller = std::make_unique<TelnetCaller>(daemon_->port());
    reader = -1;
    EXPECT_TRUE(caller->started()) << "tmux did not start";
    const console::TextScreen first = e2e::screenAfter("");
    if (!caller->waitForScreen(first, kScreenLimit)) {
      ADD_FAILURE() << caller->differenceFrom(first) << daemon_->log();
      return caller;
    }
    testing::waitUntil(
        [&] {
          const auto readers = readersRunning(account_->reader());
          reader = readers.size() == 1 ? readers.front() : -1;
          return reader > 0 && waitsForTheNextKey(reader);
        },
        kScreenLimit);
    EXPECT_GT(reader, 0) << "no one reader waiting for a key";
    return caller;
  }

  // Types `keys` and waits until the reader has read more and waits again, with nothing left
  // in hand anywhere on the way; how many bytes it read.
  static long long typeAndSettle(TelnetCaller& caller, pid_t reader, const std::string& keys) {
    const long long before = testing::bytesRead(reader);
    caller.type(keys);
    EXPECT_TRUE(testing::waitUntil(
        [&] { return testing::bytesRead(reader) > before && waitsForTheNextKey(reader); },
        kScreenLimit))
        << "the reader never took " << ::testing::PrintToString(keys);
    return testing::bytesRead(reader) - before;
  }

  static inline std::unique_ptr<DoorAccount> account_;
  std::unique_ptr<TelnetDaemon> daemon_;
};

// Every screen of the tour, as the reader's own flow draws it, reaches the caller; Q ends the
// call: the reader goes, the daemon closes the connection and telnet ends, leaving the closing
// screen in the caller's window.
TEST_P(TelnetDoor, ACallerReadsTheWholeIssueAndQEndsTheCall) {
  pid_t reader = -1;
  auto caller = call(reader);
  ASSERT_GT(reader, 0);
  // The shipped service hands the reader login's arguments, which it takes as a login program's
  // call (so a silent caller is let go); BusyBox's daemon hands it none.
  std::string arguments = procFile(reader, "cmdline");
  arguments = arguments.substr(std::min(arguments.size(), arguments.find('\0') + 1));
  if (GetParam().kind == TelnetDaemonKind::Inetutils) {
    EXPECT_EQ(arguments.rfind(std::string("-h\0", 3), 0), 0U) << arguments;
    EXPECT_EQ(arguments.substr(arguments.size() - 4), std::string("\0-p\0", 4)) << arguments;
  } else {
    EXPECT_EQ(arguments, "");
  }
  const std::vector<testing::Step> steps = testing::tour();
  std::string keys;
  for (std::size_t i = 1; i + 1 < steps.size(); ++i) {  // the first screen is already there
    keys += steps[i].key;
    caller->type(steps[i].key);
    ASSERT_TRUE(caller->waitForScreen(steps[i].screen, kScreenLimit))
        << "after " << ::testing::PrintToString(keys) << ":\n"
        << caller->differenceFrom(steps[i].screen) << daemon_->log();
  }
  // The last key, Q, ends the call; the closing screen may be followed at once by telnet's
  // word that the connection has closed, on the row below it, where the reader left the cursor.
  ASSERT_EQ(steps.back().key, "q");
  caller->type("q");
  EXPECT_TRUE(testing::waitUntil([&] { return gone(reader); }, kExitLimit))
      << "the reader is left after Q";
  const auto status = caller->waitExit(kExitLimit);
  ASSERT_TRUE(status.has_value()) << "telnet is still connected after Q:\n"
                                  << caller->capture().all();
  const console::TextScreen& closing = steps.back().screen;
  int last = 0;  // the closing screen's last row that is not blank
  for (int row = 1; row <= console::kRows; ++row) {
    for (int column = 1; column <= console::kColumns; ++column)
      if (console::kCp437Utf8[closing.at(row, column).ch].view() != " ") last = row;
  }
  e2e::ShownScreen shown = caller->capture();
  const std::string all = shown.all();
  ASSERT_GT(shown.rows.size(), static_cast<std::size_t>(last)) << all;
  EXPECT_EQ(shown.text(last + 1), "Connection closed by foreign host.") << all;
  shown.rows.resize(static_cast<std::size_t>(last));
  EXPECT_EQ(e2e::differenceFrom(shown, closing), "") << all;
}

// A caller's Enter comes from inetutils' client as CR NUL (telnet's end of line outside binary
// mode). The reader must get one Enter of it: at the opening screen, where any key goes on, a
// NUL as a key would skip the poem; at the continue bar it would be read as a second answer.
TEST_P(TelnetDoor, EnterAsCrNulIsOneEnter) {
  pid_t reader = -1;
  auto caller = call(reader);
  ASSERT_GT(reader, 0);
  std::string keys;
  std::string article = "1";
  for (const reader::Article& a : issue::theIssue().articles) {
    if (a.pages.size() >= 3) article = std::string(a.key);
  }
  // The opening screens, the menu, an article of three pages at least, then its pages.
  for (const std::string& key :
       {std::string("\r"), std::string("\r"), article, std::string("\r"), std::string("\r")}) {
    keys += key;
    SCOPED_TRACE(::testing::PrintToString(keys));
    typeAndSettle(*caller, reader, key);
    EXPECT_TRUE(caller->waitForScreen(e2e::screenAfter(keys), kScreenLimit))
        << caller->differenceFrom(e2e::screenAfter(keys));
  }
}

// 0xFF is telnet's command byte, so the client sends a typed 0xFF as two (IAC IAC) and the
// daemon makes one of them again. The reader reads that one byte and ignores it (it is no key
// of the PC's): the screen stays, even where any key goes on, and the next key works.
TEST_P(TelnetDoor, AByteFFReachesTheReaderAsOneByteAndIsIgnored) {
  pid_t reader = -1;
  auto caller = call(reader);
  ASSERT_GT(reader, 0);
  const console::TextScreen first = e2e::screenAfter("");
  EXPECT_EQ(typeAndSettle(*caller, reader, "\xff"), 1);
  EXPECT_TRUE(caller->waitForScreen(first, kScreenLimit)) << caller->differenceFrom(first);
  typeAndSettle(*caller, reader, " ");
  EXPECT_TRUE(caller->waitForScreen(e2e::screenAfter(" "), kScreenLimit))
      << caller->differenceFrom(e2e::screenAfter(" "));
  // And on the menu, between two keys that open an article.
  typeAndSettle(*caller, reader, " ");
  EXPECT_EQ(typeAndSettle(*caller, reader, "\xff"), 1);
  EXPECT_TRUE(caller->waitForScreen(e2e::screenAfter("  "), kScreenLimit))
      << caller->differenceFrom(e2e::screenAfter("  "));
  typeAndSettle(*caller, reader, "1");
  EXPECT_TRUE(caller->waitForScreen(e2e::screenAfter("  1"), kScreenLimit))
      << caller->differenceFrom(e2e::screenAfter("  1"));
}

INSTANTIATE_TEST_SUITE_P(
    Daemons, TelnetDoor,
    ::testing::Values(DaemonCase{"InetutilsTelnetd", TelnetDaemonKind::Inetutils},
                      DaemonCase{"BusyboxTelnetd", TelnetDaemonKind::Busybox}),
    [](const ::testing::TestParamInfo<DaemonCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nightjar::door
