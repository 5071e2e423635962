// Prints the first screen of the flow, the description screen shown at the first wait, as the
// web edition's grid draws it (web::screenMarkup: 25 rows, one a line), for `make web` to put
// into index.html: the page is served with the screen the reader then takes over unchanged.

#include <cstdio>
#include <vector>

#include "console/key_string.h"
#include "issue/issue.h"
#include "reader/read_through.h"
#include "web/screen_markup.h"

int main() {
  const std::vector<nightjar::reader::Shown> shown =
      nightjar::reader::shownAlong(nightjar::issue::theIssue(), {});
  std::fputs(nightjar::web::screenMarkup(shown.front().screen, shown.front().speech).c_str(),
             stdout);
  std::fputs("\n", stdout);
  return 0;
}
