// The real binary inside GNU screen, inside tmux: what screen draws on tmux, cell by cell. screen
// erases in its default background unless told `defbce on` (white on a light theme), so every
// blank cell must come out on black; under LANG=C it takes each byte as a glyph, so every glyph
// must come in what such a terminal has, and every row and bar stay in place.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>

#include "e2e/expected_screen.h"
#include "e2e/tmux_harness.h"

namespace nightjar::e2e {
namespace {

bool screenInstalled() {
  static const bool found = std::system("screen -v >/dev/null 2>&1") == 0;
  return found;
}

// screen's settings and its socket folder, of this test alone.
class ScreenSetup {
 public:
  ScreenSetup() {
    char dir[] = "/tmp/nightjar-screen-XXXXXX";
    if (::mkdtemp(dir) == nullptr) return;
    dir_ = dir;
    ::mkdir((dir_ + "/sockets").c_str(), 0700);
    // The defaults (defbce off above all), without the start-up notice; a hang-up ends screen
    // and the reader with it rather than leaving them detached.
    std::ofstream(dir_ + "/screenrc") << "startup_message off\nautodetach off\n";
  }
  // After the pane: screen, hung up, may take a moment to remove its socket.
  ~ScreenSetup() {
    ::unlink((dir_ + "/screenrc").c_str());
    const std::string sockets = dir_ + "/sockets";
    waitUntil([&] { return ::rmdir(sockets.c_str()) == 0 || errno == ENOENT; }, kAtOnceLimit);
    ::rmdir(dir_.c_str());
  }
  ScreenSetup(const ScreenSetup&) = delete;
  ScreenSetup& operator=(const ScreenSetup&) = delete;

  // Shell text that runs what follows it inside screen, in this locale.
  [[nodiscard]] std::string command(std::string_view lang) const {
    return "LANG=" + std::string(lang) + " SCREENDIR=" + dir_ + "/sockets screen -c " + dir_ +
           "/screenrc";
  }

 private:
  std::string dir_;
};

struct ScreenCase {
  const char* name;
  const char* lang;
  ShownAs as;
};

class InsideGnuScreen : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(InsideGnuScreen, EveryScreenShowsWholeWithItsBlanksOnBlack) {
  SKIP_WITHOUT_TMUX();
  if (!screenInstalled()) GTEST_SKIP() << "GNU screen is not installed";
  const ScreenCase& c = GetParam();
  ScreenSetup setup;
  TmuxPane pane;
  ASSERT_TRUE(pane.start(setup.command(c.lang)));
  std::string keys;
  waitForModel(pane, screenAfter(keys), std::string::npos, c.as);
  // The menu's logo with its gaps, then article 3 to its box and on, and back to the menu.
  for (const std::string_view key : {"  ", "3", "\r", "\r", "\r", "n"}) {
    if (::testing::Test::HasFailure()) break;
    keys += key;
    pane.type(key);
    waitForModel(pane, screenAfter(keys), std::string::npos, c.as);
  }
  pane.type("q");
  EXPECT_EQ(pane.waitExit(), 0) << "screen did not end with the reader";
}

// In a window too small for the screen, the notice too is on black to the last cell, and the
// menu comes back whole once the window is large enough again.
TEST(InsideGnuScreen, TheSizeNoticeIsOnBlackToTheLastCell) {
  SKIP_WITHOUT_TMUX();
  if (!screenInstalled()) GTEST_SKIP() << "GNU screen is not installed";
  ScreenSetup setup;
  TmuxPane pane;
  ASSERT_TRUE(pane.start(setup.command("C.UTF-8")));
  const ShownAs as{.blanksOnBlack = true};
  pane.type("  ");
  waitForModel(pane, screenAfter("  "), std::string::npos, as);
  pane.resize(60, 20);
  // The first cell not on black, or "" when the whole window shows the notice on black.
  auto notOnBlack = [](const ShownScreen& s) -> std::string {
    if (s.all().find("It is 60x20 now.") == std::string::npos) return "no notice";
    for (int r = 1; r <= 20; ++r) {
      for (int c = 1; c <= 60; ++c) {
        if (s.at(r, c).bg != console::kBlack) {
          return "row " + std::to_string(r) + " column " + std::to_string(c) + " not on black";
        }
      }
    }
    return {};
  };
  EXPECT_TRUE(pane.waitForScreen([&](const ShownScreen& s) { return notOnBlack(s).empty(); }))
      << notOnBlack(pane.capture()) << "\n"
      << pane.capture().all();
  pane.resize(80, 25);
  waitForModel(pane, screenAfter("  "), std::string::npos, as);
  pane.type("q");
  EXPECT_EQ(pane.waitExit(), 0) << "screen did not end with the reader";
}

INSTANTIATE_TEST_SUITE_P(
    Locales, InsideGnuScreen,
    ::testing::Values(ScreenCase{"Utf8", "C.UTF-8", {.blanksOnBlack = true}},
                      ScreenCase{"EightBit", "C", {.blanksOnBlack = true, .eightBit = true}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nightjar::e2e
