// The real binary under tmux, a real terminal emulator: what a person would see (text, colours,
// the cursor), including after the reader has ended, and the shell's settings after it.

#include <signal.h>

#include <gtest/gtest.h>

#include <string>

#include "e2e/expected_screen.h"
#include "e2e/tmux_harness.h"
#include "issue/issue.h"

namespace nightjar::e2e {
namespace {

// After the reader has ended: the shell got its settings back and a visible cursor.
void expectHandedBack(TmuxPane& pane) {
  EXPECT_FALSE(pane.settingsBefore().empty());
  EXPECT_EQ(pane.settingsAfter(), pane.settingsBefore());
  EXPECT_TRUE(pane.cursor().visible);
}

TEST(TmuxReader, ShowsTheEnterBarInItsColoursWithTheCursorHidden) {
  SKIP_WITHOUT_TMUX();
  TmuxPane pane;
  ASSERT_TRUE(pane.start());
  waitForModel(pane, screenAfter(""));
  const ShownScreen shown = pane.capture();
  EXPECT_EQ(shown.text(23), "[whack ENTER to continue!]");
  struct Piece {
    std::string_view text;
    int colour;
  };
  int column = 1;
  for (const Piece& piece : {Piece{"[", 15}, Piece{"whack ", 2}, Piece{"ENTER", 10},
                             Piece{" to continue!", 2}, Piece{"]", 15}}) {
    for (const char ch : piece.text) {
      SCOPED_TRACE("column " + std::to_string(column));
      const ShownCell cell = shown.at(23, column++);
      if (ch != ' ') {
        EXPECT_EQ(cell.fg, piece.colour);
      }
      EXPECT_EQ(cell.bg, 0) << "not on black";
    }
  }
  EXPECT_FALSE(pane.cursor().visible);
}

// They wait in the terminal until the reader reads them, and then answer each kind of wait in
// turn: both enter bars, the menu (which ignores x), an article's continue bar (likewise, and Y
// turns its page: typed while the terminal was still cooked, Enter would have become a line feed).
TEST(TmuxReader, KeysTypedBeforeTheStartAnswerTheFirstWaits) {
  SKIP_WITHOUT_TMUX();
  TmuxPane pane;
  ASSERT_TRUE(pane.start("", /*holdStart=*/true));
  std::string keys = "  x";
  for (const reader::Article& article : issue::theIssue().articles) {
    if (article.pages.size() >= 2) {
      keys += std::string(article.key) + "xy";
      break;
    }
  }
  pane.type(keys);
  pane.release();
  waitForModel(pane, screenAfter(keys));
}

// Keys typed after Q are the shell's: they are still in the terminal's input queue when the
// reader has gone, and the shell reads them with the Enter typed after that. tmux answers the
// reader's start-up query as soon as it is asked, so nothing is left for the reader to wait for.
TEST(TmuxReader, KeysTypedAfterQGoToTheShell) {
  SKIP_WITHOUT_TMUX();
  TmuxPane pane;
  pane.readLineAfterExit();
  ASSERT_TRUE(pane.start());
  waitForModel(pane, screenAfter(""));
  pane.type("  ");
  waitForModel(pane, screenAfter("  "));
  pane.type("Qabc");
  EXPECT_EQ(pane.waitExit(), 0);
  expectHandedBack(pane);
  pane.type("\r");
  EXPECT_TRUE(pane.waitForScreen([](const ShownScreen& s) {
    return s.all().find("got:") != std::string::npos;
  })) << pane.capture().all();
  EXPECT_NE(pane.capture().all().find("got:abc\n"), std::string::npos) << pane.capture().all();
}

TEST(TmuxReader, QuitLeavesTheClosingScreenWithTheCursorShownBelowIt) {
  SKIP_WITHOUT_TMUX();
  TmuxPane pane;
  ASSERT_TRUE(pane.start());
  waitForModel(pane, screenAfter(""));
  pane.type("  ");
  waitForModel(pane, screenAfter("  "));
  const auto quitAt = Clock::now();
  pane.type("q");
  EXPECT_EQ(pane.waitExit(), 0);
  EXPECT_LT(Clock::now() - quitAt, kAtOnceLimit);

  const console::TextScreen closing = screenAfter("  q");
  EXPECT_EQ(differenceFrom(pane.capture(), closing), "");
  const auto cursor = pane.cursor();
  EXPECT_EQ(cursor.row, closing.cursor().row);
  EXPECT_EQ(cursor.column, closing.cursor().column);
  EXPECT_EQ(cursor.row, 8);
  EXPECT_EQ(cursor.column, 1);
  expectHandedBack(pane);
}

TEST(TmuxReader, RedirectedInputEndsAtItsEndLeavingTheLastScreen) {
  SKIP_WITHOUT_TMUX();
  TmuxPane pane;
  ASSERT_TRUE(pane.start("printf '  1\\r' |"));
  EXPECT_EQ(pane.waitExit(), 0);
  EXPECT_EQ(differenceFrom(pane.capture(), screenAfter("  1\r")), "");
  expectHandedBack(pane);
}

// One keystroke, one answer: a function or cursor key is never taken apart into characters. A
// leaked "6~" of Page Down would open article 6 from the menu; F1 moves on exactly one screen.
TEST(TmuxReader, FunctionAndCursorKeysAreOneKeystrokeEach) {
  SKIP_WITHOUT_TMUX();
  TmuxPane pane;
  ASSERT_TRUE(pane.start());
  waitForModel(pane, screenAfter(""));
  pane.press({"F1"});
  waitForModel(pane, screenAfter(" "));
  pane.press({"F1"});
  waitForModel(pane, screenAfter("  "));
  const long long before = pane.readerBytesRead();
  pane.press({"NPage", "PPage", "Home", "End", "Up", "C-Left", "M-Right", "F12", "S-F5", "IC", "DC",
              "BTab", "Escape"});
  // Every key taken and the lone Escape settled.
  ASSERT_TRUE(pane.waitUntilIdleAfter(before));
  EXPECT_EQ(differenceFrom(pane.capture(), screenAfter("  ")), "") << "the menu changed";
  pane.type("q");
  EXPECT_EQ(pane.waitExit(), 0);
  expectHandedBack(pane);
}

struct SignalCase {
  const char* name;
  int signal;
};

class TmuxSignal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(TmuxSignal, LeavesTheScreenAndHandsTheTerminalBack) {
  SKIP_WITHOUT_TMUX();
  TmuxPane pane;
  ASSERT_TRUE(pane.start());
  waitForModel(pane, screenAfter(""));
  const pid_t reader = pane.readerPid();
  ASSERT_GT(reader, 0);
  const auto sentAt = Clock::now();
  ::kill(reader, GetParam().signal);
  EXPECT_EQ(pane.waitExit(), 128 + GetParam().signal);
  EXPECT_LT(Clock::now() - sentAt, kAtOnceLimit);
  EXPECT_EQ(differenceFrom(pane.capture(), screenAfter("")), "");
  expectHandedBack(pane);
}

INSTANTIATE_TEST_SUITE_P(Terminating, TmuxSignal,
                         ::testing::Values(SignalCase{"Term", SIGTERM}, SignalCase{"Hup", SIGHUP}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TmuxReader, ASmallWindowShowsANoticeAndTheScreenComesBackWhole) {
  SKIP_WITHOUT_TMUX();
  TmuxPane pane;
  ASSERT_TRUE(pane.start());
  waitForModel(pane, screenAfter(""));

  pane.resize(60, 20);
  const bool noticed = pane.waitForScreen([](const ShownScreen& s) {
    const std::string all = s.all();
    return all.find("80x24") != std::string::npos && all.find("60x20") != std::string::npos;
  });
  const ShownScreen small = pane.capture();
  ASSERT_TRUE(noticed) << small.all();
  EXPECT_EQ(small.all().find("whack"), std::string::npos) << "the screen was drawn half-visible";
  for (int row = 1; row <= 20; ++row) {
    const std::string text = small.text(row);
    if (text.empty()) continue;
    // Centred: as much room on the left as on the right, give or take one column.
    const int left = static_cast<int>(text.find_first_not_of(' '));
    const int right = 60 - static_cast<int>(text.size());
    EXPECT_LE(std::abs(left - right), 1) << "row " << row << ": '" << text << "'";
  }

  // The reader keeps going underneath: a key still passes the description screen.
  const long long before = pane.readerBytesRead();
  pane.type(" ");
  ASSERT_TRUE(pane.waitUntilIdleAfter(before));
  pane.resize(80, 25);
  waitForModel(pane, screenAfter(" "));

  // A larger window: the screen in its top-left corner, nothing beside or below it.
  pane.resize(100, 30);
  pane.type(" ");
  waitForModel(pane, screenAfter("  "));

  pane.type("q");
  EXPECT_EQ(pane.waitExit(), 0);
  EXPECT_EQ(differenceFrom(pane.capture(), screenAfter("  q")), "");
  expectHandedBack(pane);
}

}  // namespace
}  // namespace nightjar::e2e
