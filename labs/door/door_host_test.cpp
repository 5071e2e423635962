// What keeps one door host whole whoever calls: the shipped nftables limit on connections per
// address, loaded into a network namespace of the test's own with sshd on the door's own port;
// the algorithms the door's page gives, as ssh-audit judges them; and the reader's idle limit,
// in a reader built with a limit of a few seconds.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <sstream>

#include "door/crowd.h"
#include "door/door_limits.h"
#include "door/door_processes.h"
#include "door/door_server.h"
#include "door/door_suite.h"
#include "door/network_namespace.h"
#include "door/scratch_files.h"
#include "door/ssh_caller.h"
#include "e2e/expected_screen.h"
#include "issue/issue.h"
#include "support/test_deadlines.h"

namespace nightjar::door {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr const char* kNft = "/usr/sbin/nft";
// The shipped example's limit: connections from one address at once.
constexpr std::size_t kPerAddress = 20;

std::vector<std::string> interactive(const std::vector<std::string>& more = {}) {
  std::vector<std::string> options = {"-tt", "-e", "none"};
  options.insert(options.end(), more.begin(), more.end());
  return options;
}

// The pseudo-terminal sshd gave a reader, "/dev/pts/N" ("" once the reader is gone).
std::string terminalOf(pid_t reader) {
  char target[256];
  const std::string link = "/proc/" + std::to_string(reader) + "/fd/0";
  const ssize_t n = ::readlink(link.c_str(), target, sizeof target);
  return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

// A caller from `source` to `server` at `address`, once one gets in: a caller that arrives just
// as another from the same address has left may find the kernel still counting the one that
// left for a moment, and is refused.
std::unique_ptr<Caller> admitted(const DoorAccount& account, const DoorServer& server,
                                 const std::string& address, const std::string& source) {
  std::unique_ptr<Caller> caller;
  const console::TextScreen first = e2e::screenAfter("");
  testing::waitUntil(
      [&] {
        caller = std::make_unique<Caller>(
            sshCommand(account, server.endpoint(address), interactive({"-q", "-b", source})),
            kCallerEnv);
        return caller->waitForScreen(first, kScreenLimit);
      },
      kScreenLimit);
  return caller;
}

struct Family {
  const char* name;
  std::string server;  // sshd's address
  std::string caller;  // the address that fills its 20
  std::string other;   // another caller's
};

// One family's addresses against the loaded example: 20 callers from one address read, the
// 21st connection from it is refused at once while a caller from another address gets in, and
// once one of the 20 has quit the address may call again.
void expectTwentyFromOneAddress(const DoorAccount& account, const DoorServer& server,
                                const Family& family) {
  SCOPED_TRACE(family.name);
  const console::TextScreen first = e2e::screenAfter("");
  Crowd twenty;
  for (std::size_t i = 0; i < kPerAddress; ++i) {
    twenty.add(std::make_unique<Caller>(sshCommand(account, server.endpoint(family.server),
                                                   interactive({"-q", "-b", family.caller})),
                                        kCallerEnv));
  }
  const std::vector<double> shown = twenty.waitForScreen(first, seconds(60));
  for (std::size_t i = 0; i < kPerAddress; ++i) {
    ASSERT_GE(shown[i], 0) << "caller " << i << " of " << kPerAddress << ":\n"
                           << twenty.all()[i]->differenceFrom(first) << twenty.all()[i]->errors();
  }

  Caller refused(
      sshCommand(account, server.endpoint(family.server), interactive({"-b", family.caller})),
      kCallerEnv);
  const auto status = refused.waitExit(kExitLimit);
  EXPECT_TRUE(exitedWith(status, 255)) << describeStatus(status) << refused.output();
  EXPECT_NE(refused.errors().find("Connection refused"), std::string::npos) << refused.errors();

  Caller other(
      sshCommand(account, server.endpoint(family.server), interactive({"-q", "-b", family.other})),
      kCallerEnv);
  EXPECT_TRUE(other.waitForScreen(first, kScreenLimit))
      << other.differenceFrom(first) << other.errors();

  Caller& leaving = *twenty.all().front();
  leaving.send("  q");
  const auto left = leaving.waitExit(kExitLimit);
  EXPECT_TRUE(exitedWith(left, 0)) << describeStatus(left) << leaving.errors();
  const std::unique_ptr<Caller> again = admitted(account, server, family.server, family.caller);
  EXPECT_TRUE(again->shows(first)) << again->differenceFrom(first) << again->errors();
}

// The shipped nftables example, exactly as shipped (sshd listens on the door's own port 22 in
// the test's namespace), holds each address, IPv4 and IPv6, to 20 connections at once.
TEST(DoorHost, NftablesHoldsEachAddressToTwentyConnections) {
  if (::access(kNft, X_OK) != 0) GTEST_SKIP() << kNft << " is missing: apt-get install nftables";
  DoorAccount account;
  if (!account.error().empty()) GTEST_SKIP() << account.error();
  // 127.0.0.2 is loopback already (all of 127/8 is); IPv6 has only ::1, so the second IPv6
  // caller gets a unique local address of the namespace's own.
  const std::string otherIpv6 = "fd6e:6a72::2";
  NetworkNamespace inside({otherIpv6 + "/128"});
  ASSERT_EQ(inside.error(), "");
  {
    DoorOptions options;
    options.port = 22;
    options.alsoListenOn = {"::1"};
    DoorServer server(account, options);
    ASSERT_EQ(server.error(), "");
    std::string out;
    ASSERT_EQ(runCommand({kNft, "-f", NIGHTJAR_NFTABLES_EXAMPLE}, &out), 0) << out;
    const Family families[] = {
        {"IPv4", "127.0.0.1", "127.0.0.1", "127.0.0.2"},
        {"IPv6", "::1", "::1", otherIpv6},
    };
    for (const Family& family : families) expectTwentyFromOneAddress(account, server, family);
  }
  // sshd, its sessions and the readers are gone, and the namespace with them.
  std::vector<pid_t> left;
  EXPECT_TRUE(testing::waitUntil(
      [&] {
        reapAdopted();
        return (left = inside.processesInside()).empty();
      },
      kExitLimit))
      << ::testing::PrintToString(left);
}

// The lines of the shipped snippet's comment that set the algorithms, without their '#'.
std::vector<std::string> algorithmLines() {
  std::vector<std::string> lines;
  std::istringstream snippet(readFile(NIGHTJAR_SSH_SNIPPET));
  for (std::string line; std::getline(snippet, line);) {
    for (const char* keyword : {"KexAlgorithms ", "Ciphers ", "MACs ", "HostKeyAlgorithms "}) {
      if (line.rfind(std::string("#") + keyword, 0) == 0) lines.push_back(line.substr(1));
    }
  }
  return lines;
}

// What ssh-audit fails in its report: each "[fail]" line, with the algorithm it is about.
// ssh-audit's verdicts on two algorithms are older than OpenSSH's: it calls the hybrid
// post-quantum key exchange experimental, although OpenSSH 9.0 made it the default and it is
// what protects a session recorded now from a quantum computer later; and it does not know
// strict key exchange, the fix for the Terrapin attack, which OpenSSH adds itself. A fail
// naming only those two is no fault of the door's.
std::vector<std::string> failures(const std::string& report) {
  const std::set<std::string> outdated = {"sntrup761x25519-sha512@openssh.com",
                                          "kex-strict-s-v00@openssh.com"};
  std::vector<std::string> failed;
  std::istringstream lines(report);
  std::string algorithm;  // of the last "(kex) name -- ..." line; continuation lines follow it
  for (std::string line; std::getline(lines, line);) {
    if (line.size() > 2 && line[0] == '(') {
      std::istringstream words(line.substr(line.find(')') + 1));
      words >> algorithm;
    }
    if (line.find("[fail]") != std::string::npos && outdated.count(algorithm) == 0) {
      failed.push_back(line);
    }
  }
  return failed;
}

// The algorithm lines the page gives are the snippet's; sshd takes them, as global settings,
// with an ed25519 host key; ssh-audit fails nothing in what that sshd offers; and a caller
// still reads the issue through it.
TEST(DoorHost, TheDocumentedAlgorithmsPassSshAudit) {
  const std::vector<std::string> algorithms = algorithmLines();
  ASSERT_EQ(algorithms.size(), 4U) << "the snippet's commented algorithm lines";
  const std::string page = readFile(NIGHTJAR_DOOR_PAGE);
  for (const std::string& line : algorithms) {
    EXPECT_NE(page.find("\n" + line + "\n"), std::string::npos)
        << "docs/door.md does not give the snippet's line: " << line;
  }
  if (runCommand({"ssh-audit", "-h"}) < 0) GTEST_SKIP() << "apt-get install ssh-audit";
  DoorAccount account;
  if (!account.error().empty()) GTEST_SKIP() << account.error();
  DoorOptions options;
  options.globalSettings = algorithms;
  DoorServer server(account, options);  // which checks them with sshd -t
  ASSERT_EQ(server.error(), "");

  std::string report;
  runCommand({"ssh-audit", "-n", "-p", std::to_string(server.port()), server.address()}, &report);
  ASSERT_NE(report.find("(gen) banner: SSH-2.0-OpenSSH"), std::string::npos) << report;
  EXPECT_EQ(failures(report), std::vector<std::string>{}) << report;
  // Offered as the page says: the hybrid key exchange, strict key exchange, one host key type.
  for (const char* offered : {"(kex) sntrup761x25519-sha512@openssh.com",
                              "(kex) kex-strict-s-v00@openssh.com", "(key) ssh-ed25519"}) {
    EXPECT_NE(report.find(offered), std::string::npos) << offered << "\n" << report;
  }
  EXPECT_EQ(report.find("(key) rsa"), std::string::npos) << report;

  Caller caller(server.ssh(interactive({"-q"})), kCallerEnv);
  ASSERT_TRUE(caller.waitForScreen(e2e::screenAfter(""), kScreenLimit))
      << caller.differenceFrom(e2e::screenAfter("")) << caller.errors();
  caller.send("  q");
  const auto status = caller.waitExit(kExitLimit);
  EXPECT_TRUE(exitedWith(status, 0)) << describeStatus(status) << caller.errors();
}

// A door whose reader lets a caller go after NIGHTJAR_SHORT_IDLE_SECONDS without a key.
class DoorIdle : public DoorSuite {
 protected:
  static constexpr seconds kIdleLimit{NIGHTJAR_SHORT_IDLE_SECONDS};
  // A caller whose session ends is one whose reader counted from its last key: not before the
  // limit (less what the screen took to reach the caller), and at once after it.
  static constexpr milliseconds kEarly{250};

  static void SetUpTestSuite() { startDoor(NIGHTJAR_SHORT_IDLE_BINARY); }

  // The session ends by itself, `kIdleLimit` after `lastKey`: ssh exits with status 0 after the
  // reader's notice, the reader and the session's sshd processes are gone, and the
  // pseudo-terminal they held is freed.
  static void expectLetGo(Caller& caller, Clock::time_point lastKey,
                          const std::vector<pid_t>& session, const std::string& terminal) {
    const auto status = caller.waitExit(std::chrono::duration_cast<milliseconds>(
        lastKey + kIdleLimit + testing::kAtOnceLimit - Clock::now()));
    const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - lastKey);
    ASSERT_TRUE(status.has_value())
        << "still connected " << took.count() << " ms after the last key";
    EXPECT_TRUE(exitedWith(status, 0)) << describeStatus(status) << caller.errors();
    EXPECT_GE(took, kIdleLimit - kEarly);
    EXPECT_NE(caller.output().find("nightjar: no key for "), std::string::npos) << caller.output();
    EXPECT_NE(caller.output().find(": the session ends"), std::string::npos) << caller.output();
    expectGoneWithItsSession(session);
    // Gone, or already someone else's: devpts removes a terminal once both its sides close.
    struct stat st {};
    EXPECT_TRUE(::stat(terminal.c_str(), &st) != 0 || st.st_uid != account().uid())
        << terminal << " is still the door's";
  }
};

TEST_F(DoorIdle, ACallerWhoTypesNothingIsLetGo) {
  auto caller = call();
  ASSERT_TRUE(caller->waitForScreen(e2e::screenAfter(""), kScreenLimit))
      << caller->differenceFrom(e2e::screenAfter("")) << caller->errors();
  const auto shownAt = Clock::now();
  const pid_t readerPid = theReader();
  ASSERT_GT(readerPid, 0);
  const std::string terminal = terminalOf(readerPid);
  ASSERT_EQ(terminal.rfind("/dev/pts/", 0), 0U) << terminal;
  expectLetGo(*caller, shownAt, descendants(server().pid()), terminal);
}

// Keys every second for longer than the limit, each answered: the caller is not let go while
// typing, and is once the keys stop.
TEST_F(DoorIdle, ACallerWhoTypesEverySecondStays) {
  auto caller = call();
  ASSERT_TRUE(caller->waitForScreen(e2e::screenAfter(""), kScreenLimit)) << caller->errors();
  const pid_t readerPid = theReader();
  ASSERT_GT(readerPid, 0);
  const std::string terminal = terminalOf(readerPid);
  const std::vector<pid_t> session = descendants(server().pid());
  // Past both opening screens, into an article and back to the menu (N on its first page),
  // twice: a key at 0, 1, ... 5 s.
  std::string article;
  for (const reader::Article& a : issue::theIssue().articles) {
    if (article.empty() && a.pages.size() >= 2) article = std::string(a.key);
  }
  ASSERT_FALSE(article.empty()) << "no article has two pages";
  const std::string keys = "  " + article + "n" + article + "n";
  auto lastKey = Clock::now();
  const auto started = lastKey;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const auto at = started + seconds(static_cast<long>(i));
    // Reads what comes meanwhile; a terminal that closes is a session that ended.
    while (Clock::now() < at) {
      const auto left = std::chrono::duration_cast<milliseconds>(at - Clock::now());
      ASSERT_TRUE(caller->pump(static_cast<int>(std::max<long long>(1, left.count()))))
          << "let go " << std::chrono::duration_cast<milliseconds>(Clock::now() - started).count()
          << " ms after the first key, while typing one a second";
    }
    caller->send(keys.substr(i, 1));
    lastKey = Clock::now();
    const console::TextScreen expected = e2e::screenAfter(keys.substr(0, i + 1));
    ASSERT_TRUE(caller->waitForScreen(expected, kScreenLimit))
        << "after " << ::testing::PrintToString(keys.substr(0, i + 1)) << ":\n"
        << caller->differenceFrom(expected) << caller->errors();
  }
  ASSERT_GT(Clock::now() - started, kIdleLimit);
  ASSERT_NE(processState(readerPid), 0) << "the reader ended while keys came";
  expectLetGo(*caller, lastKey, session, terminal);
}

}  // namespace
}  // namespace nightjar::door
