// make door-bench: how many callers one machine holds. For each number of callers at once, all
// connect together through a real sshd with the shipped settings, go to the menu and wait there;
// the table gives what the server side costs per caller. The ssh clients run on the same
// machine, so their key exchanges share its cores with sshd's.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "door/bench/bench_rounds.h"
#include "door/crowd.h"
#include "door/door_processes.h"
#include "door/door_server.h"
#include "e2e/expected_screen.h"

namespace nightjar::door {
namespace {

using std::chrono::seconds;

// CPU ticks sshd has spent so far, the pre-authentication children it has reaped included.
long sshdTicks(const DoorServer& server, const std::string& reader) {
  long ticks = 0;
  for (pid_t p : server.sshdProcesses(reader)) ticks += cpuTicksWithEndedChildrenOf(p);
  return ticks;
}

bool measure(const DoorAccount& account, const DoorServer& server, std::size_t n) {
  const long ticksBefore = sshdTicks(server, account.reader());
  Crowd crowd;
  for (std::size_t i = 0; i < n; ++i) {
    crowd.add(std::make_unique<Caller>(server.ssh({"-tt", "-q", "-e", "none"}), kCallerEnv));
  }
  const std::vector<double> first = crowd.waitForScreen(e2e::screenAfter(""), seconds(300));
  const auto missing = static_cast<std::size_t>(std::count(first.begin(), first.end(), -1.0));
  const double connectCpu = static_cast<double>(sshdTicks(server, account.reader()) - ticksBefore) *
                            1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK)) /
                            static_cast<double>(n);

  crowd.send("  ");
  const std::vector<double> menu = crowd.waitForScreen(e2e::screenAfter("  "), seconds(120));
  const std::vector<pid_t> readers = readersRunning(account.reader());
  long readerRss = 0;
  long readerPeak = 0;
  for (pid_t r : readers) {
    readerRss += residentKiB(r);
    readerPeak = std::max(readerPeak, peakResidentKiB(r));
  }
  long sshdPss = 0;
  for (pid_t p : server.sshdProcesses(account.reader())) sshdPss += proportionalKiB(p);

  long readerTicks = 0;
  for (pid_t r : readers) readerTicks -= cpuTicks(r);
  long waitingSshd = -sshdTicks(server, account.reader());
  crowd.listen(kWaitingWindow);
  for (pid_t r : readers) readerTicks += cpuTicks(r);
  waitingSshd += sshdTicks(server, account.reader());
  const std::size_t failed = quitRound(crowd, account.reader());
  const double count = static_cast<double>(std::max<std::size_t>(readers.size(), 1));
  std::printf(
      "| %zu | %zu | %.0f / %.0f | %.2f / %ld | %.4f | %.0f | %.0f | %.4f | %zu |\n", n,
      readers.size(), percentile(first, 0.5), percentile(first, 0.99),
      static_cast<double>(readerRss) / 1024.0 / count, readerPeak,
      cores(readerTicks, kWaitingWindow), connectCpu,
      static_cast<double>(sshdPss) / static_cast<double>(n), cores(waitingSshd, kWaitingWindow),
      missing + failed + static_cast<std::size_t>(std::count(menu.begin(), menu.end(), -1.0)));
  std::fflush(stdout);
  return missing == 0 && failed == 0;
}

}  // namespace
}  // namespace nightjar::door

int main(int argc, char** argv) {
  using namespace nightjar::door;
  const std::vector<std::size_t> counts = callerRounds(argc, argv, {100, 250, 500});

  DoorAccount account;
  DoorOptions options;
  options.clientAliveInterval = 0;  // the shipped keepalive settings: they cost sshd CPU
  DoorServer server(account, options);
  if (!server.error().empty()) {
    std::fprintf(stderr, "door-bench: %s\n", server.error().c_str());
    return 1;
  }
  std::printf("callers at once on %ld cores; times in ms, memory in KiB unless said\n\n",
              ::sysconf(_SC_NPROCESSORS_ONLN));
  std::printf(
      "| callers | readers | connect to first screen p50 / p99 | reader RSS MiB avg / peak KiB "
      "| readers' CPU waiting (cores) | sshd CPU per connect (ms) | sshd PSS per caller | "
      "sshd CPU waiting (cores) | failed |\n|---|---|---|---|---|---|---|---|---|\n");
  bool ok = true;
  for (std::size_t n : counts) ok = measure(account, server, n) && ok;
  return ok ? 0 : 1;
}
