// Prints the first screen of the flow, the description screen shown at the first wait, as the
// web edition's grid draws it (web::screenMarkup: 25 rows, one a line), for `make web` to put
// into index.html: the page is served with the screen the reader then takes over unchanged.
// With --keys, the key row of that first wait instead (web::keyRowMarkup, one line), which the
// page is served with below the grid.
//
//   nightjar_web_first_screen [--keys]

#include <cstdio>
#include <string_view>
#include <vector>

#include "console/key_string.h"
#include "issue/issue.h"
#include "reader/read_through.h"
#include "web/key_row.h"
#include "web/screen_markup.h"

int main(int argc, char** argv) {
  const std::vector<nightjar::reader::Shown> shown =
      nightjar::reader::shownAlong(nightjar::issue::theIssue(), {});
  const bool keys = argc > 1 && std::string_view(argv[1]) == "--keys";
  std::fputs(keys ? nightjar::web::keyRowMarkup(shown.front().waitUp()).c_str()
                  : nightjar::web::screenMarkup(shown.front().screen, shown.front().speech).c_str(),
             stdout);
  std::fputs("\n", stdout);
  return 0;
}
