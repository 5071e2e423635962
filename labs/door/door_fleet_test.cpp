// The door as a fleet end to end: three door hosts with the shipped sshd settings and one host
// key, HAProxy in front of them with the shipped example's settings, and real ssh clients from
// addresses of their own, every screen replayed into libvterm. Callers are spread over the
// hosts; a host that dies takes only its own callers with it and is out of the rotation within
// seconds, and back once it answers again; a drained host lets its callers finish; one address
// that calls too often is turned away while others get in.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

#include "door/crowd.h"
#include "door/door_fleet.h"
#include "door/door_limits.h"
#include "door/door_processes.h"
#include "e2e/expected_screen.h"
#include "issue/issue.h"
#include "support/read_through.h"
#include "support/test_deadlines.h"

namespace nightjar::door {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

// Longer than the shipped checks take to mark a host down or up (a few seconds).
constexpr milliseconds kStatusLimit = seconds(20);

bool isUp(const std::string& status) {
  return status == "UP";
}
bool isDown(const std::string& status) {
  return status.rfind("DOWN", 0) == 0;
}

class Fleet : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { fleet_ = std::make_unique<DoorFleet>(); }
  static void TearDownTestSuite() { fleet_.reset(); }
  void SetUp() override {
    if (!fleet_->skipReason().empty()) GTEST_SKIP() << fleet_->skipReason();
    ASSERT_EQ(fleet_->error(), "");
    // Every case starts with every host up and in the rotation, and no reader left.
    ASSERT_TRUE(fleet_->restore(kStatusLimit)) << fleet_->balancer().log();
    ASSERT_TRUE(testing::waitUntil(
        [] { return readersRunning(fleet_->account().reader()).empty(); }, kExitLimit));
  }

  static DoorFleet& fleet() { return *fleet_; }

  // `n` callers through the balancer, each from an address no other caller has had, at the
  // first screen. Fails (and returns fewer) if some never shows it.
  static std::size_t callMany(Crowd& crowd, std::size_t n) {
    const std::size_t from = crowd.size();
    for (std::size_t i = 0; i < n; ++i) crowd.add(fleet().call(DoorFleet::source(nextSource_++)));
    const std::vector<double> first = crowd.waitForScreen(e2e::screenAfter(""), seconds(120));
    std::size_t shown = 0;
    for (std::size_t i = from; i < first.size(); ++i) {
      if (first[i] >= 0) {
        ++shown;
      } else {
        ADD_FAILURE() << "caller " << i << ":\n"
                      << crowd.all()[i]->differenceFrom(e2e::screenAfter(""))
                      << crowd.all()[i]->errors();
      }
    }
    return shown;
  }

  // Sends `keys` to every caller in `callers`; each must show the screen after `before + keys`.
  static void readOn(const std::vector<Caller*>& callers, const std::string& before,
                     const std::string& keys) {
    const console::TextScreen screen = e2e::screenAfter(before + keys);
    for (Caller* c : callers) c->send(keys);
    const auto until = Clock::now() + kScreenLimit;
    for (Caller* c : callers) {
      const auto left = std::chrono::duration_cast<milliseconds>(until - Clock::now());
      EXPECT_TRUE(c->waitForScreen(screen, std::max(left, milliseconds(1))))
          << "after " << ::testing::PrintToString(before + keys) << ":\n"
          << c->differenceFrom(screen) << c->errors();
    }
  }

  // Callers who have typed `before` (none yet: at the first screen) go to the menu if they are
  // not there, and quit with status 0.
  static void quitAll(const std::vector<Caller*>& callers, std::string before) {
    if (before.empty()) readOn(callers, before, before = "  ");
    readOn(callers, before, "q");
    const auto until = Clock::now() + kExitLimit;
    for (Caller* c : callers) {
      const auto left = std::chrono::duration_cast<milliseconds>(until - Clock::now());
      const auto status = c->waitExit(std::max(left, milliseconds(1)));
      EXPECT_TRUE(exitedWith(status, 0)) << describeStatus(status) << c->errors();
    }
  }

  static std::string names(const std::vector<std::size_t>& counts) {
    std::string out;
    for (std::size_t i = 0; i < counts.size(); ++i) {
      out += (i == 0 ? "" : ", ") + fleet().name(i) + " " + std::to_string(counts[i]);
    }
    return out;
  }

  static std::size_t nextSource_;

 private:
  static std::unique_ptr<DoorFleet> fleet_;
};

std::unique_ptr<DoorFleet> Fleet::fleet_;
std::size_t Fleet::nextSource_ = 0;

reader::Article articleWithTwoPages() {
  for (const reader::Article& article : issue::theIssue().articles) {
    if (article.pages.size() >= 2) return article;
  }
  return issue::theIssue().articles.front();
}

// Those of a crowd whose ssh has ended, and the others.
struct Parting {
  std::vector<Caller*> ended;
  std::vector<Caller*> others;
  milliseconds lastEnded{-1};  // since `from`, when the last of them ended
};

// Reads every caller's terminal until `expected` of them have ended and `alsoDone` (given the
// time since `from`) holds, or the limit for an exit passes.
Parting waitForCallersToEnd(Crowd& crowd, std::size_t expected, Clock::time_point from,
                            const std::function<bool(milliseconds)>& alsoDone) {
  Parting p;
  std::vector<bool> done(crowd.size(), false);
  bool also = false;
  while ((p.ended.size() < expected || !also) && Clock::now() < from + kExitLimit) {
    pumpAll(crowd.all(), 5);
    const auto now = std::chrono::duration_cast<milliseconds>(Clock::now() - from);
    for (std::size_t i = 0; i < crowd.size(); ++i) {
      if (done[i] || !crowd.all()[i]->waitExit(milliseconds(0))) continue;
      done[i] = true;
      p.ended.push_back(crowd.all()[i]);
      p.lastEnded = now;
    }
    also = also || alsoDone(now);
  }
  for (std::size_t i = 0; i < crowd.size(); ++i) {
    if (!done[i]) p.others.push_back(crowd.all()[i]);
  }
  return p;
}

// 300 callers at once read the whole issue, every screen checked; leastconn spreads them.
TEST_F(Fleet, ThreeHundredCallersReadTheWholeIssueSpreadOverTheHosts) {
  constexpr std::size_t kCallers = 300;
  const std::vector<testing::Step> steps = testing::tour();
  const auto started = Clock::now();
  Crowd crowd;
  ASSERT_EQ(callMany(crowd, kCallers), kCallers);
  const std::vector<std::size_t> perHost = fleet().readersPerHost();
  std::printf("fleet: %zu callers at their first screen after %lld ms: %s\n", kCallers,
              static_cast<long long>(
                  std::chrono::duration_cast<milliseconds>(Clock::now() - started).count()),
              names(perHost).c_str());
  for (std::size_t i = 0; i < DoorFleet::kHosts; ++i) {
    EXPECT_GE(perHost[i] * 5, kCallers) << fleet().name(i) << " has less than a fifth";
  }
  std::string keys;
  for (std::size_t s = 1; s < steps.size(); ++s) {
    keys += steps[s].key;
    crowd.send(steps[s].key);
    const std::vector<double> shown = crowd.waitForScreen(steps[s].screen, kScreenLimit);
    for (std::size_t c = 0; c < kCallers; ++c) {
      ASSERT_GE(shown[c], 0) << "caller " << c << " after " << ::testing::PrintToString(keys)
                             << ":\n"
                             << crowd.all()[c]->differenceFrom(steps[s].screen);
    }
  }
  for (Caller* c : crowd.all()) {
    const auto status = c->waitExit(kExitLimit);
    EXPECT_TRUE(exitedWith(status, 0)) << describeStatus(status) << c->errors();
  }
  std::printf("fleet: %zu callers read the whole issue (%zu screens each) in %lld ms\n", kCallers,
              steps.size(),
              static_cast<long long>(
                  std::chrono::duration_cast<milliseconds>(Clock::now() - started).count()));
}

// A host whose sshd dies, sessions and all, in the middle of an article: its callers' ssh ends
// and their readers go at once; the others read on. Callers who arrive before the checks have
// seen it are sent on to another host; once it is marked down, nobody is sent to it.
TEST_F(Fleet, AKilledHostTakesOnlyItsOwnCallersAndLeavesTheRotation) {
  constexpr std::size_t kCallers = 60;
  constexpr std::size_t kVictim = DoorFleet::kHosts - 1;
  const std::string reader = fleet().account().reader();
  Crowd crowd;
  ASSERT_EQ(callMany(crowd, kCallers), kCallers);
  const reader::Article article = articleWithTwoPages();
  const std::string keys = "  " + std::string(article.key);
  readOn(crowd.all(), "", keys);
  const std::vector<pid_t> victims = fleet().host(kVictim).readers(reader);
  ASSERT_FALSE(victims.empty());

  // sshd's processes killed, the readers left to notice on their own.
  const auto killedAt = Clock::now();
  const std::vector<pid_t> sessions = fleet().host(kVictim).kill(victims);
  // Gone and reaped, the readers and the sessions' own processes: no zombie is left.
  std::vector<pid_t> all = victims;
  all.insert(all.end(), sessions.begin(), sessions.end());
  const auto allGone = [&] {
    reapAdopted();  // once for all of them: it reads the whole process table
    return std::all_of(all.begin(), all.end(), [](pid_t p) { return processState(p) == 0; });
  };
  milliseconds readersGone(-1);
  const Parting parted =
      waitForCallersToEnd(crowd, victims.size(), killedAt, [&](milliseconds now) {
        if (readersGone.count() < 0 && allGone()) readersGone = now;
        return readersGone.count() >= 0;
      });
  const std::vector<Caller*>& ended = parted.ended;
  const std::vector<Caller*>& survivors = parted.others;
  const milliseconds lastEnded = parted.lastEnded;
  std::printf(
      "fleet: %s killed with %zu callers: their ssh ended within %lld ms, their readers "
      "gone within %lld ms\n",
      fleet().name(kVictim).c_str(), victims.size(), static_cast<long long>(lastEnded.count()),
      static_cast<long long>(readersGone.count()));
  EXPECT_EQ(ended.size(), victims.size());
  EXPECT_LT(lastEnded, seconds(1));
  EXPECT_GE(readersGone.count(), 0) << "a reader of the killed host is left";
  EXPECT_LT(readersGone, seconds(1));
  for (pid_t p : all)
    EXPECT_EQ(processState(p), 0) << p << " is left, in state " << processState(p);
  for (Caller* c : ended) {
    const auto status = c->waitExit(milliseconds(0));
    EXPECT_TRUE(exitedWith(status, 255)) << describeStatus(status) << c->errors();
  }

  // Before the checks have seen it: every new caller still gets in, on another host.
  Crowd early;
  EXPECT_EQ(callMany(early, 10), 10U);
  const milliseconds markedDown = fleet().waitForStatus(kVictim, isDown, kStatusLimit);
  ASSERT_GE(markedDown.count(), 0) << fleet().balancer().log();
  const milliseconds sinceKill = std::chrono::duration_cast<milliseconds>(Clock::now() - killedAt);
  std::printf("fleet: %s marked down %lld ms after it was killed\n", fleet().name(kVictim).c_str(),
              static_cast<long long>(sinceKill.count()));
  ::testing::Test::RecordProperty("marked_down_after_ms", static_cast<int>(sinceKill.count()));
  EXPECT_LT(sinceKill, seconds(5));

  // The others read on, undisturbed, and so do those who came since.
  readOn(survivors, keys, "\r");
  Crowd late;
  EXPECT_EQ(callMany(late, 30), 30U);
  EXPECT_EQ(fleet().readersPerHost()[kVictim], 0U);
  const std::size_t onLiveHosts = fleet().readersPerHost()[0] + fleet().readersPerHost()[1];
  EXPECT_EQ(onLiveHosts, survivors.size() + early.size() + late.size());
  quitAll(early.all(), "");
  quitAll(late.all(), "");
  // The rest of the article, back to the menu.
  const std::string toMenu(article.pages.size() - 1, '\r');
  readOn(survivors, keys + "\r", toMenu);
  quitAll(survivors, keys + "\r" + toMenu);
}

// A host that hangs (every sshd process and reader stopped, as a frozen machine) still takes
// connections, in the kernel, but sends no banner: the checks find it out, and once it is
// marked down HAProxy closes its callers' connections, so that their ssh ends and they can call
// again; the others read on. A check that only connected would keep it in the rotation.
TEST_F(Fleet, AHungHostIsMarkedDownAndItsCallersAreLetGo) {
  constexpr std::size_t kHung = 1;
  const std::string reader = fleet().account().reader();
  Crowd crowd;
  ASSERT_EQ(callMany(crowd, 30), 30U);
  std::vector<pid_t> frozen = fleet().host(kHung).sshdProcesses(reader);
  const std::vector<pid_t> readers = fleet().host(kHung).readers(reader);
  ASSERT_FALSE(readers.empty());
  frozen.insert(frozen.end(), readers.begin(), readers.end());
  struct Thawed {
    std::vector<pid_t>& pids;
    ~Thawed() {
      for (pid_t p : pids) ::kill(p, SIGCONT);
    }
  } thawAtTheEnd{frozen};
  const auto stoppedAt = Clock::now();
  for (pid_t p : frozen) ::kill(p, SIGSTOP);

  const milliseconds markedDown = fleet().waitForStatus(kHung, isDown, kStatusLimit);
  ASSERT_GE(markedDown.count(), 0) << fleet().balancer().log();
  const auto downAt = Clock::now();
  const Parting parted =
      waitForCallersToEnd(crowd, readers.size(), downAt, [](milliseconds) { return true; });
  std::printf(
      "fleet: %s hung, marked down %lld ms later; its %zu callers let go within %lld ms "
      "of that\n",
      fleet().name(kHung).c_str(),
      static_cast<long long>(std::chrono::duration_cast<milliseconds>(downAt - stoppedAt).count()),
      readers.size(), static_cast<long long>(parted.lastEnded.count()));
  ::testing::Test::RecordProperty(
      "hung_marked_down_after_ms",
      static_cast<int>(std::chrono::duration_cast<milliseconds>(downAt - stoppedAt).count()));
  // The rest would wait on the stopped host: the case ends here if its callers were kept.
  ASSERT_EQ(parted.ended.size(), readers.size());
  EXPECT_LT(parted.lastEnded, seconds(1));
  readOn(parted.others, "", "  ");
  quitAll(parted.others, "  ");
}

// A host that comes back is up again after the checks' rise, and leastconn, seeing it empty,
// sends it most of the callers who come next.
TEST_F(Fleet, AHostThatComesBackReturnsToTheRotation) {
  constexpr std::size_t kReturning = 0;
  fleet().host(kReturning).kill();
  ASSERT_GE(fleet().waitForStatus(kReturning, isDown, kStatusLimit).count(), 0);
  Crowd before;
  ASSERT_EQ(callMany(before, 20), 20U);
  EXPECT_EQ(fleet().readersPerHost()[kReturning], 0U);

  ASSERT_TRUE(fleet().host(kReturning).restart());
  const milliseconds back = fleet().waitForStatus(kReturning, isUp, kStatusLimit);
  ASSERT_GE(back.count(), 0) << fleet().balancer().log();
  std::printf("fleet: %s back in the rotation %lld ms after its sshd started again\n",
              fleet().name(kReturning).c_str(), static_cast<long long>(back.count()));
  ::testing::Test::RecordProperty("back_up_after_ms", static_cast<int>(back.count()));
  Crowd after;
  ASSERT_EQ(callMany(after, 20), 20U);
  const std::vector<std::size_t> perHost = fleet().readersPerHost();
  std::printf("fleet: 20 callers while it was down, 20 after: %s\n", names(perHost).c_str());
  EXPECT_GE(perHost[kReturning], 10U);
  quitAll(before.all(), "");
  quitAll(after.all(), "");
}

// Drained through the runtime API: the host's callers read to the end, new callers go elsewhere.
TEST_F(Fleet, ADrainedHostsCallersFinishWhileNewOnesGoElsewhere) {
  constexpr std::size_t kDrained = 1;
  Crowd crowd;
  ASSERT_EQ(callMany(crowd, 30), 30U);
  const std::size_t onIt = fleet().readersPerHost()[kDrained];
  ASSERT_GT(onIt, 0U);
  const std::string answer =
      fleet().balancer().command("set server " + fleet().balancer().settings().backend + "/" +
                                 fleet().name(kDrained) + " state drain");
  EXPECT_EQ(answer.find_first_not_of("\n"), std::string::npos) << answer;
  ASSERT_GE(fleet()
                .waitForStatus(
                    kDrained, [](const std::string& s) { return s == "DRAIN"; }, kStatusLimit)
                .count(),
            0);
  Crowd later;
  ASSERT_EQ(callMany(later, 30), 30U);
  EXPECT_EQ(fleet().readersPerHost()[kDrained], onIt) << "a new caller went to the drained host";
  // Everyone reads an article to its end and quits, the drained host's callers too.
  const reader::Article article = issue::theIssue().articles.front();
  const std::string keys =
      "  " + std::string(article.key) + std::string(article.pages.size(), '\r');
  readOn(crowd.all(), "", keys);
  quitAll(crowd.all(), keys);
  quitAll(later.all(), "");
  EXPECT_TRUE(
      testing::waitUntil([&] { return fleet().readersPerHost()[kDrained] == 0; }, kExitLimit));
}

// A connection from `source` to the balancer: "banner" if sshd's banner came through, "refused"
// if the balancer closed it first. The socket is handed back open in `held` when asked.
std::string connectFrom(const std::string& source, const SshEndpoint& to, int* held = nullptr) {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in from{};
  from.sin_family = AF_INET;
  ::inet_pton(AF_INET, source.c_str(), &from.sin_addr);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(to.port));
  ::inet_pton(AF_INET, to.address.c_str(), &addr.sin_addr);
  std::string got;
  if (::bind(s, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0 &&
      ::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    got = readFromSocket(s, seconds(5), [](const std::string& text) {
      return text.find('\n') != std::string::npos;
    });
  }
  const bool banner = got.rfind("SSH-2.0-", 0) == 0;
  if (held != nullptr && banner) {
    *held = s;
  } else {
    ::close(s);
  }
  return banner ? "banner" : "refused";
}

// One address opening connections faster than the shipped rate, and another holding more at
// once than the shipped number, are each refused beyond it; callers from other addresses get in.
TEST_F(Fleet, AnAddressBeyondItsLimitsIsRefusedWhileOthersGetIn) {
  const BalancerSettings& limits = fleet().balancer().settings();
  const SshEndpoint to = fleet().balancer().endpoint();
  const std::string hasty = "127.2.0.1";
  const std::string holding = "127.2.0.2";

  const auto started = Clock::now();
  std::size_t through = 0;
  for (int i = 0; i < limits.perSourceRate + 10; ++i) through += connectFrom(hasty, to) == "banner";
  const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - started);
  ASSERT_LT(took, seconds(limits.ratePeriodSeconds)) << "too slow to test the rate";
  // HAProxy's rate is over a sliding period, estimated from the last one and this one: a burst
  // that straddles their boundary may get one more through.
  EXPECT_GE(through, static_cast<std::size_t>(limits.perSourceRate));
  EXPECT_LE(through, static_cast<std::size_t>(limits.perSourceRate) + 1);
  // A caller from there is turned away too, while the period lasts.
  Caller refused(sshCommand(fleet().account(), to, {"-tt", "-q", "-b", hasty}), kCallerEnv);
  const auto status = refused.waitExit(kExitLimit);
  EXPECT_TRUE(exitedWith(status, 255)) << describeStatus(status);

  std::vector<int> held;
  std::size_t refusedAtOnce = 0;
  for (int i = 0; i < limits.perSourceConnections + 5; ++i) {
    int s = -1;
    if (connectFrom(holding, to, &s) == "banner") {
      held.push_back(s);
    } else {
      ++refusedAtOnce;
    }
  }
  EXPECT_EQ(held.size(), static_cast<std::size_t>(limits.perSourceConnections));
  EXPECT_EQ(refusedAtOnce, 5U);

  // Meanwhile, everyone else gets in.
  Crowd others;
  EXPECT_EQ(callMany(others, 10), 10U);
  for (int s : held) ::close(s);
  std::printf(
      "fleet: %zu of %d connections in %lld ms from one address got through, %zu of %d "
      "held at once from another\n",
      through, limits.perSourceRate + 10, static_cast<long long>(took.count()), held.size(),
      limits.perSourceConnections + 5);
  quitAll(others.all(), "");
}

}  // namespace
}  // namespace nightjar::door
