/*
 * Answers questions about running processes from /proc and reaps the orphans this process
 * inherits. Each query reads its files afresh through procFile, so two calls may see different
 * moments, and a vanished process yields zeros instead of an error. The one state kept between
 * calls is the set of pids registered with keepForWaiting, which reapAdopted leaves alone.
 * Register a child before anything calls reapAdopted or gone, and drop it with doneWaiting once
 * its status has been collected.
 */
#include "door/door_processes.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

namespace nightjar::door {

namespace {

// State 0 means the stat file could not be read; gone relies on that.
struct Stat {
  char state = 0;
  pid_t parent = 0;
  long ticks = 0;
  long childTicks = 0;
};

}  // namespace

// With plain read(2): a process that ends while its file is read gives ESRCH, which the
// standard streams turn into an exception.
std::string procFile(pid_t pid, const char* name) {
  std::string text;
  const std::string path = "/proc/" + std::to_string(pid) + "/" + name;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

namespace {

// /proc/PID/stat: the fields after the command name, which may itself hold spaces and parens.
Stat statOf(pid_t pid) {
  const std::string all = procFile(pid, "stat");
  // The last paren ends the name: in "7 (a) b) S 1" the rest starts at "S", two characters on.
  const std::size_t paren = all.rfind(')');
  Stat s;
  if (paren == std::string::npos) return s;
  std::istringstream rest(all.substr(paren + 2));
  std::string field;
  long utime = 0;
  long cutime = 0;
  // Fields count from 1, so the state is 3; user and system ticks are summed in pairs, 14 with 15
  // and 16 with 17.
  for (int i = 3; i <= 17 && rest >> field; ++i) {
    if (i == 3) s.state = field[0];
    if (i == 4) s.parent = static_cast<pid_t>(std::stol(field));
    if (i == 14) utime = std::stol(field);
    if (i == 15) s.ticks = utime + std::stol(field);
    if (i == 16) cutime = std::stol(field);
    if (i == 17) s.childTicks = cutime + std::stol(field);
  }
  return s;
}

std::vector<pid_t> allProcesses() {
  std::vector<pid_t> pids;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return pids;
  while (const dirent* entry = ::readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    // Drops entries such as "self", which parses as 0, and names with anything after the digits.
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
    // readlink adds no terminator, hence the length; the match is exact, so the caller must pass
    // the resolved absolute path.
    if (n > 0 && std::string(target, static_cast<std::size_t>(n)) == reader &&
        statOf(pid).state != 'Z') {
      readers.push_back(pid);
    }
  }
  return readers;
}

// Walks one snapshot of parent links, leaving out root itself; a process whose parent has ended
// hangs under its new parent and may be missed.
std::vector<pid_t> descendants(pid_t root) {
  std::multimap<pid_t, pid_t> children;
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

namespace {

// The name must include its colon, since whole words are compared; an absent field gives 0.
long kibField(pid_t pid, const char* file, const std::string& name) {
  std::istringstream in(procFile(pid, file));
  std::string key;
  while (in >> key) {
    if (key == name) {
      long kib = 0;
      in >> kib;
      return kib;
    }
  }
  return 0;
}

}  // namespace

long peakResidentKiB(pid_t pid) {
  return kibField(pid, "status", "VmHWM:");
}

long residentKiB(pid_t pid) {
  return kibField(pid, "status", "VmRSS:");
}

// Shared pages are divided among their users, so summing over processes does not count them
// repeatedly.
long proportionalKiB(pid_t pid) {
  return kibField(pid, "smaps_rollup", "Pss:");
}

char stateOf(pid_t pid) {
  return statOf(pid).state;
}

long cpuTicksOf(pid_t pid) {
  return statOf(pid).ticks;
}

// The kernel adds a child's ticks only once it has been waited for, so running children are not
// included.
long cpuTicksWithEndedChildrenOf(pid_t pid) {
  const Stat s = statOf(pid);
  return s.ticks + s.childTicks;
}

void keepForWaiting(pid_t pid) {
  ownChildren().insert(pid);
}

void doneWaiting(pid_t pid) {
  ownChildren().erase(pid);
}

// Reaping a registered child here would take the exit status its owner still has to collect.
void reapAdopted() {
  const pid_t self = ::getpid();
  for (pid_t pid : allProcesses()) {
    if (ownChildren().count(pid) != 0) continue;
    const Stat s = statOf(pid);
    if (s.parent == self && s.state == 'Z') ::waitpid(pid, nullptr, WNOHANG);
  }
}

// Reaps first, because a zombie still has a stat entry and would look present; a registered child
// stays so until its owner waits for it.
bool gone(pid_t pid) {
  reapAdopted();
  return statOf(pid).state == 0;
}

}  // namespace nightjar::door
