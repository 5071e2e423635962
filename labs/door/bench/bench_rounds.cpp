/*
 * Sets up a benchmark's rounds from its arguments, ends a round by having its callers quit, and
 * turns tick counts into cores.
 */
#include "door/bench/bench_rounds.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>

#include "door/door_processes.h"

namespace nightjar::door {

std::vector<std::size_t> callerRounds(int argc, char** argv, std::vector<std::size_t> otherwise) {
  rlimit files{};
  ::getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = files.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &files);
  std::vector<std::size_t> counts;
  for (int i = 1; i < argc; ++i) counts.push_back(std::strtoul(argv[i], nullptr, 10));
  return counts.empty() ? otherwise : counts;
}

std::size_t quitRound(Crowd& crowd, const std::string& reader) {
  crowd.send("q");
  std::size_t failed = 0;
  for (Caller* c : crowd.all()) {
    if (!exitedWith(c->waitExit(std::chrono::seconds(60)), 0)) ++failed;
  }
  // Gives the readers up to about 30 s to go, in 3000 sleeps of 10 ms.
  for (int i = 0; i < 3000 && !readersRunning(reader).empty(); ++i) ::usleep(10000);
  return failed;
}

double cores(long ticks, std::chrono::seconds window) {
  // With 100 ticks a second, 240 ticks over 12 s are 0.2 cores.
  return static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK)) /
         static_cast<double>(window.count());
}

}  // namespace nightjar::door
