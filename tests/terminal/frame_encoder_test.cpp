/*
 * Draws screen models through the frame encoder and replays the resulting bytes into libvterm, so
 * a frame is judged by what a terminal shows as well as by its bytes. One encoder and one emulated
 * terminal live side by side for a whole test, because each later frame is checked on top of what
 * the earlier ones left. The begin sequence has to reach the terminal before the first frame.
 * Fixed cases pin exact bytes, colour codes and the handed-back cursor, while edge cells and
 * random screens run at both window heights.
 */
#include "terminal/frame_encoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "support/vterm_terminal.h"

namespace nightjar::terminal {
namespace {

using namespace nightjar::console;

using testing::VtermTerminal;

// Replays every frame into libvterm and checks it shows what the screen model holds. `rows` is
// the window's height: in a 24-row window row 25 is not drawn (the terminal would put it over
// row 24), and the replay fails on anything that scrolls.
class Replay {
 public:
  explicit Replay(int rows = kRows) : rows_(rows), vt_(rows) {
    EXPECT_EQ(vt_.feed(FrameEncoder::beginSequence()), "");
  }
  // Returns the frame's bytes so that a test can also check what was sent. A mismatch is recorded
  // without stopping the caller, so a loop over frames has to look for failures itself.
  std::string present(const TextScreen& screen) {
    std::string bytes;
    encoder_.encode(screen, bytes, rows_);
    EXPECT_EQ(vt_.feed(bytes), "") << "in " << ::testing::PrintToString(bytes);
    EXPECT_EQ(vt_.differenceFrom(screen), "");
    return bytes;
  }
  FrameEncoder& encoder() { return encoder_; }
  VtermTerminal& vt() { return vt_; }

 private:
  int rows_;
  FrameEncoder encoder_;
  VtermTerminal vt_;
};

// A window of the PC's 25 rows, and the 24 rows of a new terminal window.
class FrameEncoderInWindow : public ::testing::TestWithParam<int> {};

INSTANTIATE_TEST_SUITE_P(Heights, FrameEncoderInWindow, ::testing::Values(25, 24),
                         [](const auto& info) { return std::to_string(info.param) + "Rows"; });

TEST(FrameEncoder, FirstFrameClearsThenDrawsOnlyWhatIsNotBlank) {
  TextScreen screen;
  screen.clear();
  screen.setColour(kLightBlue);
  screen.writeLine("hello");
  Replay replay;
  const std::string bytes = replay.present(screen);
  EXPECT_NE(bytes.find("\x1b[2J"), std::string::npos);
  EXPECT_FALSE(replay.vt().cursorVisible());
  EXPECT_FALSE(replay.vt().autowrap()) << "the terminal's own wrapping never takes part";
  EXPECT_EQ(replay.present(screen), "") << "an unchanged screen costs nothing";
}

TEST(FrameEncoder, SendsOnlyTheCellsThatChanged) {
  TextScreen screen;
  screen.clear();
  // Twenty-two lines stay clear of the bottom row, and row 12, column 40 falls inside the 70 x's,
  // so the edit below replaces one drawn cell.
  for (int r = 1; r <= 22; ++r) screen.writeLine(std::string(70, 'x'));
  Replay replay;
  replay.present(screen);
  screen.moveTo(12, 40);
  screen.write("Y");
  const std::string bytes = replay.present(screen);
  EXPECT_EQ(bytes, "\x1b[12;40HY");
}

TEST(FrameEncoder, ColoursUseBrightCodesNeverBoldAndTheRightPcToAnsiOrder) {
  struct Case {
    Colour pc;
    std::string sgr;
  };
  // The PC's lowest colour bit is blue and ANSI's is red, so PC 4 (red) becomes 31. The bright
  // half starts at 90: 12 is 8 + 4, hence 91.
  const Case cases[] = {{kBlue, "34"},      {kGreen, "32"},      {4, "31"},
                        {6, "33"},          {kLightGrey, "37"},  {kDarkGrey, "90"},
                        {kLightBlue, "94"}, {kLightGreen, "92"}, {kBrightWhite, "97"},
                        {12, "91"}};
  for (const Case& c : cases) {
    std::string out;
    appendSgrForeground(c.pc, out);
    EXPECT_EQ(out, c.sgr) << "colour " << int{c.pc};
  }
}

TEST_P(FrameEncoderInWindow, LastColumnAndLastCellMoveNothing) {
  TextScreen screen;
  screen.clear();
  // In a 24-row window these 80 characters end in the bottom right cell, where a wrap would
  // scroll.
  screen.moveTo(24, 1);
  screen.write(std::string(80, '#'));
  screen.moveTo(25, 80);
  screen.write("!");  // the model wraps; the terminal must not scroll for it
  screen.moveTo(1, 80);
  screen.write("\xFE");
  Replay replay(GetParam());
  replay.present(screen);
}

TEST_P(FrameEncoderInWindow, RandomScreensReplayExactly) {
  // The fixed seed makes a failing frame come up again on the next run.
  std::mt19937 rng(1996);
  TextScreen screen;
  screen.clear();
  Replay replay(GetParam());
  for (int frame = 0; frame < 300; ++frame) {
    if (rng() % 10 == 0) screen.clear();
    const int edits = static_cast<int>(rng() % 40);
    for (int e = 0; e < edits; ++e) {
      screen.setColour(static_cast<int>(rng() % 32));
      screen.moveTo(static_cast<int>(rng() % 25) + 1, static_cast<int>(rng() % 80) + 1);
      std::string text(rng() % 90, ' ');
      // The bytes run from 0x20 to 0xFF (0x20 + 223), so no C0 control gets in.
      for (char& ch : text) ch = static_cast<char>(rng() % 3 == 0 ? ' ' : 0x20 + rng() % 224);
      if (rng() % 2) {
        screen.write(text);
      } else {
        screen.writeLine(text);
      }
    }
    if (rng() % 17 == 0) replay.encoder().invalidate();
    replay.present(screen);
    // Later frames would build on a terminal that is already wrong and bury the first difference.
    if (::testing::Test::HasFailure()) break;
  }
}

TEST(FrameEncoder, HandingBackShowsTheCursorAtTheModelsCursor) {
  VtermTerminal vt;
  ASSERT_EQ(vt.feed(FrameEncoder::beginSequence()), "");
  ASSERT_EQ(vt.feed(FrameEncoder::endSequence(Cursor{8, 1})), "");
  EXPECT_TRUE(vt.cursorVisible());
  EXPECT_TRUE(vt.autowrap());
  EXPECT_EQ(vt.row(), 8);
  EXPECT_EQ(vt.column(), 1);
  ASSERT_EQ(vt.feed(FrameEncoder::endSequence(Cursor{5, 81})), "");
  EXPECT_EQ(vt.column(), 80) << "a full row's cursor stays in its last column";
}

}  // namespace
}  // namespace nightjar::terminal
