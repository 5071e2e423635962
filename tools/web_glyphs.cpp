// Prints every character the issue puts on the screen, as the code points the web edition's
// font must hold ("U+0020,U+0021,..."): pyftsubset keeps exactly these glyphs. The screens are
// those of a whole read-through on the cell model, so nothing drawn can be missed.

#include <cstdio>
#include <set>

#include "console/cp437.h"
#include "support/read_through.h"

int main() {
  std::set<char32_t> used;
  for (const nightjar::testing::Step& step : nightjar::testing::readThrough()) {
    for (const nightjar::console::Cell& cell : step.screen.cells()) {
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
