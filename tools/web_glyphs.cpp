// Prints every character the issue puts on the screen, as the code points the web edition's
// font must hold ("U+0020,U+0021,..."): pyftsubset keeps exactly these glyphs. The screens are
// those of a whole read-through on the cell model, so nothing drawn can be missed.
// With --cp437 it prints instead the code point of every byte of code page 437, in byte order,
// for the PC font (tools/make-vga-font).

#include <cstdio>
#include <set>
#include <string_view>

#include "console/cp437.h"
#include "issue/issue.h"
#include "reader/read_through.h"

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--cp437") {
    for (std::size_t b = 0; b < nightjar::console::kCp437.size(); ++b) {
      std::printf("%sU+%04X", b == 0 ? "" : ",",
                  static_cast<unsigned>(nightjar::console::kCp437[b]));
    }
    std::printf("\n");
    return 0;
  }
  std::set<char32_t> used;
  for (const nightjar::console::TextScreen& screen :
       nightjar::reader::readThrough(nightjar::issue::theIssue())) {
    for (const nightjar::console::Cell& cell : screen.cells()) {
      used.insert(nightjar::console::kCp437[cell.ch]);
    }
  }
  const char* separator = "";
  for (const char32_t cp : used) {
    std::printf("%sU+%04X", separator, static_cast<unsigned>(cp));
    separator = ",";
  }
  std::printf("\n");
  return 0;
}
