/*
 * Checks the HTML made from a text screen, for one row and for all of them.
 */
#include "web/screen_markup.h"

#include <gtest/gtest.h>

namespace nightjar::web {
namespace {

// Colour 18 is 2 plus the blink bit 16, so its glyph joins the run of colour 2. The texts fill 1 +
// 6 + 2 + 1 = 10 cells, leaving 70 blanks in the last span.
TEST(ScreenMarkup, OneSpanPerColourRunWithTheGlyphsEscaped) {
  console::TextScreen screen;
  screen.clear();
  screen.setColour(15);
  screen.write("[");
  screen.setColour(2);
  screen.write("a<b&c>");
  screen.setColour(18);  // green, blinking: shown steady
  screen.write("\xC4\xB3");
  screen.setColour(7);
  screen.write("x");
  EXPECT_EQ(rowMarkup(screen, 1),
            "<span class=\"f15\">[</span><span class=\"f2\">a&lt;b&amp;c&gt;\u2500\u2502</span>"
            "<span class=\"f7\">x" +
                std::string(70, ' ') + "</span>");
}

TEST(ScreenMarkup, AWholeScreenIs25LinesOfEightyCells) {
  console::TextScreen screen;
  screen.clear();
  const std::string markup = screenMarkup(screen);
  // Newlines stand between rows, so 25 rows have 24.
  EXPECT_EQ(std::count(markup.begin(), markup.end(), '\n'), 24);
  EXPECT_EQ(markup.substr(0, markup.find('\n')),
            "<span class=\"f7\">" + std::string(80, ' ') + "</span>");
}

}  // namespace
}  // namespace nightjar::web
