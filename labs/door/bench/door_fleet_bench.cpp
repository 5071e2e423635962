// make door-fleet-bench: how many callers the door as a fleet holds on one machine. For each
// number of callers at once, all connect together through HAProxy (the shipped example) to the
// three door hosts, from ten callers an address, go to the menu and wait there; the table gives
// the first-screen times and what the balancer costs per connection. The ssh clients, the
// balancer and the three hosts share this machine's cores.
//
// Each caller takes two pseudo-terminals here, its client's and its reader's, so the kernel's
// limit (kernel.pty.max) is raised for the run and put back afterwards, also when the run fails
// or is interrupted.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "door/bench/bench_rounds.h"
#include "door/crowd.h"
#include "door/door_fleet.h"
#include "door/door_processes.h"
#include "door/scratch_files.h"
#include "e2e/expected_screen.h"

namespace nightjar::door {
namespace {

using std::chrono::seconds;

constexpr const char* kPtyMax = "/proc/sys/kernel/pty/max";
constexpr std::size_t kCallersPerAddress = 10;  // within the shipped per-address limits

// The limit as it was before the run, put back by the guard, or by the signal handler below.
long gPtyMaxBefore = 0;
char gPtyMaxText[32] = {};
std::size_t gPtyMaxLength = 0;

// What a signal that ends the run must not leave behind: HAProxy and the hosts' listeners (their
// sessions and readers end with the clients, which end as this process's terminals close).
pid_t gToKill[DoorFleet::kHosts + 1] = {};
char gUser[64] = {};

// Only what a signal handler may do: the limit put back, the processes killed, the account
// removed by userdel, and out.
void leaveOnSignal(int) {
  if (const int fd = ::open(kPtyMax, O_WRONLY); fd >= 0) {
    (void)!::write(fd, gPtyMaxText, gPtyMaxLength);
    ::close(fd);
  }
  for (pid_t p : gToKill) {
    if (p > 0) ::kill(p, SIGKILL);
  }
  if (gUser[0] != '\0') {
    if (const pid_t pid = ::fork(); pid == 0) {
      ::execl("/usr/sbin/userdel", "userdel", "-f", gUser, static_cast<char*>(nullptr));
      ::_exit(127);
    } else if (pid > 0) {
      ::waitpid(pid, nullptr, 0);
    }
  }
  ::_exit(1);
}

void restorePtyMax() {
  if (gPtyMaxBefore > 0) writeFile(kPtyMax, std::to_string(gPtyMaxBefore) + "\n", 0644);
}

struct PtyMaxRaised {
  explicit PtyMaxRaised(long wanted) {
    gPtyMaxBefore = std::atol(readFile(kPtyMax).c_str());
    gPtyMaxLength = static_cast<std::size_t>(
        std::snprintf(gPtyMaxText, sizeof gPtyMaxText, "%ld\n", gPtyMaxBefore));
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) ::signal(sig, leaveOnSignal);
    if (wanted > gPtyMaxBefore) writeFile(kPtyMax, std::to_string(wanted) + "\n", 0644);
  }
  ~PtyMaxRaised() { restorePtyMax(); }
  PtyMaxRaised(const PtyMaxRaised&) = delete;
  PtyMaxRaised& operator=(const PtyMaxRaised&) = delete;
};

double milliseconds(long ticks) {
  return static_cast<double>(ticks) * 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

long hostsTicks(DoorFleet& fleet) {
  long ticks = 0;
  for (std::size_t h = 0; h < DoorFleet::kHosts; ++h) {
    for (pid_t p : fleet.host(h).sshdProcesses(fleet.account().reader())) {
      ticks += cpuTicksWithEndedChildrenOf(p);
    }
  }
  return ticks;
}

long readersTicks(const std::vector<pid_t>& readers) {
  long ticks = 0;
  for (pid_t r : readers) ticks += cpuTicks(r);
  return ticks;
}

// HAProxy keeps the memory of connections that have ended for those to come, so each round's
// is counted from what it took before the first caller.
bool measure(DoorFleet& fleet, std::size_t n, std::size_t& firstAddress, long haproxyKiBBefore) {
  const pid_t haproxy = fleet.balancer().pid();
  const long haproxyTicksBefore = cpuTicks(haproxy);
  Crowd crowd;
  for (std::size_t i = 0; i < n; ++i) {
    crowd.add(fleet.call(DoorFleet::source(firstAddress + i / kCallersPerAddress)));
  }
  firstAddress += n / kCallersPerAddress + 1;  // the next round from addresses of its own
  const std::vector<double> first = crowd.waitForScreen(e2e::screenAfter(""), seconds(300));
  const auto missing = static_cast<std::size_t>(std::count(first.begin(), first.end(), -1.0));
  const double haproxyConnectMs =
      milliseconds(cpuTicks(haproxy) - haproxyTicksBefore) / static_cast<double>(n);
  const double haproxyKiB =
      static_cast<double>(residentKiB(haproxy) - haproxyKiBBefore) / static_cast<double>(n);
  const std::vector<std::size_t> perHost = fleet.readersPerHost();

  crowd.send("  ");
  const std::vector<double> menu = crowd.waitForScreen(e2e::screenAfter("  "), seconds(120));
  const std::vector<pid_t> readers = readersRunning(fleet.account().reader());

  long waitingHaproxy = -cpuTicks(haproxy);
  long waitingHosts = -hostsTicks(fleet);
  long waitingReaders = -readersTicks(readers);
  crowd.listen(kWaitingWindow);
  waitingHaproxy += cpuTicks(haproxy);
  waitingHosts += hostsTicks(fleet);
  waitingReaders += readersTicks(readers);

  const std::size_t failed = quitRound(crowd, fleet.account().reader());
  std::string spread;
  for (std::size_t h = 0; h < perHost.size(); ++h) {
    spread += (h == 0 ? "" : " / ") + std::to_string(perHost[h]);
  }
  std::printf(
      "| %zu | %s | %.0f / %.0f | %.2f | %.1f | %.4f | %.4f | %.4f | %zu |\n", n, spread.c_str(),
      percentile(first, 0.5), percentile(first, 0.99), haproxyConnectMs, haproxyKiB,
      cores(waitingHaproxy, kWaitingWindow), cores(waitingHosts, kWaitingWindow),
      cores(waitingReaders, kWaitingWindow),
      missing + failed + static_cast<std::size_t>(std::count(menu.begin(), menu.end(), -1.0)));
  std::fflush(stdout);
  return missing == 0 && failed == 0;
}

}  // namespace
}  // namespace nightjar::door

int main(int argc, char** argv) {
  using namespace nightjar::door;
  const std::vector<std::size_t> counts = callerRounds(argc, argv, {1000, 2000, 3000});

  // Two for each caller, what the rest of the machine has open, and the share the kernel keeps
  // for the first devpts instance (kernel.pty.reserve), which a container's cannot use.
  const long most = static_cast<long>(*std::max_element(counts.begin(), counts.end()));
  const long inUse = std::atol(readFile("/proc/sys/kernel/pty/nr").c_str());
  const long reserve = std::atol(readFile("/proc/sys/kernel/pty/reserve").c_str());
  const PtyMaxRaised ptys(2 * most + inUse + reserve + 256);

  DoorFleet fleet;
  const std::string& why = fleet.skipReason().empty() ? fleet.error() : fleet.skipReason();
  if (!why.empty()) {
    std::fprintf(stderr, "door-fleet-bench: %s\n", why.c_str());
    return 1;
  }
  if (!fleet.restore(seconds(20))) {
    std::fprintf(stderr, "door-fleet-bench: the hosts are not all up\n%s\n",
                 fleet.balancer().log().c_str());
    return 1;
  }
  std::printf(
      "callers at once through HAProxy to %zu hosts, on %ld cores (kernel.pty.max %s for the "
      "run); times in ms\n\n",
      DoorFleet::kHosts, ::sysconf(_SC_NPROCESSORS_ONLN),
      std::to_string(std::atol(readFile(kPtyMax).c_str())).c_str());
  std::printf(
      "| callers | per host | connect to first screen p50 / p99 | HAProxy CPU per connect (ms) | "
      "HAProxy RSS per caller (KiB) | HAProxy CPU waiting (cores) | sshd CPU waiting (cores) | "
      "readers' CPU waiting (cores) | failed |\n|---|---|---|---|---|---|---|---|---|\n");
  bool ok = true;
  for (std::size_t h = 0; h < DoorFleet::kHosts; ++h) gToKill[h] = fleet.host(h).pid();
  gToKill[DoorFleet::kHosts] = fleet.balancer().pid();
  fleet.account().user().copy(gUser, sizeof gUser - 1);
  std::size_t firstAddress = 0;
  const long idleKiB = residentKiB(fleet.balancer().pid());
  for (std::size_t n : counts) ok = measure(fleet, n, firstAddress, idleKiB) && ok;
  return ok ? 0 : 1;
}
