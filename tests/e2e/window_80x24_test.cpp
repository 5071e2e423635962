// The real binary in a window of 80x24, the size a new xterm, GNOME Terminal, Konsole, PuTTY or
// macOS Terminal window opens with: every screen of the issue shows whole (row 25 is never
// written, so it is simply not there), nothing ever scrolls the window, a resize to 24 rows and
// back changes nothing visible, and only a window smaller than that gets the size notice.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/expected_screen.h"
#include "e2e/pty_harness.h"
#include "e2e/tmux_harness.h"
#include "issue/issue.h"
#include "support/screen_snapshot.h"
#include "support/vterm_terminal.h"

namespace nightjar::e2e {
namespace {

constexpr int kWindowRows = 24;

// One screen of a whole read-through: the keys typed since the start, and the name of its golden
// snapshot in tests/golden (most screens have none).
struct Step {
  std::string keys;
  std::string golden;
};

// Both opening screens, the menu, every page of every article in menu order (the last page's
// enter bar leads back to the menu), and Q.
std::vector<Step> readThrough() {
  std::vector<Step> steps = {{"", "description"}, {" ", "poem"}, {"  ", "menu"}};
  std::string keys = "  ";
  for (const reader::Article& article : issue::theIssue().articles) {
    keys += article.key;
    for (std::size_t page = 1; page <= article.pages.size(); ++page) {
      steps.push_back(
          {keys, "article_" + std::string(article.key) + "_page_" + std::to_string(page)});
      keys += '\r';
    }
  }
  steps.push_back({keys + "q", "closing"});
  return steps;
}

// The golden snapshot's rows 1-24 as a terminal shows them, trailing blanks removed.
std::vector<std::string> goldenText(const std::string& name) {
  std::vector<std::string> rows;
  const auto golden = testing::goldenRows(name + ".txt");
  if (!golden) return rows;
  for (int r = 0; r < kWindowRows && r < static_cast<int>(golden->size()); ++r) {
    const std::string& row = (*golden)[static_cast<std::size_t>(r)];
    rows.push_back(row.substr(0, row.find_last_not_of(' ') + 1));
  }
  return rows;
}

TEST(Tmux80x24, EveryScreenOfTheIssueShowsWholeAndMatchesItsGolden) {
  SKIP_WITHOUT_TMUX();
  TmuxPane pane(kWindowRows);
  ASSERT_TRUE(pane.start());
  std::string typed;
  int goldens = 0;
  for (const Step& step : readThrough()) {
    SCOPED_TRACE(step.golden + " after " + ::testing::PrintToString(step.keys));
    pane.type(step.keys.substr(typed.size()));
    typed = step.keys;
    waitForModel(pane, screenAfter(step.keys), kWindowRows);
    EXPECT_FALSE(pane.cursor().visible && step.golden != "closing");
    if (const auto golden = goldenText(step.golden); !golden.empty()) {
      ++goldens;
      const ShownScreen shown = pane.capture();
      for (int r = 1; r <= kWindowRows; ++r) {
        EXPECT_EQ(shown.text(r), golden[static_cast<std::size_t>(r - 1)]) << "row " << r;
      }
    }
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_GT(goldens, 0) << "no golden snapshot matched a step of the read-through";
  EXPECT_EQ(pane.waitExit(kHangLimit), 0);
}

// After Q the closing screen stays whole, the cursor at row 8, and the shell's prompt lands
// there, below the closing screen's last row: nothing scrolled it away.
TEST(Tmux80x24, QuitLeavesTheClosingScreenWholeWithTheShellPromptBelowIt) {
  SKIP_WITHOUT_TMUX();
  TmuxPane pane(kWindowRows);
  const std::string prompt = "nightjar-test$ ";
  pane.promptAfterExit(prompt);
  ASSERT_TRUE(pane.start());
  waitForModel(pane, screenAfter(""), kWindowRows);
  pane.type("  q");
  EXPECT_EQ(pane.waitExit(kHangLimit), 0);
  const console::TextScreen closing = screenAfter("  q");
  ASSERT_EQ(closing.cursor().row, 8);
  EXPECT_TRUE(pane.waitForScreen(
      [&](const ShownScreen& s) { return s.text(8) == "nightjar-test$"; }, kHangLimit))
      << pane.capture().all();
  const ShownScreen shown = pane.capture();
  for (int r = 1; r < 8; ++r) {
    const std::string want = testing::rowText(closing, r);
    EXPECT_EQ(shown.text(r), want.substr(0, want.find_last_not_of(' ') + 1)) << "row " << r;
  }
  for (int r = 9; r <= kWindowRows; ++r) EXPECT_EQ(shown.text(r), "") << "row " << r;
  const auto cursor = pane.cursor();
  EXPECT_TRUE(cursor.visible);
  EXPECT_EQ(cursor.row, 8);
  EXPECT_EQ(cursor.column, static_cast<int>(prompt.size()) + 1);
  EXPECT_EQ(pane.settingsAfter(), pane.settingsBefore());
}

struct ResizeCase {
  const char* name;
  const char* keys;
};

class Tmux80x24Resize : public ::testing::TestWithParam<ResizeCase> {};

// From 80x25 to 80x24 and back nothing visible changes; at 80x23 the notice says what is needed,
// and at 80x24 again the screen comes back whole.
TEST_P(Tmux80x24Resize, ToTwentyFourRowsAndBackChangesNothingVisible) {
  SKIP_WITHOUT_TMUX();
  TmuxPane pane;
  ASSERT_TRUE(pane.start());
  const std::string keys = GetParam().keys;
  pane.type(keys);
  const console::TextScreen model = screenAfter(keys);
  waitForModel(pane, model, kWindowRows);
  const std::string before = pane.capture().all();

  pane.resize(80, 24);
  waitForModel(pane, model, kWindowRows);
  EXPECT_EQ(pane.capture().all(), before);
  pane.resize(80, 25);
  waitForModel(pane, model, kWindowRows);
  EXPECT_EQ(pane.capture().all(), before);

  pane.resize(80, 24);
  waitForModel(pane, model, kWindowRows);
  pane.resize(80, 23);
  EXPECT_TRUE(pane.waitForScreen(
      [](const ShownScreen& s) {
        const std::string all = s.all();
        return all.find("at least 80x24") != std::string::npos &&
               all.find("It is 80x23 now.") != std::string::npos;
      },
      kHangLimit))
      << pane.capture().all();
  pane.resize(80, 24);
  waitForModel(pane, model, kWindowRows);
  EXPECT_EQ(pane.capture().all(), before);

  pane.type("nq");  // N leaves an article for the menu, where it is ignored; Q ends
  EXPECT_TRUE(pane.waitExit(kHangLimit).has_value());
  EXPECT_EQ(pane.settingsAfter(), pane.settingsBefore());
}

INSTANTIATE_TEST_SUITE_P(Screens, Tmux80x24Resize,
                         ::testing::Values(ResizeCase{"Menu", "  "},
                                           ResizeCase{"ArticlePage", "  1"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Everything the reader sent, replayed into a 24-row terminal: "" when that shows `expected` and
// nothing in the stream scrolled the window (a row meant for below it would land on row 24).
std::string replayDifference(const std::string& output, const console::TextScreen& expected) {
  return testing::replayDifference(output, expected, kWindowRows);
}

TEST(Pty80x24, ReadsTheWholeIssueWithoutEverScrolling) {
  NIGHTJAR_SKIP_WITHOUT_LIBVTERM();
  PtyReader pty(kWindowRows, 80);
  ASSERT_TRUE(pty.ok());
  ASSERT_TRUE(pty.start());
  std::string typed;
  for (const Step& step : readThrough()) {
    SCOPED_TRACE(step.golden + " after " + ::testing::PrintToString(step.keys));
    pty.send(step.keys.substr(typed.size()));
    typed = step.keys;
    const console::TextScreen model = screenAfter(step.keys);
    ASSERT_TRUE(pty.readUntil([&](const std::string& out) {
      return replayDifference(out, model).empty();
    })) << replayDifference(pty.output(), model);
  }
  const auto status = pty.waitExit(kHangLimit);
  EXPECT_TRUE(exitedWith(status, 0)) << describeStatus(status);
  testing::VtermTerminal vt(kWindowRows);
  ASSERT_EQ(vt.feed(pty.output()), "");
  EXPECT_TRUE(vt.cursorVisible());
  EXPECT_EQ(vt.row(), 8);
  EXPECT_EQ(vt.column(), 1);
  EXPECT_TRUE(sameSettings(pty.settings(), pty.initialSettings()));
}

enum class WayOut { Quit, EndOfInput, Signal, Crash };

struct WayOutCase {
  const char* name;
  WayOut how;
};

class Pty80x24End : public ::testing::TestWithParam<WayOutCase> {};

// Every way out leaves the cursor inside the window, on the row where output stopped (or, after
// a crash, on the last row), and nothing on the way scrolls the window.
TEST_P(Pty80x24End, LeavesTheWindowUnscrolled) {
  NIGHTJAR_SKIP_WITHOUT_LIBVTERM();
  const WayOut how = GetParam().how;
#if !defined(NIGHTJAR_CRASH_HOOK)
  if (how == WayOut::Crash) GTEST_SKIP() << "the reader was built without NIGHTJAR_CRASH_HOOK";
#endif
  PtyReader pty(kWindowRows, 80);
  ASSERT_TRUE(pty.ok());
  SpawnOptions options;
  int keys[2] = {-1, -1};
  if (how == WayOut::EndOfInput) {
    ASSERT_EQ(::pipe2(keys, O_CLOEXEC), 0);
    options.stdinFd = keys[0];
  }
  if (how == WayOut::Crash) {
    options.env = {{"NIGHTJAR_TEST_CRASH", "segv"},
                   {"ASAN_OPTIONS", "handle_segv=0:handle_abort=0:detect_leaks=0"}};
  }
  ASSERT_TRUE(pty.start(options));
  const std::string typed = how == WayOut::Quit ? "  q" : "";
  if (how != WayOut::Crash) {
    ASSERT_TRUE(pty.readUntil([](const std::string& out) {
      return replayDifference(out, screenAfter("")).empty();
    })) << replayDifference(pty.output(), screenAfter(""));
  }
  switch (how) {
    case WayOut::Quit:
      pty.send(typed);
      break;
    case WayOut::EndOfInput:
      ::close(keys[1]);
      break;
    case WayOut::Signal:
      ::kill(pty.readerPid(), SIGTERM);
      break;
    case WayOut::Crash:
      break;
  }
  const auto status = pty.waitExit(kHangLimit);
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(sameSettings(pty.settings(), pty.initialSettings()));
  testing::VtermTerminal vt(kWindowRows);
  ASSERT_EQ(vt.feed(pty.output()), "") << ::testing::PrintToString(pty.output());
  EXPECT_TRUE(vt.cursorVisible());
  const console::TextScreen model = screenAfter(typed);
  EXPECT_EQ(vt.differenceFrom(model), "");
  const int row = how == WayOut::Crash ? kWindowRows : model.cursor().row;
  EXPECT_EQ(vt.row(), row);
  EXPECT_EQ(vt.column(), 1);
}

INSTANTIATE_TEST_SUITE_P(WaysOut, Pty80x24End,
                         ::testing::Values(WayOutCase{"Quit", WayOut::Quit},
                                           WayOutCase{"EndOfInput", WayOut::EndOfInput},
                                           WayOutCase{"Signal", WayOut::Signal},
                                           WayOutCase{"Crash", WayOut::Crash}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nightjar::e2e
