// Reads the whole issue through on the real reader in a pseudo-terminal and prints what a reader
// on a slow link or a laptop feels: idle CPU, key-to-screen time, bytes per screen against a full
// redraw, ncurses and the lower bound, start-up time and peak memory.
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "console/cp437.h"
#include "ncurses_reference.h"
#include "support/read_through.h"
#include "support/vterm_terminal.h"
#include "terminal/frame_encoder.h"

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
  double startupMs = 0;
  double idleCpuPercent = 0;
  std::vector<double> keyToScreenMs;
  std::vector<double> keyCpuMs;
  std::vector<std::size_t> bytes;
  double closingToExitMs = 0;
  long peakRssKiB = 0;
  int status = -1;
  std::string failure;
};

// Reads from the reader until libvterm shows `want`; returns the bytes it took.
bool readUntil(int master, testing::VtermTerminal& vt, const console::TextScreen& want,
               std::size_t& bytes, std::string& failure) {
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
    if (const std::string err = vt.feed({buf, static_cast<std::size_t>(n)}); !err.empty()) {
      failure = "output libvterm does not take: " + err;
      return false;
    }
  }
  return true;
}

ReaderRun runReader(const std::vector<testing::Step>& steps, double idleSeconds) {
  ReaderRun run;
  winsize ws{};
  ws.ws_row = console::kRows;
  ws.ws_col = console::kColumns;
  int master = -1;
  const auto t0 = Clock::now();
  const pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
  if (pid == 0) {
    ::setenv("TERM", "xterm-256color", 1);
    ::execl(NIGHTJAR_BINARY, "nightjar", static_cast<char*>(nullptr));
    std::_Exit(127);
  }
  testing::VtermTerminal vt;
  std::size_t bytes = 0;
  if (!readUntil(master, vt, steps[0].screen, bytes, run.failure)) return run;
  run.startupMs = msSince(t0);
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
  char buf[4096];
  while (::read(master, buf, sizeof buf) > 0) {
  }
  rusage usage{};
  int status = 0;
  ::wait4(pid, &status, 0, &usage);
  run.closingToExitMs = msSince(closingShown);
  run.peakRssKiB = usage.ru_maxrss;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  ::close(master);
  return run;
}

std::vector<std::size_t> fullRedrawBytes(const std::vector<testing::Step>& steps) {
  std::vector<std::size_t> out;
  for (const testing::Step& step : steps) {
    terminal::FrameEncoder encoder;
    std::string bytes;
    encoder.encode(step.screen, bytes);
    out.push_back(bytes.size());
  }
  return out;
}

// The UTF-8 bytes of the cells that change from one screen to the next: no terminal program
// can send less than the glyphs themselves.
std::vector<std::size_t> lowerBound(const std::vector<testing::Step>& steps) {
  std::vector<std::size_t> out;
  console::TextScreen blank;
  blank.clear();
  const console::TextScreen* before = &blank;
  for (const testing::Step& step : steps) {
    std::size_t n = 0;
    for (int r = 1; r <= console::kRows; ++r) {
      for (int c = 1; c <= console::kColumns; ++c) {
        const console::Cell& a = before->at(r, c);
        const console::Cell& b = step.screen.at(r, c);
        if (a.ch != b.ch || (b.ch != ' ' && a.fg != b.fg)) {
          n += console::kCp437Utf8[b.ch].size;
        }
      }
    }
    out.push_back(n);
    before = &step.screen;
  }
  return out;
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const auto at = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(at, v.size() - 1)];
}

std::size_t sum(const std::vector<std::size_t>& v) {
  std::size_t s = 0;
  for (std::size_t x : v) s += x;
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  const double idleSeconds = argc > 1 ? std::atof(argv[1]) : 5.0;
  const std::vector<testing::Step> steps = testing::readThrough();
  const ReaderRun run = runReader(steps, idleSeconds);
  if (!run.failure.empty()) {
    std::fprintf(stderr, "benchmark failed: %s\n", run.failure.c_str());
    return 1;
  }
  const auto full = fullRedrawBytes(steps);
  const auto bound = lowerBound(steps);
  const auto curses = bench::ncursesBytes(steps);

  std::printf("nightjar read-through: %zu screens, 80x25 xterm-256color pseudo-terminal\n\n",
              steps.size());
  std::printf("%-40s %12s %10s\n", "figure", "value", "goal");
  std::printf("%-40s %11.3f%% %10s\n", "idle CPU at a wait", run.idleCpuPercent, "< 0.1%");
  std::printf("%-40s %10.3f ms %10s\n", "key to complete screen, median",
              percentile(run.keyToScreenMs, 0.5), "");
  std::printf("%-40s %10.3f ms %10s\n", "key to complete screen, 99th pct",
              percentile(run.keyToScreenMs, 0.99), "");
  std::printf("%-40s %10.3f ms %10s\n", "reader CPU per key, median", percentile(run.keyCpuMs, 0.5),
              "< 1 ms");
  std::printf("%-40s %10.3f ms %10s\n", "reader CPU per key, 99th pct",
              percentile(run.keyCpuMs, 0.99), "< 1 ms");
  std::printf("%-40s %10.3f ms %10s\n", "start to first complete screen", run.startupMs, "< 2 ms");
  std::printf("%-40s %10.3f ms %10s\n", "closing screen to exit, query unanswered",
              run.closingToExitMs, "< 150 ms");
  std::printf("%-40s %9.2f MiB %10s\n", "peak resident memory",
              static_cast<double>(run.peakRssKiB) / 1024.0, "< 2 MiB");
  std::printf("%-40s %12d %10s\n", "exit status", run.status, "0");

  std::printf("\nbytes sent per screen change\n");
  std::printf("%-6s %-10s %10s %12s %10s %12s %8s\n", "step", "key", "nightjar", "full redraw",
              "ncurses", "lower bound", "ratio");
  for (std::size_t i = 0; i < steps.size(); ++i) {
    std::string key = steps[i].key == "\r" ? "Enter" : steps[i].key == " " ? "Space" : steps[i].key;
    const std::size_t c = i < curses.size() ? curses[i] : 0;
    std::printf("%-6zu %-10s %10zu %12zu %10zu %12zu %8.2f\n", i, key.c_str(), run.bytes[i],
                full[i], c, bound[i],
                bound[i] ? static_cast<double>(run.bytes[i]) / static_cast<double>(bound[i]) : 0.0);
  }
  const std::size_t ours = sum(run.bytes);
  std::printf("%-6s %-10s %10zu %12zu %10zu %12zu %8.2f\n", "total", "", ours, sum(full),
              sum(curses), sum(bound), static_cast<double>(ours) / static_cast<double>(sum(bound)));
  std::printf(
      "\ngoals: fewer bytes than ncurses (%s), within 1.3x the lower bound (%s)\n",
      ours < sum(curses) ? "met" : "NOT met",
      static_cast<double>(ours) <= 1.3 * static_cast<double>(sum(bound)) ? "met" : "NOT met");
  return 0;
}
