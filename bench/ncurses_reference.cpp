// The reference: a straightforward ncurses program that puts every cell of each screen and
// calls refresh(), leaving the cheapest way to the terminal to ncurses' own optimiser.
#include "ncurses_reference.h"

// Must come before the curses header, which otherwise may not declare cchar_t, setcchar and
// mvadd_wch.
#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <stdexcept>

#include "console/cp437.h"

namespace nightjar::bench {

namespace {

// PC colours keep blue in bit 0 and red in bit 2, curses the reverse: PC 4 is red, COLOR_RED is 1.
constexpr short kAnsiOfPc[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// Runs in the forked child and leaves through _Exit, so the parent's exit handlers and copied
// stdio buffers are not run or flushed twice.
[[noreturn]] void drawAll(const std::vector<Step>& steps, int markerFd) {
  std::setlocale(LC_ALL, "C.UTF-8");
  SCREEN* term = newterm("xterm-256color", stdout, stdin);
  if (term == nullptr) std::_Exit(2);
  // Raw mode delivers the single go byte without waiting for a newline; noecho keeps it out of the
  // counted output.
  raw();
  noecho();
  curs_set(0);
  start_color();
  // Pair 0 is reserved by curses, so colour pc uses pair pc + 1: pc 12 becomes pair 13 with
  // foreground 1 + 8 = 9.
  for (short pc = 0; pc < 16; ++pc) {
    const short fg = static_cast<short>(kAnsiOfPc[pc & 7] + (pc >= 8 ? 8 : 0));
    init_pair(static_cast<short>(pc + 1), fg, COLOR_BLACK);
  }
  for (const Step& step : steps) {
    char go = 0;
    if (::read(STDIN_FILENO, &go, 1) != 1) break;
    for (int r = 1; r <= console::kRows; ++r) {
      for (int c = 1; c <= console::kColumns; ++c) {
        const console::Cell& cell = step.screen.at(r, c);
        const wchar_t glyph[2] = {static_cast<wchar_t>(console::kCp437[cell.ch]), 0};
        cchar_t cc;
        setcchar(&cc, cell.ch < 0x20 ? L" " : glyph, A_NORMAL,
                 static_cast<short>((cell.fg & 15) + 1), nullptr);
        mvadd_wch(r - 1, c - 1, &cc);
      }
    }
    refresh();
    const char done = 1;
    (void)!::write(markerFd, &done, 1);
  }
  endwin();
  std::_Exit(0);
}

// Counts bytes until the descriptor stays silent for quietMs, ends or fails.
std::size_t drain(int fd, int quietMs) {
  std::size_t total = 0;
  char buf[65536];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, quietMs) <= 0) return total;
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) return total;
    total += static_cast<std::size_t>(n);
  }
}

}  // namespace

// Parent and child run in lockstep: a space on the pty releases one screen, a byte on the pipe
// reports its refresh done.
std::vector<std::size_t> ncursesBytes(const std::vector<Step>& steps) {
  int marker[2];
  if (::pipe(marker) != 0) throw std::runtime_error("pipe");
  winsize ws{};
  ws.ws_row = console::kRows;
  ws.ws_col = console::kColumns;
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
  if (pid < 0) throw std::runtime_error("forkpty");
  if (pid == 0) {
    ::close(marker[0]);
    drawAll(steps, marker[1]);
  }
  ::close(marker[1]);
  std::vector<std::size_t> bytes;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    (void)!::write(master, " ", 1);
    char done = 0;
    pollfd p{marker[0], POLLIN, 0};
    std::size_t got = 0;
    // Keep the pty drained while ncurses writes, or a large frame would block it.
    while (::poll(&p, 1, 0) == 0) got += drain(master, 5);
    // A child that ended early closes the pipe, so the result may hold fewer figures than steps.
    if (::read(marker[0], &done, 1) != 1) break;
    // The marker travels separately from the pty, so output of this screen may still be waiting
    // there.
    got += drain(master, 20);
    bytes.push_back(got);
  }
  ::kill(pid, SIGTERM);
  // What curses sends on closing is read but not counted.
  drain(master, 50);
  ::waitpid(pid, nullptr, 0);
  ::close(master);
  ::close(marker[0]);
  return bytes;
}

}  // namespace nightjar::bench
