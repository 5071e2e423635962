// make door-bench: how many callers one machine holds. For each number of callers at once, all
// connect together through a real sshd with the shipped settings, go to the menu and wait there;
// the table gives what the server side costs per caller. The ssh clients run on the same
// machine, so their key exchanges share its cores with sshd's.

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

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

double cores(long ticks, double seconds) {
  return static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK)) / seconds;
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

  // Longer than the shipped ClientAliveInterval, so that each session's keepalive falls inside.
  constexpr double kWindow = 12.0;
  long readerTicks = 0;
  for (pid_t r : readers) readerTicks -= cpuTicks(r);
  long waitingSshd = -sshdTicks(server, account.reader());
  crowd.listen(seconds(static_cast<int>(kWindow)));
  for (pid_t r : readers) readerTicks += cpuTicks(r);
  waitingSshd += sshdTicks(server, account.reader());

  crowd.send("q");
  std::size_t failed = 0;
  for (Caller* c : crowd.all()) {
    if (!exitedWith(c->waitExit(seconds(60)), 0)) ++failed;
  }
  // The next round starts with nobody left from this one.
  for (int i = 0; i < 3000 && !readersRunning(account.reader()).empty(); ++i) ::usleep(10000);
  const double count = static_cast<double>(std::max<std::size_t>(readers.size(), 1));
  std::printf(
      "| %zu | %zu | %.0f / %.0f | %.2f / %ld | %.4f | %.0f | %.0f | %.4f | %zu |\n", n,
      readers.size(), percentile(first, 0.5), percentile(first, 0.99),
      static_cast<double>(readerRss) / 1024.0 / count, readerPeak, cores(readerTicks, kWindow),
      connectCpu, static_cast<double>(sshdPss) / static_cast<double>(n),
      cores(waitingSshd, kWindow),
      missing + failed + static_cast<std::size_t>(std::count(menu.begin(), menu.end(), -1.0)));
  std::fflush(stdout);
  return missing == 0 && failed == 0;
}

}  // namespace
}  // namespace nightjar::door

int main(int argc, char** argv) {
  using namespace nightjar::door;
  std::vector<std::size_t> counts;
  for (int i = 1; i < argc; ++i) counts.push_back(std::strtoul(argv[i], nullptr, 10));
  if (counts.empty()) counts = {100, 250, 500};
  // Two descriptors per caller here, and as many again in sshd, which inherits the limit.
  rlimit files{};
  ::getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = files.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &files);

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
