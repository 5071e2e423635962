#pragma once

// A process as /proc shows it, for the harnesses that watch the reader: its state, its parent,
// the CPU time it has taken, its peak memory and how much it has read.

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <sstream>
#include <string>

namespace nightjar::testing {

// The text of /proc/PID/NAME ("" once the process is gone). With plain read(2): a process that
// ends while its file is read gives ESRCH, which the standard streams turn into an exception.
inline std::string procFile(pid_t pid, const char* name) {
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

struct ProcessStat {
  char state = 0;  // R, S, T for stopped, Z; 0 when the process is gone
  pid_t parent = 0;
  long ticks = 0;       // user plus system CPU time, in clock ticks
  long childTicks = 0;  // the same for its children that have ended and been reaped
};

// /proc/PID/stat: the fields after the command name, which may itself hold spaces and parens.
inline ProcessStat statOf(pid_t pid) {
  const std::string all = procFile(pid, "stat");
  const std::size_t paren = all.rfind(')');
  ProcessStat s;
  if (paren == std::string::npos) return s;
  std::istringstream rest(all.substr(paren + 2));
  std::string field;
  long utime = 0;
  long cutime = 0;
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

// The one-letter state of a process (R, S, T for stopped, Z), or 0 when it is gone.
inline char processState(pid_t pid) {
  return statOf(pid).state;
}

// User plus system CPU time of a process, in clock ticks (0 when it is gone).
inline long cpuTicks(pid_t pid) {
  return statOf(pid).ticks;
}

// A figure in KiB from one of the /proc files of "Name: value kB" lines, such as status or
// smaps_rollup (0 when the process is gone).
inline long kibField(pid_t pid, const char* file, const std::string& name) {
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

// The peak resident memory of a process (VmHWM), in KiB (0 when it is gone). Of a child, this is
// its own figure; getrusage's ru_maxrss for it also counts what it held as a copy of its parent
// between fork and exec.
inline long peakResidentKiB(pid_t pid) {
  return kibField(pid, "status", "VmHWM:");
}

// Bytes the process has read so far, from any descriptor (-1 when it is gone).
inline long long bytesRead(pid_t pid) {
  std::istringstream io(procFile(pid, "io"));
  for (std::string key; io >> key;) {
    if (key == "rchar:") {
      long long n = 0;
      io >> n;
      return n;
    }
  }
  return -1;
}

}  // namespace nightjar::testing
