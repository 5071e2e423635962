// The snapshot's text form on its own, without the test framework, so tools that print screens
// (the emulator tour) write exactly what the golden files hold.
#include <cstdio>
#include <string>

#include "console/cp437.h"
#include "support/screen_snapshot.h"

namespace nightjar::testing {

std::string rowText(const console::TextScreen& screen, int row) {
  std::string out;
  for (int c = 1; c <= console::kColumns; ++c) {
    out += console::kCp437Utf8[screen.at(row, c).ch].view();
  }
  return out;
}

std::string snapshot(const console::TextScreen& screen) {
  std::string out;
  for (int r = 1; r <= console::kRows; ++r) {
    char label[8];
    std::snprintf(label, sizeof label, "%02d ", r);
    out += label;
    out += '|';
    out += rowText(screen, r);
    out += "| ";
    for (int c = 1; c <= console::kColumns; ++c) {
      const console::Cell& cell = screen.at(r, c);
      out += cell.ch == ' ' ? '.' : "0123456789abcdefghijklmnopqrstuv"[cell.fg];
    }
    out += '\n';
  }
  const console::Cursor cur = screen.cursor();
  out += "cursor " + std::to_string(cur.row) + "," + std::to_string(cur.column) + " colour " +
         std::to_string(screen.colour()) + "\n";
  return out;
}

}  // namespace nightjar::testing
