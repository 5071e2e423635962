/*
 * Drives a TextScreen through moveTo, write and writeLine, then reads back the cursor and the
 * cells. The central rule is that a full row leaves the cursor waiting at column 81, so a
 * following line end and the wrap do not both take a row. Line ends scroll rows 1 to 24 only, and
 * row 25 stays put. The colour is state of the screen object that outlives clears and moves, which
 * is why each test starts with its own screen.
 */
#include "console/text_screen.h"

#include <gtest/gtest.h>

#include <string>

namespace nightjar::console {
namespace {

// Returns all 80 cells, trailing blanks included, so a comparison also catches stray characters to
// the right of the expected text.
std::string rowOf(const TextScreen& s, int row) {
  std::string out;
  for (int c = 1; c <= kColumns; ++c) out += static_cast<char>(s.at(row, c).ch);
  return out;
}

// The letters run on from a to z and start again, so text that lands one cell off no longer
// matches. filled(80) ends in "b", and the five characters that filled(85) adds are "cdefg".
std::string filled(int n, char first = 'a') {
  std::string out;
  for (int i = 0; i < n; ++i) out += static_cast<char>(first + i % 26);
  return out;
}

// Puts a distinct mark on every text row so a scroll shows which row went where.
void markRows(TextScreen& s) {
  // Row 1 gets "A" and row 25 gets "Y". One character per row never reaches the right edge, so the
  // marking itself cannot scroll.
  for (int r = 1; r <= kRows; ++r) {
    s.moveTo(r, 1);
    s.write(std::string(1, static_cast<char>('A' + r - 1)));
  }
}

// One drawing and the cursor it must leave. The name becomes part of the test name, so it must be
// unique and hold only letters, digits or underscores. draw is a plain function pointer, so its
// lambda cannot capture anything.
struct CursorCase {
  const char* name;
  void (*draw)(TextScreen&);
  Cursor cursor;
};

class CursorRules : public ::testing::TestWithParam<CursorCase> {};

// The drawing starts on a cleared screen, so a case that does not call moveTo begins at row 1,
// column 1.
TEST_P(CursorRules, CursorEndsWhereTheRulesPutIt) {
  TextScreen s;
  s.clear();
  GetParam().draw(s);
  EXPECT_EQ(s.cursor(), GetParam().cursor);
}

INSTANTIATE_TEST_SUITE_P(TextScreen, CursorRules,
                         ::testing::Values(CursorCase{"FullRowLineTakesOneRow",
                                                      [](TextScreen& s) {
                                                        s.moveTo(5, 1);
                                                        s.writeLine(filled(80));
                                                      },
                                                      {6, 1}},
                                           CursorCase{"FullRowThenEmptyLineEnd",
                                                      [](TextScreen& s) {
                                                        s.moveTo(5, 1);
                                                        s.write(filled(80));
                                                        // The line end uses up the waiting wrap: the cursor
                                                        // goes to row 6, not row 7, just as when the text
                                                        // and the line end come in one call.
                                                        s.writeLine("");
                                                      },
                                                      {6, 1}},
                                           CursorCase{"FullRowWaitsAtColumn81",
                                                      [](TextScreen& s) {
                                                        s.moveTo(5, 1);
                                                        s.write(filled(80));
                                                      },
                                                      {5, 81}},
                                           CursorCase{"EmptyWriteAtColumn81StaysThere",
                                                      [](TextScreen& s) {
                                                        s.moveTo(5, 1);
                                                        s.write(filled(80));
                                                        // An empty text has no character to place, so it
                                                        // must not set off the wrap.
                                                        s.write("");
                                                      },
                                                      {5, 81}},
                                           CursorCase{"OneMoreCharacterWraps",
                                                      [](TextScreen& s) {
                                                        s.moveTo(5, 1);
                                                        s.write(filled(80));
                                                        // The waiting wrap happens now: "x" lands in column
                                                        // 1 of row 6 and the cursor moves on to column 2.
                                                        s.write("x");
                                                      },
                                                      {6, 2}},
                                           CursorCase{"TextThatDoesNotFitStartsNextRow",
                                                      [](TextScreen& s) {
                                                        s.moveTo(5, 75);
                                                        // Ten characters from column 75 would need column
                                                        // 84. They fit in a row of their own, so the text
                                                        // moves to row 6 as a whole and ends before column
                                                        // 11.
                                                        s.write(filled(10));
                                                      },
                                                      {6, 11}},
                                           CursorCase{"LongTextWrapsCellByCell",
                                                      [](TextScreen& s) {
                                                        s.moveTo(5, 1);
                                                        // 85 characters fit in no single row, so the text is
                                                        // split instead of moved: 80 stay on row 5 and 5 go
                                                        // to row 6.
                                                        s.write(filled(85));
                                                      },
                                                      {6, 6}},
                                           CursorCase{"LineEndAtRow23DoesNotScroll",
                                                      [](TextScreen& s) {
                                                        s.moveTo(23, 1);
                                                        s.writeLine("[bar]");
                                                      },
                                                      {24, 1}},
                                           CursorCase{"LineEndAtRow24StaysOnRow24",
                                                      [](TextScreen& s) {
                                                        s.moveTo(24, 1);
                                                        // Row 24 is the last row of the text area, so the
                                                        // rows scroll and the cursor's row number stays the
                                                        // same.
                                                        s.writeLine("x");
                                                      },
                                                      {24, 1}},
                                           CursorCase{"LineEndAtRow25GoesUpToRow24",
                                                      [](TextScreen& s) {
                                                        s.moveTo(25, 1);
                                                        s.writeLine("");
                                                      },
                                                      {24, 1}},
                                           CursorCase{"TwentyTwoRowsEndAtRow23",
                                                      [](TextScreen& s) {
                                                        // Eight of the 22 lines are 80 characters wide. If
                                                        // any of them took two rows, the cursor would end
                                                        // below row 23.
                                                        for (int i = 0; i < 22; ++i)
                                                          s.writeLine(i % 3 == 0 ? filled(80)
                                                                                 : "row");
                                                      },
                                                      {23, 1}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TextScreen, WrappedAndFittedTextLandsInTheRightCells) {
  TextScreen s;
  s.clear();
  s.moveTo(5, 75);
  s.write("0123456789");
  EXPECT_EQ(rowOf(s, 5), std::string(80, ' ')) << "row 5 must stay unchanged";
  EXPECT_EQ(rowOf(s, 6).substr(0, 10), "0123456789");

  s.moveTo(8, 1);
  const std::string text = filled(85);
  s.write(text);
  EXPECT_EQ(rowOf(s, 8), text.substr(0, 80));
  // The added space is the cell after the last "g", which shows that the wrap wrote nothing beyond
  // the text.
  EXPECT_EQ(rowOf(s, 9).substr(0, 6), text.substr(80) + " ");
}

TEST(TextScreen, ScrollMovesRowsOneToTwentyFourAndKeepsRow25) {
  TextScreen s;
  s.clear();
  markRows(s);
  s.moveTo(24, 1);
  s.writeLine("");
  // Row r now holds the mark of the row below it: row 1 shows "B" and row 23 shows "X", while "A"
  // is gone.
  for (int r = 1; r <= 23; ++r) EXPECT_EQ(s.at(r, 1).ch, 'A' + r) << "row " << r;
  EXPECT_EQ(rowOf(s, 24), std::string(80, ' '));
  EXPECT_EQ(s.at(25, 1).ch, 'Y') << "row 25 lies outside the text area";
}

TEST(TextScreen, FullRowAtRow24ScrollsOnceIntoRow23) {
  TextScreen s;
  s.clear();
  s.moveTo(24, 1);
  const std::string text = filled(80);
  s.writeLine(text);
  // A wrap at column 80 on top of the line end would scroll twice and leave the text on row 22.
  EXPECT_EQ(rowOf(s, 23), text);
  EXPECT_EQ(rowOf(s, 24), std::string(80, ' '));
  EXPECT_EQ(s.cursor(), (Cursor{24, 1}));
}

TEST(TextScreen, ColourPersistsAcrossLineEndsMovesAndClears) {
  TextScreen s;
  s.clear();
  s.write("a");
  EXPECT_EQ(s.at(1, 1).fg, kLightGrey) << "text before any setColour is light grey";
  s.setColour(kBrightWhite);
  s.clear();
  // clear fills the whole screen, row 25 included, with blanks in the current colour on black; it
  // does not go back to light grey.
  for (int r = 1; r <= kRows; ++r) EXPECT_EQ(s.at(r, 1), (Cell{' ', kBrightWhite, kBlack}));
  s.writeLine("b");
  s.moveTo(23, 1);
  s.write("c");
  EXPECT_EQ(s.at(1, 1).fg, kBrightWhite);
  EXPECT_EQ(s.at(23, 1).fg, kBrightWhite);
  EXPECT_EQ(s.at(23, 1).bg, kBlack);
  s.setColour(kGreen);
  EXPECT_EQ(s.at(23, 1).fg, kBrightWhite) << "cells already drawn keep their colour";
}

TEST(TextScreen, RefusesCallsOffTheScreenAsIllegalFunctionCall) {
  TextScreen s;
  EXPECT_THROW(s.moveTo(0, 1), IllegalFunctionCall);
  EXPECT_THROW(s.moveTo(26, 1), IllegalFunctionCall);
  // Column 81 is a place where only writing can leave the cursor; moveTo refuses it.
  EXPECT_THROW(s.moveTo(1, 81), IllegalFunctionCall);
  EXPECT_THROW(s.setColour(32), IllegalFunctionCall);
  EXPECT_NO_THROW(s.moveTo(25, 80));
  // 31 is the highest colour accepted, since 32 was refused above.
  s.setColour(31);
  EXPECT_EQ(s.colour(), 31) << "16-31 are the colours blinking";
}

}  // namespace
}  // namespace nightjar::console
