/*
 * Checks the HTML a text screen becomes, both as coloured characters and as words for a screen
 * reader. A test writes coloured runs into a TextScreen and, where a row is art or a title, says
 * so in a ScreenSpeech. rowReadings works out from the two how each row is to be read, and
 * rowMarkup turns one row and its reading into spans, with a spoken copy in front where the spans
 * would read badly. The last test takes whole screens of the issue through screenMarkup.
 */
#include "web/screen_markup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/read_through.h"

namespace nightjar::web {
namespace {

using console::RowSpeech;
using Kind = console::RowSpeech::Kind;

TEST(ScreenMarkup, OneSpanPerColourRunWithTheGlyphsEscaped) {
  console::TextScreen screen;
  screen.clear();
  screen.setColour(15);
  screen.write("[ ");
  screen.setColour(2);
  screen.write("a<b&c>");
  // 18 is 16 + 2: with the blink dropped the colour is 2 again, so these two glyphs must join the
  // f2 span before them, not open one of their own.
  screen.setColour(18);  // green, blinking: shown steady
  screen.write("\xC4\xB3");
  screen.setColour(7);
  screen.write(" x");
  // Rows count from 1 but readings from 0, so row 1 goes with reading [0]. The runs fill 2 + 6 + 2
  // + 2 = 12 cells; the 68 blanks left are colour 7 like the last run and stay in its span.
  EXPECT_EQ(rowMarkup(screen, 1, rowReadings(screen, {})[0]),
            "<span class=\"f15\">[ </span><span class=\"f2\">a&lt;b&amp;c&gt;\u2500\u2502</span>"
            "<span class=\"f7\"> x" +
                std::string(68, ' ') + "</span>");
}

TEST(ScreenMarkup, AWholeScreenIs25LinesOfEightyCells) {
  console::TextScreen screen;
  screen.clear();
  const std::string markup = screenMarkup(screen, console::ScreenSpeech{});
  // Line breaks stand between rows, with none after the last: 25 rows, 24 breaks.
  EXPECT_EQ(std::count(markup.begin(), markup.end(), '\n'), 24);
  EXPECT_EQ(markup.substr(0, markup.find('\n')),
            "<span class=\"f7\" aria-hidden=\"true\">" + std::string(80, ' ') + "</span>");
}

// What the accessibility tree gets for each kind of row: the spans themselves, nothing, or the
// spans hidden behind a copy of their own.
TEST(ScreenMarkup, ScreenReadersMeetWordsHeadingsAndNamedPicturesNotArt) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, const char*>> runs;  // colour, text
    RowSpeech speech;
    const char* said;       // the copy before the spans; nullptr: the spans stand, hidden or not
    // In "colours between words" the 73 cells after "one two" are back in colour 7 and make a
    // third span; that one is hidden, which leaves 3 - 1 = 2.
    std::size_t readSpans;  // spans a screen reader meets (blanks after the text it does not)
  };
  const std::vector<Case> cases = {
      {"a plain row", {{7, "just words"}}, {}, nullptr, 1},
      {"colours between words", {{7, "one "}, {2, "two"}}, {}, nullptr, 2},
      {"a blank row", {{7, ""}}, {}, nullptr, 0},
      {"a word split by colour",
       {{8, "F"}, {2, "i"}, {7, "LE by"}},
       {},
       "<span class=\"said\">FiLE by</span>",
       0},
      {"a rule", {{8, "---"}}, {Kind::Decoration, ""}, nullptr, 0},
      {"a named picture",
       {{1, "/\\/\\"}},
       {Kind::Decoration, "the \"logo\""},
       "<span class=\"said\"><span role=\"img\" aria-label=\"the &quot;logo&quot;\"></span></span>",
       0},
      {"words in art",
       {{7, "* teaser *"}},
       {Kind::Words, "teaser"},
       "<span class=\"said\">teaser</span>",
       0},
      {"a title",
       {{7, " title: x"}},
       {Kind::AsShown, {}, true},
       "<h2 class=\"said\">title: x</h2>",
       0},
      {"a titled picture",
       {{9, "/\\"}},
       {Kind::Decoration, "logo", true},
       "<h2 class=\"said\"><span role=\"img\" aria-label=\"logo\"></span></h2>",
       0},
  };
  for (const Case& c : cases) {
    console::TextScreen screen;
    console::ScreenSpeech speech;
    screen.clear();
    for (const auto& [colour, text] : c.runs) {
      screen.setColour(static_cast<std::uint8_t>(colour));
      screen.write(text);
    }
    speech.set(1, c.speech);
    const std::string markup = rowMarkup(screen, 1, rowReadings(screen, speech)[0]);
    const std::string said = c.said ? c.said : "";
    EXPECT_EQ(markup.substr(0, said.size()), said) << c.what << ": " << markup;
    // The copy is cut off before counting because it can hold a span itself, as a named picture's
    // does.
    const std::string spans = markup.substr(said.size());
    const auto count = [&spans](const std::string& s) {
      std::size_t n = 0;
      for (auto at = spans.find(s); at != std::string::npos; at = spans.find(s, at + 1)) ++n;
      return n;
    };
    EXPECT_EQ(count("<span") - count("aria-hidden=\"true\""), c.readSpans)
        << c.what << ": " << markup;
    // Art, and only art, is inert as well: nothing to interact with, no text to judge.
    EXPECT_EQ(count("\" inert=\"\">"), c.speech.kind == Kind::Decoration ? count("<span") : 0U)
        << c.what << ": " << markup;
  }
}

// Every title of the issue is a heading, and nothing else is: the headings met along the tour.
TEST(ScreenMarkup, TheIssuesTitlesAreItsHeadings) {
  std::vector<std::string> headings;
  for (const testing::Step& step : testing::tour()) {
    const std::string markup = screenMarkup(step.screen, step.speech);
    for (auto at = markup.find("<h2 class=\"said\">"); at != std::string::npos;
         at = markup.find("<h2 class=\"said\">", at + 1)) {
      // A heading is kept as markup, from the end of its opening tag to the closing one, which is
      // why the logo stands in wanted as a labelled span.
      const auto from = at + std::string_view("<h2 class=\"said\">").size();
      const std::string heading = markup.substr(from, markup.find("</h2>", from) - from);
      // Only the first meeting counts, so wanted lists each heading once, in the order the tour
      // comes to it.
      if (std::find(headings.begin(), headings.end(), heading) == headings.end()) {
        headings.push_back(heading);
      }
    }
  }
  const std::vector<std::string> wanted = {
      "FiLE_iD.DiZ By: copperlynxE",
      "Poem by Steelmagnet",
      "<span role=\"img\" aria-label=\"NiGHTJaR logo\"></span>",
      "title: intro. to nightjar",
      "title: interview with cl",
      "title: chaos in america",
      "title: quasar--hah!",
      "title: fluxus `application`",
      "title: first `impressions`",
      "Some closing thawts from us at NiGHTJaR:",
  };
  EXPECT_EQ(headings, wanted);
}

}  // namespace
}  // namespace nightjar::web
