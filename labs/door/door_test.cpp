// The SSH door end to end: the shipped sshd settings on a real sshd of the test's own, real ssh,
// sftp and scp clients in pseudo-terminals, the installed reader as the account's login shell.
// A caller gets the issue and nothing else, and a caller who goes away, however, takes the
// reader along.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <random>
#include <thread>

#include "door/crowd.h"
#include "door/door_limits.h"
#include "door/door_processes.h"
#include "door/door_server.h"
#include "door/door_suite.h"
#include "door/ssh_caller.h"
#include "e2e/expected_screen.h"
#include "issue/issue.h"
#include "support/proc_stat.h"
#include "support/read_through.h"
#include "support/screen_snapshot.h"
#include "support/test_deadlines.h"

namespace nightjar::door {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

// The reader's resident memory goal, 2 MiB, for its peak.
constexpr long kPeakGoalKiB = 2048;

// One account and one sshd (keys only) for the whole run, the installed reader its shell.
class Door : public DoorSuite {
 protected:
  static void SetUpTestSuite() { startDoor(NIGHTJAR_BINARY); }

  // A caller at the menu, and its reader (-1 when either did not come).
  static std::unique_ptr<Caller> callToTheMenu(pid_t& reader) {
    const console::TextScreen menu = e2e::screenAfter("  ");
    auto caller = call();
    caller->send("  ");
    reader = -1;
    if (caller->waitForScreen(menu, kScreenLimit)) {
      reader = theReader();
    } else {
      ADD_FAILURE() << caller->differenceFrom(menu) << caller->errors();
    }
    return caller;
  }
};

std::string environmentOf(pid_t pid) {
  std::string all = procFile(pid, "environ");
  std::replace(all.begin(), all.end(), '\0', '\n');
  return "\n" + all;
}

// A process's arguments after its name, joined by spaces.
std::string argumentsOf(pid_t pid) {
  std::string cmdline = procFile(pid, "cmdline");
  if (!cmdline.empty() && cmdline.back() == '\0') cmdline.pop_back();
  const std::size_t end = cmdline.find('\0');
  if (end == std::string::npos) return "";
  cmdline = cmdline.substr(end + 1);
  std::replace(cmdline.begin(), cmdline.end(), '\0', ' ');
  return cmdline;
}

std::string variable(const std::string& environment, const std::string& name) {
  const std::size_t at = environment.find("\n" + name + "=");
  if (at == std::string::npos) return "(unset)";
  const std::size_t from = at + name.size() + 2;
  return environment.substr(from, environment.find('\n', from) - from);
}

std::string keyOfArticleWithTwoPages() {
  for (const reader::Article& article : issue::theIssue().articles) {
    if (article.pages.size() >= 2) return std::string(article.key);
  }
  return "1";
}

// The keys that bring the read-through to article `key`, page `page`.
std::string keysToPage(char key, std::size_t page) {
  std::string keys = "  ";
  for (const reader::Article& article : issue::theIssue().articles) {
    keys += article.key;
    if (article.key[0] == key) return keys + std::string(page - 1, '\r');
    keys += std::string(article.pages.size(), '\r');
  }
  return keys;
}

TEST_F(Door, SettingsHoldForTheAccountAndForNobodyElse) {
  const std::vector<std::string> mine = server().effectiveSettings(account().user());
  const auto has = [&](const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  for (const std::string& line :
       {"forcecommand " + account().reader(), std::string("disableforwarding yes"),
        std::string("allowtcpforwarding no"), std::string("allowagentforwarding no"),
        std::string("allowstreamlocalforwarding no"), std::string("x11forwarding no"),
        std::string("permittunnel no"), std::string("permittty yes"), std::string("maxsessions 1"),
        std::string("permituserrc no"), std::string("permituserenvironment no"),
        std::string("passwordauthentication no"), std::string("permitemptypasswords no"),
        std::string("kbdinteractiveauthentication no"), std::string("clientaliveinterval 1"),
        std::string("clientalivecountmax 2")}) {
    EXPECT_TRUE(has(mine, line)) << line;
  }
  // Debian's settings for everyone else are left as they were.
  const std::vector<std::string> others = server().effectiveSettings("someone-else");
  EXPECT_TRUE(has(others, "forcecommand none"));
  EXPECT_TRUE(has(others, "x11forwarding yes"));
}

TEST_F(Door, ACallerReadsTheWholeIssueAndQuitsWithStatusZero) {
  const std::vector<testing::Step> steps = testing::tour();
  auto caller = call();
  std::string keys;
  for (const testing::Step& step : steps) {
    keys += step.key;
    caller->send(step.key);
    ASSERT_TRUE(caller->waitForScreen(step.screen, kScreenLimit))
        << "after " << ::testing::PrintToString(keys) << ":\n"
        << caller->differenceFrom(step.screen) << caller->errors();
  }
  const auto status = caller->waitExit(kExitLimit);
  EXPECT_TRUE(exitedWith(status, 0)) << describeStatus(status) << caller->errors();

  // The screens the terminal showed on the way are those the snapshots hold.
  struct GoldenScreen {
    std::string keys;
    const char* golden;
  };
  const GoldenScreen goldens[] = {
      {"", "description.txt"},
      {" ", "poem.txt"},
      {"  ", "menu.txt"},
      {keysToPage('3', 1), "article_3_page_1.txt"},
      {keysToPage('3', 3), "article_3_page_3.txt"},
      {keysToPage('3', 4), "article_3_page_4.txt"},
      {keysToPage('6', 1), "article_6_page_1.txt"},
      {keysToPage('6', 3), "article_6_page_3.txt"},
      {keys, "closing.txt"},
  };
  std::vector<std::string> keysAt;
  for (const testing::Step& step : steps)
    keysAt.push_back((keysAt.empty() ? "" : keysAt.back()) + step.key);
  for (const GoldenScreen& g : goldens) {
    SCOPED_TRACE(g.golden);
    const auto at = std::find(keysAt.begin(), keysAt.end(), g.keys);
    ASSERT_NE(at, keysAt.end());
    testing::expectMatchesGolden(steps[static_cast<std::size_t>(at - keysAt.begin())].screen,
                                 g.golden);
  }
}

TEST_F(Door, CtrlCAndCtrlZAreKeysToTheReader) {
  auto caller = call();
  ASSERT_TRUE(caller->waitForScreen(e2e::screenAfter(""), kScreenLimit)) << caller->errors();
  std::string keys;
  // At the opening screens they are any key; on the menu, keys it ignores, as Ctrl+\ is.
  for (const char* key : {"\x03", "\x1a", "\x03", "\x1a", "\x1c"}) {
    keys += key;
    caller->send(key);
    ASSERT_TRUE(caller->waitForScreen(e2e::screenAfter(keys), kScreenLimit))
        << ::testing::PrintToString(keys) << caller->differenceFrom(e2e::screenAfter(keys));
  }
  const pid_t reader = theReader();
  EXPECT_NE(processState(reader), 'T');  // not stopped
  caller->send("q");
  ASSERT_TRUE(caller->waitForScreen(e2e::screenAfter(keys + "q"), kScreenLimit));
  const auto status = caller->waitExit(kExitLimit);
  EXPECT_TRUE(exitedWith(status, 0)) << describeStatus(status);
}

// A command only a shell would turn into "nightjar-door-escaped-42".
const char kMark[] = "echo nightjar-door-escaped-$((6*7))";

struct RemoteCommand {
  const char* name;
  std::vector<std::string> options;
  std::vector<std::string> command;
  friend void PrintTo(const RemoteCommand& c, std::ostream* os) {
    *os << ::testing::PrintToString(c.options) << " " << ::testing::PrintToString(c.command);
  }
};

class DoorCommand : public Door, public ::testing::WithParamInterface<RemoteCommand> {};

// Whatever the caller asks to run, with a terminal or without, the reader runs instead; the
// command never does, so its mark (which only a shell would turn into "...-42") never shows.
TEST_P(DoorCommand, GetsOnlyTheReader) {
  const RemoteCommand& c = GetParam();
  std::vector<std::string> options = {"-q", "-e", "none"};
  options.insert(options.end(), c.options.begin(), c.options.end());
  Caller caller(server().ssh(options, c.command), kCallerEnv);
  ASSERT_TRUE(caller.waitForScreen(e2e::screenAfter(""), kScreenLimit))
      << caller.differenceFrom(e2e::screenAfter("")) << caller.errors();
  const pid_t reader = theReader();
  const std::string env = environmentOf(reader);
  const std::string arguments = argumentsOf(reader);
  caller.send("  q");
  ASSERT_TRUE(caller.waitForScreen(e2e::screenAfter("  q"), kScreenLimit))
      << caller.differenceFrom(e2e::screenAfter("  q"));
  const auto status = caller.waitExit(kExitLimit);
  EXPECT_TRUE(exitedWith(status, 0)) << describeStatus(status) << caller.errors();
  for (const std::string& text : {caller.output(), caller.errors()}) {
    EXPECT_EQ(text.find("nightjar-door-escaped-42"), std::string::npos);
    EXPECT_EQ(text.find("uid="), std::string::npos);
  }
  // sshd kept what was asked for: the reader saw it and ignored it.
  if (!c.command.empty()) {
    EXPECT_NE(variable(env, "SSH_ORIGINAL_COMMAND"), "(unset)") << env;
  }
  // As the login shell, the reader was handed the forced command, which it does not run either.
  EXPECT_EQ(arguments, "-c " + account().reader());
}

INSTANTIATE_TEST_SUITE_P(
    Commands, DoorCommand,
    ::testing::Values(RemoteCommand{"Shell", {"-tt"}, {"/bin/sh"}},
                      RemoteCommand{"IdWithoutTerminal", {}, {"--", "id"}},
                      RemoteCommand{"IdWithTerminal", {"-tt"}, {"--", "id"}},
                      RemoteCommand{"ShellLineWithoutTerminal", {}, {"/bin/sh", "-c", kMark}},
                      RemoteCommand{"ShellLineWithTerminal", {"-tt"}, {kMark}},
                      RemoteCommand{"NoTerminalAtAll", {"-T"}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The reader as the login shell holds the door shut on its own: with the snippet's ForceCommand
// left out, sshd hands the caller's command to the shell as `-c COMMAND`, and the reader takes
// it and never runs it.
TEST(DoorShell, TheLoginShellAloneGivesOnlyTheReader) {
  DoorAccount account;
  if (!account.error().empty()) GTEST_SKIP() << account.error();
  DoorOptions options;
  options.withoutForceCommand = true;
  DoorServer server(account, options);
  ASSERT_EQ(server.error(), "");
  ASSERT_TRUE(std::find(server.effectiveSettings(account.user()).begin(),
                        server.effectiveSettings(account.user()).end(),
                        "forcecommand none") != server.effectiveSettings(account.user()).end());
  const std::vector<std::vector<std::string>> asked = {
      {"-T", "--", "id"}, {"-tt", "/bin/sh", "-c", kMark}, {"-tt"}};
  const std::vector<std::string> expectedArguments = {"-c id",
                                                      "-c /bin/sh -c " + std::string(kMark), ""};
  for (std::size_t i = 0; i < asked.size(); ++i) {
    SCOPED_TRACE(::testing::PrintToString(asked[i]));
    std::vector<std::string> options = {"-q", "-e", "none", asked[i].front()};
    Caller caller(server.ssh(options, {asked[i].begin() + 1, asked[i].end()}), kCallerEnv);
    ASSERT_TRUE(caller.waitForScreen(e2e::screenAfter(""), kScreenLimit))
        << caller.differenceFrom(e2e::screenAfter("")) << caller.errors();
    const auto readers = readersRunning(account.reader());
    ASSERT_EQ(readers.size(), 1U);
    // What sshd started: the shell with `-c` and the command, or a login shell with none.
    EXPECT_EQ(argumentsOf(readers.front()), expectedArguments[i]);
    caller.send("  q");
    const auto status = caller.waitExit(kExitLimit);
    EXPECT_TRUE(exitedWith(status, 0)) << describeStatus(status) << caller.errors();
    EXPECT_EQ(caller.output().find("nightjar-door-escaped-42"), std::string::npos);
    EXPECT_EQ(caller.output().find("uid="), std::string::npos);
  }
}

TEST_F(Door, SftpAndScpGetNoFile) {
  const std::filesystem::path scratch = std::filesystem::temp_directory_path() /
                                        ("nightjar-door-files-" + std::to_string(::getpid()));
  std::filesystem::create_directories(scratch);
  const std::string port = std::to_string(server().port());
  const std::string wanted = "/etc/hostname";
  const std::string batch = (scratch / "batch").string();
  std::ofstream(batch) << "get " << wanted << " " << (scratch / "by-sftp").string() << "\n";

  std::vector<std::string> opts = server().clientOptions();
  struct FileClient {
    const char* name;
    std::vector<std::string> argv;
    std::filesystem::path target;
  };
  std::vector<FileClient> clients = {
      {"sftp", {"sftp", "-P", port, "-b", batch}, scratch / "by-sftp"},
      {"scp", {"scp", "-P", port}, scratch / "by-scp"},
      {"scp -O", {"scp", "-O", "-P", port}, scratch / "by-old-scp"},
  };
  for (FileClient& c : clients) {
    SCOPED_TRACE(c.name);
    c.argv.insert(c.argv.end(), opts.begin(), opts.end());
    if (c.argv[0] == "sftp") {
      c.argv.push_back(server().destination());
    } else {
      c.argv.push_back(server().destination() + ":" + wanted);
      c.argv.push_back(c.target.string());
    }
    Caller client(c.argv);
    const auto status = client.waitExit(kExitLimit);
    ASSERT_TRUE(status.has_value());
    EXPECT_FALSE(exitedWith(status, 0)) << client.errors();
    EXPECT_FALSE(std::filesystem::exists(c.target));
    // The reader that stood in for the file server ends with the connection.
    EXPECT_TRUE(
        testing::waitUntil([] { return readersRunning(account().reader()).empty(); }, kExitLimit));
  }
  std::filesystem::remove_all(scratch);
}

// A TCP port on loopback that counts who connects to it.
class Listener {
 public:
  Listener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in addr = loopback(0);
    socklen_t size = sizeof addr;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(fd_, 16);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &size);
    port_ = ntohs(addr.sin_port);
  }
  ~Listener() { ::close(fd_); }
  [[nodiscard]] int port() const { return port_; }
  [[nodiscard]] bool anyoneConnected() const {
    const int c = ::accept(fd_, nullptr, nullptr);
    if (c >= 0) ::close(c);
    return c >= 0;
  }
  static sockaddr_in loopback(int port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    return addr;
  }
  static int freePort() {
    Listener l;
    return l.port();
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

int connectTo(int port) {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr = Listener::loopback(port);
  if (::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(s);
    return -1;
  }
  return s;
}

// Waits until a client-side forwarding port takes connections (ssh opens it after logging in).
int connectWhenListening(int port) {
  int s = -1;
  testing::waitUntil([&] { return (s = connectTo(port)) >= 0; }, kScreenLimit);
  return s;
}

TEST_F(Door, ForwardsAreRefused) {
  Listener target;
  const std::string to = "127.0.0.1:" + std::to_string(target.port());

  {
    SCOPED_TRACE("-L");
    const int local = Listener::freePort();
    auto caller = call({"-L", std::to_string(local) + ":" + to});
    ASSERT_TRUE(caller->waitForScreen(e2e::screenAfter(""), kScreenLimit)) << caller->errors();
    const int s = connectWhenListening(local);
    ASSERT_GE(s, 0);
    (void)!::write(s, "hello", 5);
    EXPECT_EQ(readFromSocket(s, kExitLimit), "");  // closed at once: sshd refused the channel
    ::close(s);
    EXPECT_FALSE(target.anyoneConnected());
  }
  {
    SCOPED_TRACE("-D");
    const int socks = Listener::freePort();
    auto caller = call({"-D", std::to_string(socks)});
    ASSERT_TRUE(caller->waitForScreen(e2e::screenAfter(""), kScreenLimit)) << caller->errors();
    const int s = connectWhenListening(socks);
    ASSERT_GE(s, 0);
    // SOCKS 5: no authentication, then CONNECT 127.0.0.1:target.
    (void)!::write(s, "\x05\x01\x00", 3);
    char hello[2] = {};
    ASSERT_EQ(::read(s, hello, 2), 2);
    const std::uint16_t port = htons(static_cast<std::uint16_t>(target.port()));
    std::string request("\x05\x01\x00\x01\x7f\x00\x00\x01", 8);
    request.append(reinterpret_cast<const char*>(&port), 2);
    (void)!::write(s, request.data(), request.size());
    const std::string reply = readFromSocket(s, kExitLimit);
    EXPECT_TRUE(reply.size() < 2 || reply[1] != 0) << "the SOCKS request succeeded";
    ::close(s);
    EXPECT_FALSE(target.anyoneConnected());
  }
  {
    SCOPED_TRACE("-R");
    const int remote = Listener::freePort();
    Caller caller(server().ssh({"-tt", "-e", "none", "-o", "ExitOnForwardFailure=yes", "-R",
                                std::to_string(remote) + ":" + to}),
                  kCallerEnv);
    const auto status = caller.waitExit(kExitLimit);
    EXPECT_TRUE(exitedWith(status, 255)) << describeStatus(status);
    EXPECT_NE(caller.errors().find("remote port forwarding failed"), std::string::npos)
        << caller.errors();
    EXPECT_LT(connectTo(remote), 0) << "sshd listens on the caller's behalf";
  }
  {
    SCOPED_TRACE("-W");
    Caller caller(server().ssh({"-W", to}), kCallerEnv);
    const auto status = caller.waitExit(kExitLimit);
    EXPECT_FALSE(exitedWith(status, 0)) << describeStatus(status);
    EXPECT_NE(caller.errors().find("administratively prohibited"), std::string::npos)
        << caller.errors();
    EXPECT_FALSE(target.anyoneConnected());
  }
}

// MaxSessions 1: a second session over a caller's connection (ssh's connection sharing) is
// refused, and ssh falls back to a login of its own; each connection holds one reader.
TEST_F(Door, OneConnectionHoldsOneSession) {
  const std::string socket = "/tmp/nightjar-door-mux-" + std::to_string(::getpid());
  const auto shared = [&](bool master) {
    std::vector<std::string> argv = server().ssh({"-tt", "-q", "-e", "none"});
    std::replace(argv.begin(), argv.end(), std::string("ControlPath=none"),
                 "ControlPath=" + socket);
    if (master) {
      std::replace(argv.begin(), argv.end(), std::string("ControlMaster=no"),
                   std::string("ControlMaster=yes"));
    }
    return argv;
  };
  Caller first(shared(true), kCallerEnv);
  ASSERT_TRUE(first.waitForScreen(e2e::screenAfter(""), kScreenLimit)) << first.errors();
  ASSERT_TRUE(std::filesystem::exists(socket));
  Caller second(shared(false), kCallerEnv);
  ASSERT_TRUE(second.waitForScreen(e2e::screenAfter(""), kScreenLimit)) << second.errors();
  EXPECT_NE(server().log().find("no more sessions"), std::string::npos) << server().log();
  const std::vector<pid_t> readers = readersRunning(account().reader());
  ASSERT_EQ(readers.size(), 2U);
  EXPECT_NE(variable(environmentOf(readers[0]), "SSH_CONNECTION"),
            variable(environmentOf(readers[1]), "SSH_CONNECTION"));
  for (Caller* c : {&first, &second}) {
    c->send("  q");
    const auto status = c->waitExit(kExitLimit);
    EXPECT_TRUE(exitedWith(status, 0)) << describeStatus(status) << c->errors();
  }
  ::unlink(socket.c_str());
}

TEST_F(Door, TheCallersEnvironmentIsRefusedOrIgnored) {
  Env env = kCallerEnv;
  env.emplace_back("LC_ALL", "C");
  env.emplace_back("DISPLAY", "127.0.0.1:99");  // so that -X asks for a display
  auto caller = call({"-o", "SetEnv=LANG=C LD_PRELOAD=/nonexistent/nightjar-preload.so TERM=dumb",
                      "-o", "SendEnv=LC_ALL TERM", "-X", "-o", "ForwardAgent=yes"},
                     {}, env);
  // The screen comes out byte for byte as for anyone else: the reader reads no environment.
  ASSERT_TRUE(caller->waitForScreen(e2e::screenAfter(""), kScreenLimit))
      << caller->differenceFrom(e2e::screenAfter("")) << caller->errors();
  const std::string seen = environmentOf(theReader());
  EXPECT_EQ(variable(seen, "LD_PRELOAD"), "(unset)") << seen;
  // TERM is the terminal type the client declares (its SetEnv TERM, else its own TERM); the
  // screen above came out the same for a "dumb" one.
  EXPECT_EQ(variable(seen, "TERM"), "dumb") << seen;
  EXPECT_EQ(variable(seen, "DISPLAY"), "(unset)") << seen;
  EXPECT_EQ(variable(seen, "SSH_AUTH_SOCK"), "(unset)") << seen;
  // Debian's sshd_config accepts LANG and LC_*, which the reader ignores (the screen above).
  std::cout << "door: the reader's LANG is " << variable(seen, "LANG") << ", LC_ALL is "
            << variable(seen, "LC_ALL") << "\n";
  caller->send("  q");
  const auto status = caller->waitExit(kExitLimit);
  EXPECT_TRUE(exitedWith(status, 0)) << describeStatus(status);
}

// Behind sshd, as the account's login shell, the reader waits confined as it does on a terminal
// of its own: a caller who took it over through its keys could open, run or connect nothing.
TEST_F(Door, TheCallersReaderWaitsConfined) {
  auto caller = call();
  ASSERT_TRUE(caller->waitForScreen(e2e::screenAfter(""), kScreenLimit)) << caller->errors();
  const pid_t reader = theReader();
  ASSERT_GT(reader, 0);
  std::string status;
  EXPECT_TRUE(testing::waitUntil(
      [&] {
        status = testing::procFile(reader, "status");
        return status.find("\nSeccomp:\t2\n") != std::string::npos;
      },
      kScreenLimit))
      << status;
  EXPECT_NE(status.find("\nNoNewPrivs:\t1\n"), std::string::npos) << status;
  caller->send("  q");
  const auto exit = caller->waitExit(kExitLimit);
  EXPECT_TRUE(exitedWith(exit, 0)) << describeStatus(exit) << caller->errors();
}

TEST_F(Door, WithoutTheKeyNobodyGetsIn) {
  Caller caller(server().ssh({"-tt"}, {}, /*withKey=*/false), kCallerEnv);
  const auto status = caller.waitExit(kExitLimit);
  EXPECT_TRUE(exitedWith(status, 255)) << describeStatus(status);
  EXPECT_NE(caller.errors().find("Permission denied"), std::string::npos) << caller.errors();
  EXPECT_TRUE(readersRunning(account().reader()).empty());
}

// A caller killed in the middle of an article: its connection closes, sshd hangs up the
// terminal, and the reader ends at once, reaped, having spent nothing meanwhile.
TEST_F(Door, AKilledCallerTakesItsReaderAlong) {
  auto caller = call();
  const std::string keys = "  " + keyOfArticleWithTwoPages();
  caller->send(keys);
  ASSERT_TRUE(caller->waitForScreen(e2e::screenAfter(keys), kScreenLimit)) << caller->errors();
  const pid_t reader = theReader();
  ASSERT_GT(reader, 0);
  const std::vector<pid_t> session = descendants(server().pid());
  long ticks = cpuTicks(reader);
  const long ticksAtKill = ticks;
  const auto killedAt = Clock::now();
  caller->signal(SIGKILL);
  ASSERT_TRUE(testing::waitUntil(
      [&] {
        if (const long now = cpuTicks(reader); now > 0) ticks = now;
        return gone(reader);
      },
      kExitLimit))
      << "the reader is left, in state " << processState(reader);
  const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - killedAt);
  std::cout << "door: reader gone " << took.count() << " ms after its caller was killed\n";
  ::testing::Test::RecordProperty("reader_gone_after_kill_ms", static_cast<int>(took.count()));
  EXPECT_LT(took, seconds(1));
  EXPECT_LE(ticks - ticksAtKill, 1) << "CPU ticks spent after the caller went";
  expectGoneWithItsSession(session);
}

// A caller whose network goes silent (the client stopped, so nothing answers sshd's keepalives)
// is dropped, and the reader with it. OpenSSH 9.2's sshd takes twice the time its manual gives,
// ClientAliveInterval x (ClientAliveCountMax + 1): its keepalives to a client that no longer
// answers go out every other interval, as its log shows.
TEST_F(Door, ASilentCallerIsDroppedWithinTheClientAliveBound) {
  auto caller = call();
  ASSERT_TRUE(caller->waitForScreen(e2e::screenAfter(""), kScreenLimit)) << caller->errors();
  const pid_t reader = theReader();
  ASSERT_GT(reader, 0);
  const std::vector<pid_t> session = descendants(server().pid());
  const DoorOptions& o = server().options();
  const seconds bound(2 * o.clientAliveInterval * (o.clientAliveCountMax + 1));
  caller->signal(SIGSTOP);
  const auto stoppedAt = Clock::now();
  ASSERT_TRUE(testing::waitUntil([&] { return gone(reader); }, bound + kExitLimit));
  const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - stoppedAt);
  std::cout << "door: silent caller's reader gone after " << took.count() << " ms (bound "
            << bound.count() << " s)\n";
  ::testing::Test::RecordProperty("reader_gone_after_silence_ms", static_cast<int>(took.count()));
  EXPECT_LE(took, bound + seconds(1));
  caller->signal(SIGKILL);
  (void)caller->waitExit(kExitLimit);
  expectGoneWithItsSession(session);
}

// A connection that opens no session (`ssh -N`) holds no reader, and is not left to hold a slot.
TEST_F(Door, AConnectionWithoutASessionIsDropped) {
  Caller idle(server().ssh({"-N", "-q"}), kCallerEnv);
  const auto status = idle.waitExit(kExitLimit);
  ASSERT_TRUE(status.has_value()) << "ssh -N is still connected";
  const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - idle.startedAt());
  std::cout << "door: a connection without a session dropped after " << took.count()
            << " ms (UnusedConnectionTimeout " << server().options().unusedConnectionTimeout
            << " s)\n";
  EXPECT_GE(took, seconds(server().options().unusedConnectionTimeout));
  EXPECT_TRUE(readersRunning(account().reader()).empty());
}

// A megabyte of random typing (without Q, so that the reader reads all of it) goes through the
// caller's connection; the reader answers the way back to the menu and quits with status 0.
TEST_F(Door, AMegabyteOfRandomBytesLeavesTheReaderWhole) {
  auto caller = call();
  ASSERT_TRUE(caller->waitForScreen(e2e::screenAfter(""), kScreenLimit)) << caller->errors();
  const pid_t reader = theReader();
  const std::vector<pid_t> session = descendants(server().pid());
  std::mt19937 random(15);
  std::string bytes;
  while (bytes.size() < (1U << 20)) {
    const char b = static_cast<char>(random() & 0xFF);
    if (b != 'q' && b != 'Q') bytes += b;
  }
  const std::size_t sent = caller->sendWhileReading(bytes, seconds(120));
  EXPECT_EQ(sent, bytes.size());
  EXPECT_NE(processState(reader), 0) << "the reader ended under the random bytes";
  // From any screen: four N's lead back to the menu (N ignored there), then Q.
  caller->send("nnnnq");
  const auto status = caller->waitExit(seconds(120));
  EXPECT_TRUE(exitedWith(status, 0)) << describeStatus(status) << caller->errors();
  EXPECT_TRUE(caller->shows(e2e::screenAfter("  q")))
      << caller->differenceFrom(e2e::screenAfter("  q"));
  expectGoneWithItsSession(session);
}

// 100 callers at once: every first screen whole, the readers idle at the menu at no cost and
// each within its memory goal, then all read an article and quit with status 0.
TEST_F(Door, AHundredCallersAtOnce) {
  constexpr std::size_t kCallers = 100;
  Crowd crowd;
  for (std::size_t i = 0; i < kCallers; ++i) crowd.add(call());
  const std::vector<double> firstScreenMs = crowd.waitForScreen(e2e::screenAfter(""), seconds(120));
  for (std::size_t i = 0; i < kCallers; ++i) {
    ASSERT_GE(firstScreenMs[i], 0)
        << "caller " << i << ":\n"
        << crowd.all()[i]->differenceFrom(e2e::screenAfter("")) << crowd.all()[i]->errors();
  }
  std::printf("door: %zu callers, connect to first screen p50 %.0f ms, p99 %.0f ms\n", kCallers,
              percentile(firstScreenMs, 0.5), percentile(firstScreenMs, 0.99));
  ::testing::Test::RecordProperty("first_screen_p99_ms",
                                  static_cast<int>(percentile(firstScreenMs, 0.99)));

  crowd.send("  ");
  const console::TextScreen menu = e2e::screenAfter("  ");
  const std::vector<double> atMenu = crowd.waitForScreen(menu, kScreenLimit);
  ASSERT_EQ(std::count(atMenu.begin(), atMenu.end(), -1.0), 0);
  const std::vector<pid_t> readers = readersRunning(account().reader());
  ASSERT_EQ(readers.size(), kCallers);

  // Five seconds at the menu, reading every terminal meanwhile: nothing may arrive.
  long ticksBefore = 0;
  for (pid_t r : readers) ticksBefore += cpuTicks(r);
  crowd.listen(seconds(5));
  long ticksAfter = 0;
  for (pid_t r : readers) ticksAfter += cpuTicks(r);
  const double cores = static_cast<double>(ticksAfter - ticksBefore) /
                       static_cast<double>(::sysconf(_SC_CLK_TCK)) / 5.0;
  long peak = 0;
  for (pid_t r : readers) {
    const long kib = peakResidentKiB(r);
    peak = std::max(peak, kib);
    EXPECT_LE(kib, kPeakGoalKiB) << "reader " << r;
  }
  std::printf(
      "door: %zu readers at the menu use %.4f of a core together, peak RSS %ld KiB at most\n",
      kCallers, cores, peak);
  EXPECT_LT(cores, 0.01);
  for (Caller* c : crowd.all()) EXPECT_TRUE(c->shows(menu)) << c->differenceFrom(menu);

  const reader::Article article = issue::theIssue().articles.front();
  const std::string keys = std::string(article.key) + std::string(article.pages.size(), '\r') + "q";
  const console::TextScreen closing = e2e::screenAfter("  " + keys);
  crowd.send(keys);
  for (Caller* c : crowd.all()) {
    const auto status = c->waitExit(kExitLimit);
    EXPECT_TRUE(exitedWith(status, 0)) << describeStatus(status) << c->errors();
    EXPECT_TRUE(c->shows(closing)) << c->differenceFrom(closing);
  }
  EXPECT_TRUE(
      testing::waitUntil([&] { return readersRunning(account().reader()).empty(); }, kExitLimit));
}

// Types `key` over and over for `period`, as fast as the caller's connection takes it (reading
// what comes back meanwhile); returns how many bytes went in, fewer if the client went away.
std::size_t flood(Caller& caller, char key, milliseconds period) {
  const std::string chunk(16 * 1024, key);
  const auto until = Clock::now() + period;
  std::size_t sent = 0;
  for (auto now = Clock::now(); now < until; now = Clock::now()) {
    const std::size_t n =
        caller.sendWhileReading(chunk, std::chrono::duration_cast<milliseconds>(until - now));
    sent += n;
    if (n < chunk.size() && Clock::now() < until) break;
  }
  return sent;
}

// One caller holds a key down on the menu (x, which it ignores) for 10 s while 20 others read the
// whole issue. The flood waits on its way, in the caller's ssh, in sshd and in the terminal, not
// in the reader, which stays within its memory goal; the others get every screen in full. What
// was still on its way when the flood stopped (megabytes, in ssh's and sshd's buffers) is keys
// typed: the reader reads them all, in order, before the key typed after them, however long
// that takes, so the memory is bounded here and not that wait.
TEST_F(Door, AFloodingCallerStaysSmallWhileTwentyOthersReadTheIssue) {
  constexpr std::size_t kReaders = 20;
  constexpr milliseconds kFloodPeriod = seconds(10);
  const std::vector<testing::Step> steps = testing::tour();
  pid_t flooding = -1;
  auto flooder = callToTheMenu(flooding);
  ASSERT_GT(flooding, 0);

  Crowd crowd;
  for (std::size_t i = 0; i < kReaders; ++i) crowd.add(call());
  const std::vector<double> first = crowd.waitForScreen(steps.front().screen, seconds(120));
  ASSERT_EQ(std::count(first.begin(), first.end(), -1.0), 0);

  std::size_t flooded = 0;
  Clock::time_point floodEnded;
  std::thread typist([&] {
    flooded = flood(*flooder, 'x', kFloodPeriod);
    floodEnded = Clock::now();
  });
  // The read-through goes on while the flood does; it stops at the first screen some caller
  // never shows, and the thread is joined before anything is reported.
  std::string keys;
  std::string failure;
  for (std::size_t i = 1; i < steps.size() && failure.empty(); ++i) {
    keys += steps[i].key;
    crowd.send(steps[i].key);
    const std::vector<double> shown = crowd.waitForScreen(steps[i].screen, kScreenLimit);
    for (std::size_t c = 0; c < kReaders && failure.empty(); ++c) {
      if (shown[c] < 0) {
        failure = "caller " + std::to_string(c) + " after " + ::testing::PrintToString(keys) +
                  ":\n" + crowd.all()[c]->differenceFrom(steps[i].screen);
      }
    }
  }
  typist.join();
  ASSERT_EQ(failure, "");
  const console::TextScreen closing = steps.back().screen;
  for (Caller* c : crowd.all()) {
    const auto status = c->waitExit(kExitLimit);
    EXPECT_TRUE(exitedWith(status, 0)) << describeStatus(status) << c->errors();
    EXPECT_TRUE(c->shows(closing)) << c->differenceFrom(closing);
  }

  // An article opened after the flood shows once the reader has read every byte of it: its
  // peak memory then covers the whole flood.
  flooder->send("1");
  const bool answered = flooder->waitForScreen(e2e::screenAfter("  1"), kExitLimit);
  EXPECT_TRUE(answered) << flooder->differenceFrom(e2e::screenAfter("  1"));
  const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - floodEnded);
  const long peak = peakResidentKiB(flooding);
  std::printf(
      "door: a caller flooded %.1f MB in %lld s, the key after it answered %lld ms after it "
      "stopped; its reader's peak RSS %ld KiB\n",
      static_cast<double>(flooded) / 1e6, static_cast<long long>(kFloodPeriod.count() / 1000),
      static_cast<long long>(took.count()), peak);
  ::testing::Test::RecordProperty("flooding_reader_peak_kib", static_cast<int>(peak));
  EXPECT_GT(peak, 0) << "the flooding caller's reader has gone";
  EXPECT_LE(peak, kPeakGoalKiB) << "after " << flooded << " bytes of flood";
  if (!answered) return;

  flooder->send("nq");
  const auto status = flooder->waitExit(kExitLimit);
  EXPECT_TRUE(exitedWith(status, 0)) << describeStatus(status) << flooder->errors();
  EXPECT_TRUE(flooder->shows(e2e::screenAfter("  1nq")))
      << flooder->differenceFrom(e2e::screenAfter("  1nq"));
}

// One caller floods one byte over and over at the menu for 10 s through ssh, as fast as the
// connection takes it, and nobody else calls.
struct Flood {
  const char* name;
  char key;
  // The flood's cost is timed too: the reader's CPU over it, and the next key after it, `1`,
  // answered with the article at once.
  bool timed;
  friend void PrintTo(const Flood& f, std::ostream* os) { *os << f.name; }
};

class DoorFlood : public Door, public ::testing::WithParamInterface<Flood> {};

// However long the flood, the reader stays within its memory goal; for keys it ignores, it
// also spends next to no CPU on them and answers the key after them at once, because a flood
// must cost the host nothing much.
TEST_P(DoorFlood, CostsTheReaderNextToNothing) {
  constexpr milliseconds kFloodPeriod = seconds(10);
  constexpr double kCpuGoal = 0.05;  // of one core, over the flood
  constexpr milliseconds kAnswerGoal = seconds(1);
  const Flood& f = GetParam();
  pid_t reader = -1;
  auto caller = callToTheMenu(reader);
  ASSERT_GT(reader, 0);

  const long long readBefore = testing::bytesRead(reader);
  const long ticksBefore = cpuTicks(reader);
  const auto floodStarted = Clock::now();
  const std::size_t flooded = flood(*caller, f.key, kFloodPeriod);
  const auto floodEnded = Clock::now();
  const long ticks = cpuTicks(reader) - ticksBefore;
  const double cores = static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK)) /
                       std::chrono::duration<double>(floodEnded - floodStarted).count();
  ASSERT_NE(processState(reader), 0) << "the reader ended under the flood";

  if (f.timed) {
    caller->send("1");
    const bool answered = caller->waitForScreen(e2e::screenAfter("  1"), kExitLimit);
    const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - floodEnded);
    std::printf(
        "door: %.1f MB of %s in %.1f s took the reader %.3f of a core; the key after it "
        "answered %lld ms after it stopped\n",
        static_cast<double>(flooded) / 1e6, f.name,
        std::chrono::duration<double>(floodEnded - floodStarted).count(), cores,
        static_cast<long long>(took.count()));
    EXPECT_LE(cores, kCpuGoal) << ticks << " ticks over " << flooded << " bytes";
    EXPECT_TRUE(answered) << caller->differenceFrom(e2e::screenAfter("  1"));
    EXPECT_LE(took, kAnswerGoal);
  } else {
    // The peak below covers the whole flood once the reader has read all of it.
    EXPECT_TRUE(testing::waitUntil(
        [&] { return testing::bytesRead(reader) - readBefore >= static_cast<long long>(flooded); },
        kExitLimit))
        << "the reader has read " << testing::bytesRead(reader) - readBefore << " of " << flooded
        << " bytes";
    std::printf("door: %.1f MB of %s in %.1f s\n", static_cast<double>(flooded) / 1e6, f.name,
                std::chrono::duration<double>(floodEnded - floodStarted).count());
  }
  const long peak = peakResidentKiB(reader);
  ASSERT_GT(peak, 0) << "the reader has gone";
  EXPECT_LE(peak, kPeakGoalKiB) << "after " << flooded << " bytes of " << f.name;
}

INSTANTIATE_TEST_SUITE_P(Floods, DoorFlood,
                         ::testing::Values(Flood{"IgnoredKeys", 'x', true},
                                           Flood{"BareEscapes", '\x1b', false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The open door: with the snippet's two lines swapped in and the account's password emptied,
// anyone gets the reader without a key; another account with an empty password still does not
// get in, because the Match block allows it for this one account only.
TEST(DoorOpen, AnEmptyPasswordLetsAnyoneInForTheAccountOnly) {
  DoorAccount account;
  if (!account.error().empty()) GTEST_SKIP() << account.error();
  const std::string other = "nightjar-door-other";
  struct Removed {
    std::string user;
    ~Removed() { runCommand({"userdel", "-f", user}); }
  } removeAtTheEnd{other};
  runCommand({"userdel", "-f", other});
  ASSERT_EQ(runCommand({"useradd", "--system", "--no-create-home", "--user-group", "--home-dir",
                        "/", "--shell", "/bin/sh", "--comment",
                        "nightjar door test account, removed after the run", other}),
            0);
  ASSERT_TRUE(account.setEmptyPassword(true));
  ASSERT_EQ(runCommand({"passwd", "-d", other}), 0);
  {
    DoorOptions options;
    options.openDoor = true;
    options.alsoAllowed = {other};
    DoorServer server(account, options);
    ASSERT_EQ(server.error(), "");

    Caller anyone(server.ssh({"-tt", "-q", "-e", "none"}, {}, /*withKey=*/false), kCallerEnv);
    ASSERT_TRUE(anyone.waitForScreen(e2e::screenAfter(""), kScreenLimit)) << anyone.errors();
    anyone.send("  q");
    const auto status = anyone.waitExit(kExitLimit);
    EXPECT_TRUE(exitedWith(status, 0)) << describeStatus(status) << anyone.errors();

    std::vector<std::string> argv = server.ssh({"-tt"}, {}, /*withKey=*/false);
    std::replace(argv.begin(), argv.end(), server.destination(), other + "@127.0.0.1");
    Caller intruder(argv, kCallerEnv);
    const auto refused = intruder.waitExit(kExitLimit);
    EXPECT_TRUE(exitedWith(refused, 255)) << describeStatus(refused);
    EXPECT_NE(intruder.errors().find("Permission denied"), std::string::npos)
        << intruder.errors() << intruder.output();
  }
}

}  // namespace
}  // namespace nightjar::door
