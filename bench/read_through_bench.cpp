// Reads the whole issue through on the real reader in a pseudo-terminal and prints what a reader
// on a slow link or a laptop feels: idle CPU, key-to-screen time, bytes per screen against the
// byte floor, a cell-by-cell redraw, a full redraw and ncurses, start-up time and page faults
// against a program that only writes the first frame, peak memory, and what a flood of keys costs
// it.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "issue/issue.h"
#include "ncurses_reference.h"
#include "protocol/frame_encoder.h"
#include "reader/read_through.h"
#include "screen_change_cost.h"
#include "support/proc_stat.h"
#include "support/read_through.h"
#include "support/scripted_keyboard.h"
#include "support/vterm_terminal.h"

namespace {

using namespace nightjar;
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// CPU time the process has used, in nanoseconds (scheduler accounting, finer than clock ticks).
long long cpuNs(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  long long ns = 0;
  in >> ns;
  return ns;
}

struct ReaderRun {
  std::string firstFrame;
  double idleCpuPercent = 0;
  std::vector<double> keyToScreenMs;
  std::vector<double> keyCpuMs;
  std::vector<std::size_t> bytes;
  double closingToExitMs = 0;
  long peakRssKiB = 0;
  int status = -1;
  std::string failure;
};

// Reads from the reader until libvterm shows `want`; adds up the bytes it took, and keeps them in
// `kept` if asked.
bool readUntil(int master, testing::VtermTerminal& vt, const console::TextScreen& want,
               std::size_t& bytes, std::string& failure, std::string* kept = nullptr) {
  char buf[65536];
  while (!vt.differenceFrom(want).empty()) {
    pollfd p{master, POLLIN, 0};
    if (::poll(&p, 1, 3000) <= 0) {
      failure = "timed out waiting for a screen: " + vt.differenceFrom(want);
      return false;
    }
    const ssize_t n = ::read(master, buf, sizeof buf);
    if (n <= 0) {
      failure = "the reader's output ended early";
      return false;
    }
    bytes += static_cast<std::size_t>(n);
    if (kept != nullptr) kept->append(buf, static_cast<std::size_t>(n));
    if (const std::string err = vt.feed({buf, static_cast<std::size_t>(n)}); !err.empty()) {
      failure = "output libvterm does not take: " + err;
      return false;
    }
  }
  return true;
}

// Starts `path` (with one argument, if given) on an 80x25 pseudo-terminal.
pid_t spawn(const char* path, const char* argument, int& master) {
  winsize ws{};
  ws.ws_row = console::kRows;
  ws.ws_col = console::kColumns;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
  if (pid == 0) {
    ::setenv("TERM", "xterm-256color", 1);
    ::execl(path, path, argument, static_cast<char*>(nullptr));
    std::_Exit(127);
  }
  return pid;
}

ReaderRun runReader(const std::vector<testing::Step>& steps, double idleSeconds) {
  ReaderRun run;
  int master = -1;
  const pid_t pid = spawn(NIGHTJAR_BINARY, nullptr, master);
  testing::VtermTerminal vt;
  std::size_t bytes = 0;
  if (!readUntil(master, vt, steps[0].screen, bytes, run.failure, &run.firstFrame)) return run;
  run.bytes.push_back(bytes);

  // Sitting at the first screen, reading it.
  const long long idle0 = cpuNs(pid);
  std::this_thread::sleep_for(std::chrono::duration<double>(idleSeconds));
  run.idleCpuPercent = static_cast<double>(cpuNs(pid) - idle0) / (idleSeconds * 1e9) * 100.0;

  for (std::size_t i = 1; i < steps.size(); ++i) {
    bytes = 0;
    const long long cpu0 = cpuNs(pid);
    const auto k0 = Clock::now();
    (void)!::write(master, steps[i].key.data(), steps[i].key.size());
    const bool last = i + 1 == steps.size();
    if (!readUntil(master, vt, steps[i].screen, bytes, run.failure)) return run;
    run.keyToScreenMs.push_back(msSince(k0));
    if (!last) run.keyCpuMs.push_back(static_cast<double>(cpuNs(pid) - cpu0) / 1e6);
    run.bytes.push_back(bytes);
  }
  // The closing screen is up; the reader hands the terminal back and ends. This terminal never
  // answers the start-up query, so the reader first waits its while for a late answer.
  const auto closingShown = Clock::now();
  // The reader's own peak, from /proc while it waits: ru_maxrss would count this benchmark's
  // copy of itself between fork and exec too.
  run.peakRssKiB = testing::peakResidentKiB(pid);
  char buf[4096];
  while (::read(master, buf, sizeof buf) > 0) {
  }
  rusage usage{};
  int status = 0;
  ::wait4(pid, &status, 0, &usage);
  run.closingToExitMs = msSince(closingShown);
  if (run.peakRssKiB <= 0) run.peakRssKiB = usage.ru_maxrss;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  ::close(master);
  return run;
}

struct FloodRun {
  double megabytes = 0;   // typed
  double cpuPercent = 0;  // of one core, over the flood
  double nextKeyMs = 0;   // from the key typed right after it to its screen complete
  long peakRssKiB = 0;    // by the end of the flood
  long resizes = 0;       // window-size changes of the storm
  double stormCpuPercent = 0;
  std::string failure;
};

double percentOfACore(long long cpuNs, Clock::time_point since) {
  const double wall = std::chrono::duration<double>(Clock::now() - since).count();
  return wall > 0 ? static_cast<double>(cpuNs) / 1e9 / wall * 100.0 : 0.0;
}

// The reader at the menu while a key it ignores (x) is typed for `seconds` as fast as the
// terminal takes it: how much was typed, the CPU the reader spent meanwhile, how soon it answers
// the key typed right after (1, behind what is still queued), and its peak memory by then (its
// own figure from /proc: ru_maxrss would count the bench's own copy between fork and exec). Then
// a storm of window-size changes for as long, at the menu again, and the CPU it cost.
FloodRun floodReader(const std::vector<testing::Step>& steps, double seconds) {
  FloodRun run;
  int master = -1;
  const pid_t pid = spawn(NIGHTJAR_BINARY, nullptr, master);
  testing::VtermTerminal vt;
  std::size_t bytes = 0;
  const auto fail = [&](std::string why) {
    run.failure = "flood: " + why;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ::close(master);
    return run;
  };
  const auto screenAfter = [](std::string_view keys) {
    return reader::screensAlong(issue::theIssue(), testing::typed(keys)).back();
  };
  if (!readUntil(master, vt, steps[0].screen, bytes, run.failure)) return fail(run.failure);
  (void)!::write(master, "  ", 2);
  if (!readUntil(master, vt, steps[2].screen, bytes, run.failure)) return fail(run.failure);

  const std::string keys(4096, 'x');
  const int flags = ::fcntl(master, F_GETFL);
  ::fcntl(master, F_SETFL, flags | O_NONBLOCK);
  long long typed = 0;
  char buf[4096];
  const long long cpu0 = cpuNs(pid);
  const auto started = Clock::now();
  const auto until = started + std::chrono::duration<double>(seconds);
  while (Clock::now() < until) {
    pollfd p{master, POLLIN | POLLOUT, 0};
    if (::poll(&p, 1, 10) <= 0) continue;
    if ((p.revents & POLLIN) != 0 && ::read(master, buf, sizeof buf) <= 0) break;
    if ((p.revents & POLLOUT) != 0) {
      const ssize_t n = ::write(master, keys.data(), keys.size());
      if (n > 0) typed += n;
      if (n < 0 && errno != EAGAIN) break;
    }
  }
  ::fcntl(master, F_SETFL, flags);
  run.cpuPercent = percentOfACore(cpuNs(pid) - cpu0, started);
  run.megabytes = static_cast<double>(typed) / 1e6;
  const auto keyTyped = Clock::now();
  (void)!::write(master, "1", 1);
  if (!readUntil(master, vt, screenAfter("  1"), bytes, run.failure)) return fail(run.failure);
  run.nextKeyMs = msSince(keyTyped);
  run.peakRssKiB = testing::peakResidentKiB(pid);

  (void)!::write(master, "n", 1);
  if (!readUntil(master, vt, steps[2].screen, bytes, run.failure)) return fail(run.failure);
  const long long stormCpu0 = cpuNs(pid);
  const auto stormStarted = Clock::now();
  const auto stormUntil = stormStarted + std::chrono::duration<double>(seconds);
  while (Clock::now() < stormUntil) {
    winsize ws{static_cast<unsigned short>(run.resizes % 2 == 0 ? 24 : 25), 80, 0, 0};
    ::ioctl(master, TIOCSWINSZ, &ws);
    if (++run.resizes % 1024 == 0) {
      pollfd p{master, POLLIN, 0};
      while (::poll(&p, 1, 0) > 0) {
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0) break;
        (void)vt.feed({buf, static_cast<std::size_t>(n)});
      }
    }
  }
  run.stormCpuPercent = percentOfACore(cpuNs(pid) - stormCpu0, stormStarted);
  winsize whole{25, 80, 0, 0};
  ::ioctl(master, TIOCSWINSZ, &whole);

  (void)!::write(master, "q", 1);
  if (!readUntil(master, vt, screenAfter("  q"), bytes, run.failure)) return fail(run.failure);
  while (::read(master, buf, sizeof buf) > 0) {
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(master);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    run.failure = "flood: the reader did not exit with 0";
  return run;
}

// The read-through as the encoder sends it to a terminal of this kind, one frame after another.
std::size_t readThroughBytes(const std::vector<testing::Step>& steps,
                             protocol::FrameEncoder::Terminal terminal) {
  protocol::FrameEncoder encoder;
  encoder.setTerminal(terminal);
  std::size_t total = 0;
  for (const testing::Step& step : steps) {
    std::string bytes;
    encoder.encode(step.screen, bytes);
    total += bytes.size();
  }
  return total;
}

std::vector<std::size_t> fullRedrawBytes(const std::vector<testing::Step>& steps) {
  std::vector<std::size_t> out;
  for (const testing::Step& step : steps) {
    protocol::FrameEncoder encoder;
    std::string bytes;
    encoder.encode(step.screen, bytes);
    out.push_back(bytes.size());
  }
  return out;
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const auto at = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(at, v.size() - 1)];
}

// One figure per step, from what the step before it left (nothing known for the first).
template <typename Cost>
std::vector<std::size_t> perStep(const std::vector<testing::Step>& steps, Cost cost) {
  std::vector<std::size_t> out;
  const console::TextScreen* before = nullptr;
  for (const testing::Step& step : steps) {
    out.push_back(cost(before, step.screen));
    before = &step.screen;
  }
  return out;
}

struct StartRun {
  double ms = -1;        // from fork to the first screen complete
  long minorFaults = 0;  // page faults of the start, sitting at that screen (or ended)
  long majorFaults = 0;  // of those, the ones that had to wait for the disk
};

// One start of the reader or the first-frame program: the time from fork to `want` on the
// screen, and the page faults it took to get there and sit still (waiting for a key, or ended).
// Both count the same few faults of the forked copy of this benchmark before its exec.
StartRun timeToScreen(const char* path, const char* argument, const console::TextScreen& want,
                      std::string& failure) {
  const auto t0 = Clock::now();
  int master = -1;
  const pid_t pid = spawn(path, argument, master);
  testing::VtermTerminal vt;
  std::size_t bytes = 0;
  const bool shown = readUntil(master, vt, want, bytes, failure);
  StartRun run;
  if (shown) run.ms = msSince(t0);
  const auto settleBy = Clock::now() + std::chrono::milliseconds(200);
  for (char state = testing::processState(pid); state == 'R' && Clock::now() < settleBy;
       state = testing::processState(pid)) {
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  ::kill(pid, SIGKILL);
  rusage usage{};
  ::wait4(pid, nullptr, 0, &usage);
  run.minorFaults = usage.ru_minflt;
  run.majorFaults = usage.ru_majflt;
  ::close(master);
  return run;
}

struct Startup {
  double readerMs = 0;
  double floorMs = 0;
  double readerMinorFaults = 0;
  double floorMinorFaults = 0;
  double readerMajorFaults = 0;
  double floorMajorFaults = 0;
};

// Both start-ups, taken in turn so that both see the same machine, and the median of each. Which
// of the two goes first alternates, so neither always starts on the caches the other has just
// left behind.
Startup timeStartups(const console::TextScreen& first, const std::string& firstFrame, int times,
                     std::string& failure) {
  std::vector<double> reader;
  std::vector<double> floor;
  std::vector<double> readerFaults;
  std::vector<double> floorFaults;
  std::vector<double> readerMajor;
  std::vector<double> floorMajor;
  for (int i = 0; i < times && failure.empty(); ++i) {
    const auto startReader = [&] { return timeToScreen(NIGHTJAR_BINARY, nullptr, first, failure); };
    const auto startFloor = [&] {
      return timeToScreen(FIRST_FRAME_FLOOR_BINARY, firstFrame.c_str(), first, failure);
    };
    StartRun r;
    StartRun f;
    if (i % 2 == 0) {
      r = startReader();
      f = startFloor();
    } else {
      f = startFloor();
      r = startReader();
    }
    reader.push_back(r.ms);
    floor.push_back(f.ms);
    readerFaults.push_back(static_cast<double>(r.minorFaults));
    floorFaults.push_back(static_cast<double>(f.minorFaults));
    readerMajor.push_back(static_cast<double>(r.majorFaults));
    floorMajor.push_back(static_cast<double>(f.majorFaults));
  }
  return Startup{percentile(reader, 0.5),       percentile(floor, 0.5),
                 percentile(readerFaults, 0.5), percentile(floorFaults, 0.5),
                 percentile(readerMajor, 0.5),  percentile(floorMajor, 0.5)};
}

std::size_t sum(const std::vector<std::size_t>& v) {
  std::size_t s = 0;
  for (std::size_t x : v) s += x;
  return s;
}

double ratio(std::size_t a, std::size_t b) {
  return b ? static_cast<double>(a) / static_cast<double>(b) : 0.0;
}

}  // namespace

// Arguments: the seconds to sit at a wait (5), how many start-ups to time (201), and the seconds
// of the key flood (2).
int main(int argc, char** argv) {
  const double idleSeconds = argc > 1 ? std::atof(argv[1]) : 5.0;
  const int startups = argc > 2 ? std::max(1, std::atoi(argv[2])) : 201;
  const double floodSeconds = argc > 3 ? std::atof(argv[3]) : 10.0;
  const std::vector<testing::Step> steps = testing::tour();
  const ReaderRun run = runReader(steps, idleSeconds);
  std::string failure = run.failure;
  const Startup startup = failure.empty()
                              ? timeStartups(steps[0].screen, run.firstFrame, startups, failure)
                              : Startup{};
  const FloodRun flood = failure.empty() ? floodReader(steps, floodSeconds) : FloodRun{};
  if (failure.empty()) failure = flood.failure;
  if (!failure.empty()) {
    std::fprintf(stderr, "benchmark failed: %s\n", failure.c_str());
    return 1;
  }
  const auto full = fullRedrawBytes(steps);
  const auto floor = perStep(steps, bench::byteFloor);
  const auto cells = perStep(steps, bench::cellByCellBytes);
  const auto curses = bench::ncursesBytes(steps);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const std::size_t c = i < curses.size() ? curses[i] : 0;
    if (floor[i] > run.bytes[i] || (c > 0 && floor[i] > c)) {
      std::fprintf(stderr, "benchmark failed: step %zu sends fewer bytes than its floor\n", i);
      return 1;
    }
  }
  const double startupRatio = startup.floorMs > 0 ? startup.readerMs / startup.floorMs : 0.0;

  std::printf("nightjar read-through: %zu screens, 80x25 xterm-256color pseudo-terminal\n\n",
              steps.size());
  std::printf("%-44s %12s %10s\n", "figure", "value", "goal");
  std::printf("%-44s %11.3f%% %10s\n", "idle CPU at a wait", run.idleCpuPercent, "< 0.1%");
  std::printf("%-44s %10.3f ms %10s\n", "key to complete screen, median",
              percentile(run.keyToScreenMs, 0.5), "");
  std::printf("%-44s %10.3f ms %10s\n", "key to complete screen, 99th pct",
              percentile(run.keyToScreenMs, 0.99), "");
  std::printf("%-44s %10.3f ms %10s\n", "reader CPU per key, median", percentile(run.keyCpuMs, 0.5),
              "< 1 ms");
  std::printf("%-44s %10.3f ms %10s\n", "reader CPU per key, 99th pct",
              percentile(run.keyCpuMs, 0.99), "< 1 ms");
  std::printf("%-44s %10.3f ms %10s\n", "start to first complete screen, median", startup.readerMs,
              "< 2 ms");
  std::printf("%-44s %10.3f ms %10s\n", "  exec + one write of that frame, median", startup.floorMs,
              "");
  std::printf("%-44s %12.2f %10s\n", "  start-up / its floor", startupRatio, "<= 1.10");
  std::printf("%-44s %12.0f %10s\n", "  page faults of a start, median", startup.readerMinorFaults,
              "");
  std::printf("%-44s %12.0f %10s\n", "  page faults of its floor, median", startup.floorMinorFaults,
              "");
  const std::string fromDisk = std::to_string(static_cast<long>(startup.readerMajorFaults)) +
                               " / " + std::to_string(static_cast<long>(startup.floorMajorFaults));
  std::printf("%-44s %12s %10s\n", "  of those read from disk, reader / floor", fromDisk.c_str(),
              "");
  std::printf("%-44s %10.3f ms %10s\n", "closing screen to exit, query unanswered",
              run.closingToExitMs, "< 150 ms");
  std::printf("%-44s %9.2f MiB %10s\n", "peak resident memory",
              static_cast<double>(run.peakRssKiB) / 1024.0, "< 2 MiB");
  std::printf("%-44s %12d %10s\n", "exit status", run.status, "0");
  std::printf("%-44s %9.1f MB %10s\n", "key flood at the menu, typed", flood.megabytes, "");
  std::printf("%-44s %11.2f%% %10s\n", "  reader CPU over it, of one core", flood.cpuPercent,
              "<= 5%");
  std::printf("%-44s %10.1f ms %10s\n", "  the key typed right after it, answered in",
              flood.nextKeyMs, "<= 50 ms");
  std::printf("%-44s %9.2f MiB %10s\n", "  peak resident memory under it",
              static_cast<double>(flood.peakRssKiB) / 1024.0, "< 2 MiB");
  std::printf("%-44s %12ld %10s\n", "window-size storm at the menu, changes", flood.resizes, "");
  std::printf("%-44s %11.2f%% %10s\n", "  reader CPU over it, of one core", flood.stormCpuPercent,
              "<= 5%");

  std::printf("\nbytes sent per screen change\n");
  std::printf("%-6s %-6s %9s %9s %13s %12s %9s\n", "step", "key", "nightjar", "floor",
              "cell-by-cell", "full redraw", "ncurses");
  for (std::size_t i = 0; i < steps.size(); ++i) {
    std::string key = steps[i].key == "\r" ? "Enter" : steps[i].key == " " ? "Space" : steps[i].key;
    const std::size_t c = i < curses.size() ? curses[i] : 0;
    std::printf("%-6zu %-6s %9zu %9zu %13zu %12zu %9zu\n", i, key.c_str(), run.bytes[i], floor[i],
                cells[i], full[i], c);
  }
  const std::size_t ours = sum(run.bytes);
  std::printf("%-6s %-6s %9zu %9zu %13zu %12zu %9zu\n", "total", "", ours, sum(floor), sum(cells),
              sum(full), sum(curses));
  std::printf("%-6s %-6s %9.2f %9.2f %13.2f %12.2f %9.2f\n", "ratio", "", 1.0,
              ratio(sum(floor), ours), ratio(sum(cells), ours), ratio(sum(full), ours),
              ratio(sum(curses), ours));
  std::printf("\nnightjar / ncurses %.3f (goal <= 0.85), / floor %.3f, / cell-by-cell %.3f\n",
              ratio(ours, sum(curses)), ratio(ours, sum(floor)), ratio(ours, sum(cells)));
  // For BBS callers on modems: the same read-through in code page 437 and ANSI-BBS, and the time
  // each takes at 2400 and 9600 baud (ten bits a byte, with the start and stop bits).
  const std::size_t utf8 = readThroughBytes(steps, {});
  const std::size_t cp437 = readThroughBytes(steps, {.cp437 = true});
  std::printf("\nthe read-through on a modem%24s %10s %10s\n", "bytes", "2400 baud", "9600 baud");
  for (const auto& [name, bytes] :
       {std::pair<const char*, std::size_t>{"UTF-8", utf8}, {"code page 437 (ANSI-BBS)", cp437}}) {
    std::printf("  %-48s %9zu %9.1f s %9.1f s\n", name, bytes,
                static_cast<double>(bytes) * 10 / 2400, static_cast<double>(bytes) * 10 / 9600);
  }
  std::printf("goals: bytes <= 0.85 of ncurses (%s), start-up <= 1.10 of its floor (%s)\n",
              ratio(ours, sum(curses)) <= 0.85 ? "met" : "NOT met",
              startupRatio <= 1.10 ? "met" : "NOT met");
  return 0;
}
