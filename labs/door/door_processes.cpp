/*
 * Answers questions about processes by reading /proc afresh on each call, so two calls can see
 * different trees. Pids given to keepForWaiting sit in one process-wide set that reapAdopted
 * passes over, which keeps their exit status for whoever started them.
 */
#include "door/door_processes.h"

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <set>

namespace nightjar::door {

using testing::statOf;

namespace {

std::vector<pid_t> allProcesses() {
  std::vector<pid_t> pids;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return pids;
  while (const dirent* entry = ::readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    // Process directories have purely numeric names: 1234 passes, while "self" converts to 0 and
    // is dropped.
    if (pid > 0 && *end == '\0') pids.push_back(static_cast<pid_t>(pid));
  }
  ::closedir(proc);
  return pids;
}

std::set<pid_t>& ownChildren() {
  static std::set<pid_t> pids;
  return pids;
}

}  // namespace

void execOrExit(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  ::execvp(args[0], args.data());
  ::_exit(127);
}

std::vector<pid_t> readersRunning(const std::string& reader) {
  std::vector<pid_t> readers;
  for (pid_t pid : allProcesses()) {
    char target[4096];
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target);
    // readlink adds no terminating zero, so the length it returns bounds the string; a link that
    // cannot be read gives -1 and is skipped.
    if (n > 0 && std::string(target, static_cast<std::size_t>(n)) == reader &&
        statOf(pid).state != 'Z') {
      readers.push_back(pid);
    }
  }
  return readers;
}

std::vector<pid_t> descendants(pid_t root) {
  std::multimap<pid_t, pid_t> children;
  // Parents are looked up once and the tree is walked from that map: with 10 the parent of 20 and
  // 20 of 30, root 10 gives 20 and 30.
  for (pid_t pid : allProcesses()) children.emplace(statOf(pid).parent, pid);
  std::vector<pid_t> found;
  std::vector<pid_t> todo = {root};
  while (!todo.empty()) {
    const pid_t parent = todo.back();
    todo.pop_back();
    const auto [first, last] = children.equal_range(parent);
    for (auto it = first; it != last; ++it) {
      found.push_back(it->second);
      todo.push_back(it->second);
    }
  }
  return found;
}

using testing::kibField;

long residentKiB(pid_t pid) {
  return kibField(pid, "status", "VmRSS:");
}

long proportionalKiB(pid_t pid) {
  return kibField(pid, "smaps_rollup", "Pss:");
}

long cpuTicksWithEndedChildrenOf(pid_t pid) {
  const testing::ProcessStat s = statOf(pid);
  return s.ticks + s.childTicks;
}

void keepForWaiting(pid_t pid) {
  ownChildren().insert(pid);
}

void doneWaiting(pid_t pid) {
  ownChildren().erase(pid);
}

void reapAdopted() {
  const pid_t self = ::getpid();
  for (pid_t pid : allProcesses()) {
    if (ownChildren().count(pid) != 0) continue;
    const testing::ProcessStat s = statOf(pid);
    if (s.parent == self && s.state == 'Z') ::waitpid(pid, nullptr, WNOHANG);
  }
}

bool gone(pid_t pid) {
  reapAdopted();
  return statOf(pid).state == 0;
}

}  // namespace nightjar::door
