/*
 * Turns the screens of a read-through into plain text, trimming blanks at row ends and at the foot
 * of each screen.
 */
#include "reader/issue_text.h"

#include "console/cp437.h"

namespace nightjar::reader {

std::string issueText(const Issue& issue) {
  std::string out;
  bool first = true;
  for (const console::TextScreen& screen : readThrough(issue)) {
    if (!first) out += "\f\n";
    first = false;
    std::string rows;
    std::size_t kept = 0;  // the text up to the last row that is not blank
    for (int r = 1; r <= console::kTextRows; ++r) {
      int end = console::kColumns;
      while (end > 0 && screen.at(r, end).ch == ' ') --end;
      for (int c = 1; c <= end; ++c) rows += console::kCp437Utf8[screen.at(r, c).ch].view();
      // The 1 counts the newline added next: rows "a", "", "b", "" give kept = 5, which is
      // "a\n\nb\n".
      if (end > 0) kept = rows.size() + 1;
      rows += '\n';
    }
    out.append(rows, 0, kept);
  }
  return out;
}

}  // namespace nightjar::reader
