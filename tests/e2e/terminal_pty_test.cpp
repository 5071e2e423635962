// The real binary on a pseudo-terminal: its settings while it runs and after, how it ends on
// every way out (keys, end of input, signals, stops, hang-up, crash, output errors), and the
// raw bytes it sends, replayed into libvterm.

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "e2e/expected_screen.h"
#include "e2e/pty_harness.h"
#include "issue/issue.h"
#include "reader/read_through.h"
#include "support/vterm_terminal.h"

namespace nightjar::e2e {
namespace {

// The start-up questions: the kitty flags, the secondary device attributes, the cursor position
// after a two-byte character on row 2, the primary device attributes.
constexpr std::string_view kQuery = "\x1b[?u\x1b[>c\x1b[2H\x0e\x0f\xc2\xb7\x1b[6n\x1b[c";
constexpr std::string_view kKittyPush = "\x1b[>1u";
constexpr std::string_view kKittyPop = "\x1b[<u";
constexpr std::string_view kDeviceAttributes = "\x1b[?62;22c";
constexpr std::string_view kKittyFlags = "\x1b[?0u";
constexpr std::string_view kCursorHidden = "\x1b[?25l";
constexpr std::string_view kCursorShown = "\x1b[?25h";

using testing::replayDifference;

bool shows(const std::string& output, const console::TextScreen& expected) {
  return replayDifference(output, expected).empty();
}

bool isRaw(const termios& t) {
  return (t.c_lflag & (ECHO | ICANON | ISIG | IEXTEN)) == 0 && (t.c_iflag & (IXON | ICRNL)) == 0 &&
         t.c_cc[VMIN] == 1 && t.c_cc[VTIME] == 0;
}

// Everything after the last attribute reset is free of colour changes: the shell gets plain text.
bool endsWithAttributesReset(const std::string& output) {
  const std::size_t reset = output.rfind("\x1b[0m");
  if (reset == std::string::npos) return false;
  static const std::regex sgr("\x1b\\[[0-9;]*m");
  return !std::regex_search(output.substr(reset + 4), sgr);
}

// Starts the reader and waits for its first frame (the description screen and its query).
void startAndWaitForFirstFrame(PtyReader& pty, const SpawnOptions& options = {}) {
  ASSERT_TRUE(pty.ok());
  ASSERT_TRUE(pty.start(options));
  ASSERT_TRUE(pty.readUntil([](const std::string& out) { return shows(out, screenAfter("")); }))
      << replayDifference(pty.output(), screenAfter(""));
}

// The first article with a second page, for the checks that need a continue bar.
std::string keyOfArticleWithTwoPages() {
  for (const reader::Article& article : issue::theIssue().articles) {
    if (article.pages.size() >= 2) return std::string(article.key);
  }
  return {};
}

TEST(PtyReader, RunsInRawModeAndHandsBackExactlyWhatItFound) {
  NIGHTJAR_SKIP_WITHOUT_LIBVTERM();
  PtyReader pty;
  startAndWaitForFirstFrame(pty);
  // Nothing before the first frame: it opens by hiding the cursor.
  EXPECT_EQ(pty.output().rfind(kCursorHidden, 0), 0U);
  pty.send(kDeviceAttributes);

  const termios during = pty.settings();
  EXPECT_TRUE(isRaw(during));
  EXPECT_EQ(during.c_oflag & OPOST, 0U);
  // The terminal's open file description is shared with the shell: never non-blocking.
  const long flags = descriptorFlags(pty.readerPid(), 0);
  ASSERT_GE(flags, 0);
  EXPECT_EQ(flags & O_NONBLOCK, 0);

  // Sitting at a wait costs nothing: once the answer is taken, a while at the wait (a measured
  // period, not a wait for anything) uses no more than a tick or two of CPU.
  ASSERT_TRUE(pty.waitUntilIdle());
  const long ticksBefore = cpuTicks(pty.readerPid());
  std::this_thread::sleep_for(milliseconds(300));
  EXPECT_LE(cpuTicks(pty.readerPid()) - ticksBefore, 2);

  // Ctrl-C and Ctrl-Z are keys like any other: they pass the two opening screens.
  pty.send("\x03\x1a");
  ASSERT_TRUE(pty.readUntil([](const std::string& o) { return shows(o, screenAfter("\x03\x1a")); }))
      << replayDifference(pty.output(), screenAfter("\x03\x1a"));

  // Ctrl-\, Ctrl-S and Ctrl-Q are ignored on the menu; with flow control on, Ctrl-S would hold
  // back everything after it.
  std::string keys = "\x03\x1a\x1c\x13\x11";
  // Enter arrives as 13, so it answers a continue bar (a line feed would not).
  if (const std::string article = keyOfArticleWithTwoPages(); !article.empty()) {
    keys += article + "\r";
    pty.send(keys.substr(2));
    ASSERT_TRUE(pty.readUntil([&](const std::string& o) { return shows(o, screenAfter(keys)); }))
        << replayDifference(pty.output(), screenAfter(keys));
    keys += "n";
    pty.send("n");
  } else {
    pty.send(keys.substr(2));
  }

  const auto quitAt = Clock::now();
  keys += "q";
  pty.send("q");
  const auto status = pty.waitExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_LT(Clock::now() - quitAt, kAtOnceLimit);
  EXPECT_TRUE(exitedWith(status, 0)) << describeStatus(status);

  EXPECT_TRUE(sameSettings(pty.settings(), pty.initialSettings()));
  const console::TextScreen closing = screenAfter(keys);
  EXPECT_EQ(replayDifference(pty.output(), closing), "");
  testing::VtermTerminal vt;
  ASSERT_EQ(vt.feed(pty.output()), "");
  EXPECT_TRUE(vt.cursorVisible());
  EXPECT_TRUE(vt.autowrap());
  EXPECT_EQ(vt.row(), closing.cursor().row);
  EXPECT_EQ(vt.column(), closing.cursor().column);
  EXPECT_TRUE(endsWithAttributesReset(pty.output()));
}

// The terminal's answers at start, and how it then shows the reader's bytes: as libvterm does,
// or with libvterm taking on the quirks the answers tell of.
struct AnswerCase {
  const char* name;
  std::string_view answers;
  testing::VtermQuirks quirks;
};

// The reader answered so, through three screens (the menu's logo with its gaps, article 3's
// box) and back to the menu: each screen shown whole on that terminal, each step waited for.
// Returns everything it sent, and where the answers were given.
std::pair<std::string, std::size_t> readWithAnswers(const AnswerCase& c) {
  const bool redrawn = c.quirks.eightBit || c.quirks.erasesToDefaultBackground || c.quirks.cp437;
  PtyReader pty;
  startAndWaitForFirstFrame(pty);
  const std::size_t mark = pty.output().size();
  pty.send(c.answers);
  // Where the answers tell of another terminal, the first frame went out for the wrong one: the
  // screen as that terminal shows it starts with the redraw.
  const std::size_t from = redrawn ? mark : 0;
  auto showsAfter = [&](const std::string& keys) {
    const console::TextScreen model = screenAfter(keys);
    EXPECT_TRUE(pty.readUntil([&](const std::string& out) {
      return replayDifference(out.substr(from), model, console::kRows, c.quirks).empty();
    })) << replayDifference(pty.output().substr(from), model, console::kRows, c.quirks);
  };
  std::string keys;
  showsAfter(keys);
  for (const std::string_view key : {"  ", "3", "\r", "\r", "n"}) {
    if (::testing::Test::HasFailure()) break;
    EXPECT_TRUE(pty.waitUntilIdle());
    keys += key;
    pty.send(key);
    showsAfter(keys);
  }
  pty.send("q");
  const auto status = pty.waitExit();
  EXPECT_TRUE(exitedWith(status, 0)) << describeStatus(status);
  EXPECT_TRUE(sameSettings(pty.settings(), pty.initialSettings()));
  EXPECT_TRUE(endsWithAttributesReset(pty.output()));
  return {pty.output(), mark};
}

void PrintTo(const AnswerCase& c, std::ostream* os) {
  *os << ::testing::PrintToString(std::string(c.answers));
}

const AnswerCase kUnanswered{"Unanswered", "", {}};

class PtyAnswers : public ::testing::TestWithParam<AnswerCase> {};

// Terminals that decode UTF-8 and erase in the background in force get what a terminal that
// never answers gets, byte for byte.
TEST_P(PtyAnswers, OfTheUsualTerminalsChangeNoByte) {
  NIGHTJAR_SKIP_WITHOUT_LIBVTERM();
  const auto [unanswered, unansweredMark] = readWithAnswers(kUnanswered);
  const auto [answered, mark] = readWithAnswers(GetParam());
  EXPECT_EQ(mark, unansweredMark);
  EXPECT_TRUE(answered == unanswered) << "the answers changed what the reader sent";
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, PtyAnswers,
    ::testing::Values(AnswerCase{"Xterm", "\x1b[>41;379;0c\x1b[2;2R\x1b[?64;1;2;6;9;15;22c", {}},
                      AnswerCase{"Tmux", "\x1b[>84;0;0c\x1b[2;2R\x1b[?1;2c", {}},
                      AnswerCase{"LinuxConsole", "\x1b[2;2R\x1b[?6c", {}},
                      AnswerCase{"Vte", "\x1b[>65;7006;1c\x1b[2;2R\x1b[?65;1;9c", {}}),
    [](const auto& info) { return std::string(info.param.name); });

class PtyQuirkyAnswers : public ::testing::TestWithParam<AnswerCase> {};

// GNU screen erases in its default background, which shows white on a light theme; a terminal
// without UTF-8 shows the two bytes of the probe's character in two cells. Each gets the whole
// screen drawn again for it, and everything after that in its own bytes.
TEST_P(PtyQuirkyAnswers, HaveTheScreenDrawnAgainForThatTerminal) {
  NIGHTJAR_SKIP_WITHOUT_LIBVTERM();
  const auto [output, mark] = readWithAnswers(GetParam());
  const std::string after = output.substr(mark);
  if (GetParam().quirks.eightBit) {
    EXPECT_TRUE(std::none_of(after.begin(), after.end(), [](char b) {
      return static_cast<std::uint8_t>(b) >= 0x80 && static_cast<std::uint8_t>(b) <= 0x9F;
    })) << "a C1 control";
    EXPECT_NE(after.find("\x1b[0m\x0f"), std::string::npos) << "ASCII shifted back in at the end";
  }
  if (GetParam().quirks.erasesToDefaultBackground) {
    EXPECT_EQ(after.find("\x1b[K"), std::string::npos);
  }
  if (GetParam().quirks.cp437) {
    // Its own bytes: no UTF-8 (the box's corner, C4, would be its first byte), no shifts, no DEC
    // graphics, no colour beyond ANSI-BBS.
    EXPECT_EQ(after.find("\xe2\x94"), std::string::npos) << "UTF-8";
    EXPECT_EQ(after.find_first_of("\x0e\x0f"), std::string::npos) << "SO or SI";
    EXPECT_EQ(after.find("\x1b)0"), std::string::npos) << "the DEC graphics";
    static const std::regex bright("\x1b\\[([0-9]*;)*9[0-7](;[0-9]*)*m");
    EXPECT_FALSE(std::regex_search(after, bright)) << "SGR 90-97";
    EXPECT_NE(after.find('\xc4'), std::string::npos) << "the box's line, CP437 C4";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, PtyQuirkyAnswers,
    ::testing::Values(
        AnswerCase{"GnuScreen",
                   "\x1b[>83;40900;0c\x1b[2;2R\x1b[?1;2c",
                   {.erasesToDefaultBackground = true}},
        AnswerCase{"XtermWithoutUtf8", "\x1b[>41;379;0c\x1b[2;3R\x1b[?64;1;2c", {.eightBit = true}},
        AnswerCase{"GnuScreenWithoutUtf8",
                   "\x1b[>83;40900;0c\x1b[2;3R\x1b[?1;2c",
                   {.eightBit = true, .erasesToDefaultBackground = true}},
        // SyncTERM: no secondary attributes, the probe's
        // four glyphs, CTerm.
        AnswerCase{"SyncTerm", "\x1b[2;5R\x1b[=67;84;101;114;109;1;332c", {.cp437 = true}},
        // Qodem: the probe's glyphs, and an answer cut off.
        AnswerCase{"Qodem", "\x1b[2;5R\x1b[?", {.cp437 = true}},
        // A BBS client that knows CTerm's answer but not the
        // probe's report.
        AnswerCase{"CtermAlone", "\x1b[=67;84;101;114;109;1;332c", {.cp437 = true}}),
    [](const auto& info) { return std::string(info.param.name); });

struct SignalCase {
  const char* name;
  int signal;
  bool kitty;  // the terminal answers the kitty query, so the reader pushes a keyboard level
};

class PtySignal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(PtySignal, RestoresTheTerminalAndEndsWith128PlusTheSignal) {
  NIGHTJAR_SKIP_WITHOUT_LIBVTERM();
  const SignalCase& c = GetParam();
  PtyReader pty;
  startAndWaitForFirstFrame(pty);
  if (c.kitty) {
    pty.send(std::string(kKittyFlags) + std::string(kDeviceAttributes));
    ASSERT_TRUE(pty.readUntilContains(kKittyPush));
  } else {
    pty.send(kDeviceAttributes);
  }
  const std::size_t mark = pty.output().size();
  ASSERT_TRUE(isRaw(pty.settings()));

  const auto sentAt = Clock::now();
  ::kill(pty.readerPid(), c.signal);
  const auto status = pty.waitExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_LT(Clock::now() - sentAt, kAtOnceLimit);
  EXPECT_TRUE(exitedWith(status, 128 + c.signal)) << describeStatus(status);

  EXPECT_TRUE(sameSettings(pty.settings(), pty.initialSettings()));
  const std::string after = pty.output().substr(mark);
  EXPECT_NE(after.find(kCursorShown), std::string::npos);
  EXPECT_EQ(after.find(kKittyPop) != std::string::npos, c.kitty);
  EXPECT_TRUE(endsWithAttributesReset(pty.output()));
  EXPECT_EQ(replayDifference(pty.output(), screenAfter("")), "");
}

INSTANTIATE_TEST_SUITE_P(Terminating, PtySignal,
                         ::testing::Values(SignalCase{"Term", SIGTERM, true},
                                           SignalCase{"Hup", SIGHUP, false},
                                           SignalCase{"Int", SIGINT, true},
                                           SignalCase{"Quit", SIGQUIT, false}),
                         [](const auto& info) { return std::string(info.param.name); });

class PtyStop : public ::testing::TestWithParam<SignalCase> {};

TEST_P(PtyStop, HandsBackWhileStoppedAndTakesOverAgainOnContinue) {
  NIGHTJAR_SKIP_WITHOUT_LIBVTERM();
  const SignalCase& c = GetParam();
  PtyReader pty;
  startAndWaitForFirstFrame(pty);
  pty.send(std::string(kKittyFlags) + std::string(kDeviceAttributes));
  ASSERT_TRUE(pty.readUntilContains(kKittyPush));

  std::size_t mark = pty.output().size();
  ::kill(pty.readerPid(), c.signal);
  ASSERT_TRUE(waitUntil([&] { return processState(pty.readerPid()) == 'T'; }));
  // It wrote the handing back before it stopped; the bytes may still be on their way.
  EXPECT_TRUE(pty.readUntil([&](const std::string& out) {
    const std::string since = out.substr(mark);
    return since.find(kKittyPop) != std::string::npos &&
           since.find(kCursorShown) != std::string::npos;
  })) << ::testing::PrintToString(pty.output().substr(mark));
  EXPECT_TRUE(sameSettings(pty.settings(), pty.initialSettings()));

  mark = pty.output().size();
  ::kill(pty.readerPid(), SIGCONT);
  // The whole screen comes back from the model: cleared and drawn again, cursor hidden.
  ASSERT_TRUE(pty.readUntil([&](const std::string& out) {
    const std::string since = out.substr(mark);
    return since.find(kCursorHidden) != std::string::npos &&
           since.find(kKittyPush) != std::string::npos &&
           since.find("\x1b[2J") != std::string::npos && shows(since, screenAfter(""));
  })) << replayDifference(pty.output().substr(mark), screenAfter(""));
  EXPECT_TRUE(isRaw(pty.settings()));

  pty.send("  q");
  const auto status = pty.waitExit();
  EXPECT_TRUE(exitedWith(status, 0)) << describeStatus(status);
  EXPECT_TRUE(sameSettings(pty.settings(), pty.initialSettings()));
  EXPECT_EQ(replayDifference(pty.output(), screenAfter("  q")), "");
}

INSTANTIATE_TEST_SUITE_P(Stopping, PtyStop,
                         ::testing::Values(SignalCase{"Tstp", SIGTSTP, true},
                                           SignalCase{"Ttin", SIGTTIN, true},
                                           SignalCase{"Ttou", SIGTTOU, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// SIGSTOP cannot be caught: the shell takes the terminal back (puts its settings on it) while the
// reader is frozen. On SIGCONT the reader must take it over again and redraw, yet still hand back
// the settings it found at the start, not the ones it was given while it ran.
TEST(PtyReader, AfterAnOutsideStopItTakesTheTerminalOverAgain) {
  NIGHTJAR_SKIP_WITHOUT_LIBVTERM();
  PtyReader pty;
  startAndWaitForFirstFrame(pty);
  pty.send(kDeviceAttributes);
  ::kill(pty.readerPid(), SIGSTOP);
  ASSERT_TRUE(waitUntil([&] { return processState(pty.readerPid()) == 'T'; }));
  pty.setSettings(pty.initialSettings());

  const std::size_t mark = pty.output().size();
  ::kill(pty.readerPid(), SIGCONT);
  ASSERT_TRUE(pty.readUntil([&](const std::string& out) {
    const std::string since = out.substr(mark);
    return since.find("\x1b[2J") != std::string::npos && shows(since, screenAfter(""));
  }));
  EXPECT_TRUE(isRaw(pty.settings()));

  pty.send("  q");
  const auto status = pty.waitExit();
  EXPECT_TRUE(exitedWith(status, 0)) << describeStatus(status);
  EXPECT_TRUE(sameSettings(pty.settings(), pty.initialSettings()));
}

class PtyHangUp : public ::testing::TestWithParam<bool> {};

// The kernel sends a hang-up's SIGHUP to the session leader (here the shell, which outlives it),
// so the reader has only the end of its input (EIO, POLLHUP) to go by, on its controlling
// terminal or not. Either way it ends at once, without spinning.
TEST_P(PtyHangUp, EndsAtOnceWhenTheTerminalGoesAway) {
  NIGHTJAR_SKIP_WITHOUT_LIBVTERM();
  PtyReader pty;
  SpawnOptions options;
  options.detached = GetParam();
  startAndWaitForFirstFrame(pty, options);
  const auto hungAt = Clock::now();
  pty.hangUp();
  const auto status = pty.waitExit();
  ASSERT_TRUE(status.has_value()) << "still running after the hang-up";
  EXPECT_LT(Clock::now() - hungAt, kAtOnceLimit);
  EXPECT_TRUE(exitedWith(status, 128 + SIGHUP)) << describeStatus(status);
}

INSTANTIATE_TEST_SUITE_P(HangingUp, PtyHangUp, ::testing::Values(false, true),
                         [](const auto& info) {
                           return std::string(info.param ? "NotControlling" : "Controlling");
                         });

// A BBS client that answers nothing, its sysop having said --cp437: the whole tour in code page
// 437 from the first frame, and the terminal handed back as it was found.
TEST(PtyReader, WithCp437TheWholeTourGoesOutInTheClientsOwnBytes) {
  NIGHTJAR_SKIP_WITHOUT_LIBVTERM();
  PtyReader pty;
  ASSERT_TRUE(pty.ok());
  SpawnOptions options;
  options.args = {"--cp437"};
  ASSERT_TRUE(pty.start(options));
  const testing::VtermQuirks cp437{.cp437 = true};
  const std::vector<console::KeyString> tour = reader::tourKeys(issue::theIssue());
  const std::vector<console::TextScreen> screens = reader::screensAlong(issue::theIssue(), tour);
  for (std::size_t i = 0; i < screens.size(); ++i) {
    ASSERT_TRUE(pty.readUntil([&](const std::string& out) {
      return replayDifference(out, screens[i], console::kRows, cp437).empty();
    })) << "screen "
        << i << ": " << replayDifference(pty.output(), screens[i], console::kRows, cp437);
    if (i < tour.size()) {
      ASSERT_TRUE(pty.waitUntilIdle());
      pty.send(std::string(tour[i].bytes()));
    }
  }
  const auto status = pty.waitExit();
  EXPECT_TRUE(exitedWith(status, 0)) << describeStatus(status);
  EXPECT_TRUE(sameSettings(pty.settings(), pty.initialSettings()));
  EXPECT_EQ(pty.output().find("\x1b[6n"), std::string::npos) << "probed all the same";
  EXPECT_EQ(pty.output().find("\xe2\x94"), std::string::npos) << "UTF-8";
}

// Each key SyncTERM sends is one keystroke: at the first enter bar it shows the second screen
// and no further, whatever the key (End, PgUp, PgDn, Ins, Delete, F1, a typed é, telnet's CR NUL).
TEST(PtyReader, EachKeyOfACp437ClientContinuesOnce) {
  NIGHTJAR_SKIP_WITHOUT_LIBVTERM();
  const testing::VtermQuirks cp437{.cp437 = true};
  for (const std::string_view key :
       {"\x1b[K", "\x1b[V", "\x1b[U", "\x1b[@", "\x7f", "\x1b[11~", "\x82", "\r"}) {
    SCOPED_TRACE(::testing::PrintToString(std::string(key)));
    PtyReader pty;
    startAndWaitForFirstFrame(pty);
    const std::size_t mark = pty.output().size();
    pty.send("\x1b[2;5R\x1b[=67;84;101;114;109;1;332c");
    ASSERT_TRUE(pty.readUntil([&](const std::string& out) {
      return replayDifference(out.substr(mark), screenAfter(""), console::kRows, cp437).empty();
    }));
    ASSERT_TRUE(pty.waitUntilIdle());
    pty.send(std::string(key) + (key == "\r" ? std::string(1, '\0') : std::string()));
    ASSERT_TRUE(pty.readUntil([&](const std::string& out) {
      return replayDifference(out.substr(mark), screenAfter(" "), console::kRows, cp437).empty();
    })) << replayDifference(pty.output().substr(mark), screenAfter(" "), console::kRows, cp437);
    ASSERT_TRUE(pty.waitUntilIdle());
    EXPECT_EQ(replayDifference(pty.output().substr(mark), screenAfter(" "), console::kRows, cp437),
              "")
        << "went on past the second screen";
  }
}

TEST(PtyReader, SwallowsALateAnswerToItsQueryBeforeTheShellCanReadIt) {
  NIGHTJAR_SKIP_WITHOUT_LIBVTERM();
  PtyReader pty;
  startAndWaitForFirstFrame(pty);
  ASSERT_NE(pty.output().find(kQuery), std::string::npos);
  pty.send("  ");
  ASSERT_TRUE(pty.readUntil([](const std::string& o) { return shows(o, screenAfter("  ")); }));
  // The terminal is slow to answer: the answer comes only after the reader has taken Q, while
  // its closing screen is on the way. Flow control holds that screen back, so the answer is
  // certain to arrive late, however slow this machine is.
  pty.holdOutput(true);
  pty.send("q");
  const bool writingTheClosingScreen =
      waitUntil([&] { return !pty.inputWaiting() && blockedIn(pty.readerPid(), SYS_write); });
  pty.send(kDeviceAttributes);
  pty.holdOutput(false);
  ASSERT_TRUE(writingTheClosingScreen) << "the reader never wrote its closing screen";
  const auto status = pty.waitExit();
  EXPECT_TRUE(exitedWith(status, 0)) << describeStatus(status);
  EXPECT_EQ(pty.unreadInput(), "") << "the answer was left for the shell to read";
}

// How long it waits is a figure of the benchmark ("closing screen to exit"); here it must not
// wait for the answer as for a key.
TEST(PtyReader, DoesNotWaitLongForAnAnswerThatNeverComes) {
  NIGHTJAR_SKIP_WITHOUT_LIBVTERM();
  PtyReader pty;
  startAndWaitForFirstFrame(pty);
  pty.send("  q");
  ASSERT_TRUE(pty.readUntil([](const std::string& o) { return shows(o, screenAfter("  q")); }));
  const auto shownAt = Clock::now();
  const auto status = pty.waitExit();
  EXPECT_TRUE(exitedWith(status, 0)) << describeStatus(status);
  EXPECT_LT(Clock::now() - shownAt, kAtOnceLimit);
}

// Keys typed after Q are the shell's: the reader takes from the terminal only the keys it reads,
// so what follows Q in the same burst is still in the terminal's input queue when it has gone,
// for the shell to read. Here the terminal answers the start-up query as a real one does, at
// once, so the reader has nothing left to wait for at the end.
TEST(PtyReader, LeavesTheKeysTypedAfterQForTheShell) {
  NIGHTJAR_SKIP_WITHOUT_LIBVTERM();
  PtyReader pty;
  SpawnOptions options;
  options.answersQueries = true;
  startAndWaitForFirstFrame(pty, options);
  pty.send("  ");
  ASSERT_TRUE(pty.readUntil([](const std::string& o) { return shows(o, screenAfter("  ")); }));
  pty.send("Qabc");
  const auto status = pty.waitExit();
  EXPECT_TRUE(exitedWith(status, 0)) << describeStatus(status);
  EXPECT_EQ(replayDifference(pty.output(), screenAfter("  Q")), "");
  EXPECT_TRUE(sameSettings(pty.settings(), pty.initialSettings()));
  EXPECT_EQ(pty.unreadInput(), "abc");
}

struct CrashCase {
  const char* how;
  int signal;
};

// The report a confined reader leaves below the screen when a call is trapped: here, through the
// terminal's own output processing again (LF sent as CR LF).
[[maybe_unused]] std::string trappedCallReport(long call) {
  return "nightjar: stopped: system call " + std::to_string(call) + " is not allowed\r\n";
}

class PtyCrash : public ::testing::TestWithParam<CrashCase> {};

// The escape case tries to create a file once the reader is confined: SIGSYS stops it there.
TEST_P(PtyCrash, StillRestoresTheTerminalBeforeDying) {
#if !defined(NIGHTJAR_CRASH_HOOK)
  GTEST_SKIP() << "the reader was built without NIGHTJAR_CRASH_HOOK";
#else
  const CrashCase& c = GetParam();
  const bool escape = std::string_view(c.how) == "escape";
  const std::string escapeFile =
      ::testing::TempDir() + "nightjar-escape-" + std::to_string(::getpid());
  PtyReader pty;
  SpawnOptions options;
  options.env = {{"NIGHTJAR_TEST_CRASH", escape ? "escape:" + escapeFile : c.how},
                 // The sanitizers' own handlers would report and exit instead of letting ours run.
                 {"ASAN_OPTIONS", "handle_segv=0:handle_abort=0:detect_leaks=0"}};
  ASSERT_TRUE(pty.ok());
  ASSERT_TRUE(pty.start(options));
  // It crashes as soon as its first frame is out.
  ASSERT_TRUE(pty.readUntilContains(kCursorHidden));
  const auto crashedBy = Clock::now();
  const auto status = pty.waitExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_LT(Clock::now() - crashedBy, kAtOnceLimit);
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == c.signal) << describeStatus(status);
  EXPECT_TRUE(sameSettings(pty.settings(), pty.initialSettings()));
  const std::size_t hidden = pty.output().find(kCursorHidden);
  ASSERT_NE(hidden, std::string::npos) << "the crash came before the first frame";
  const std::size_t shown = pty.output().find(kCursorShown, hidden);
  EXPECT_NE(shown, std::string::npos);
  EXPECT_TRUE(endsWithAttributesReset(pty.output()));
  if (escape) {
    EXPECT_FALSE(std::filesystem::exists(escapeFile));
    std::filesystem::remove(escapeFile);
    EXPECT_NE(pty.output().find(trappedCallReport(SYS_openat), shown), std::string::npos)
        << ::testing::PrintToString(pty.output().substr(hidden));
  }
#endif
}

INSTANTIATE_TEST_SUITE_P(Crashing, PtyCrash,
                         ::testing::Values(CrashCase{"segv", SIGSEGV}, CrashCase{"abort", SIGABRT},
                                           CrashCase{"terminate", SIGABRT},
                                           CrashCase{"escape", SIGSYS}),
                         [](const auto& info) { return std::string(info.param.how); });

class Confined : public ::testing::TestWithParam<bool> {};

// Once its first frame is out the reader waits confined to the calls a reader makes (seccomp's
// filter mode), unable ever to gain a privilege, on a terminal or on pipes alike.
TEST_P(Confined, WaitsUnderTheFilter) {
  const bool onPipes = GetParam();
  std::optional<PtyReader> pty;
  int in[2] = {-1, -1};
  int out[2] = {-1, -1};
  pid_t pid = -1;
  if (onPipes) {
    ASSERT_EQ(::pipe2(in, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    pid = spawnPlain(in[0], out[1], 2);
    ::close(in[0]);
    ::close(out[1]);
    std::string stream;
    ASSERT_TRUE(waitUntil([&] {
      stream += readAll(out[0], milliseconds(20));
      return stream.find(kCursorHidden) != std::string::npos && blockedInPollForever(pid);
    }));
  } else {
    pty.emplace();
    ASSERT_TRUE(pty->ok());
    ASSERT_TRUE(pty->start());
    ASSERT_TRUE(pty->readUntilContains(kCursorHidden));
    pty->send(kDeviceAttributes);
    ASSERT_TRUE(pty->waitUntilIdle());
    pid = pty->readerPid();
  }
  const std::string status = testing::procFile(pid, "status");
  EXPECT_NE(status.find("\nSeccomp:\t2\n"), std::string::npos) << status;
  EXPECT_NE(status.find("\nNoNewPrivs:\t1\n"), std::string::npos) << status;

  // And it still ends as it should.
  std::optional<int> exit;
  if (onPipes) {
    ::close(in[1]);
    exit = waitForExit(pid);
    ::close(out[0]);
  } else {
    pty->send("  q");
    exit = pty->waitExit();
  }
  EXPECT_TRUE(exitedWith(exit, 0)) << describeStatus(exit);
}

INSTANTIATE_TEST_SUITE_P(Reader, Confined, ::testing::Values(false, true), [](const auto& info) {
  return std::string(info.param ? "OnPipes" : "OnATerminal");
});

// What a shell sees of the reader: `script` runs in /bin/sh with the reader as "$0", its input a
// pipe held open (so it waits at its first screen unless something ends it first), its output and
// error captured.
struct ShellRun {
  std::string out;
  std::string err;
  std::optional<int> status;
};
ShellRun runFromShell(const char* script,
                      const std::vector<std::pair<std::string, std::string>>& env) {
  int in[2];
  int out[2];
  int err[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
    return {};
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    // Nothing else: a descriptor the test runner left open would count against a limit.
    ::close_range(3, ~0U, 0);
    for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
    ::execl("/bin/sh", "sh", "-c", script, NIGHTJAR_BINARY, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  for (const int fd : {in[0], out[1], err[1]}) ::close(fd);
  ShellRun run;
  run.err = readAll(err[0]);
  ::close(in[1]);
  run.out = readAll(out[0]);
  run.status = waitForExit(pid);
  ::close(err[0]);
  ::close(out[0]);
  return run;
}

// The shell sees 128 + SIGSYS, as for any fatal signal, and the report of what stopped it.
TEST(PlainReader, AStrayCallEndsItWith128PlusSigsysAndAReport) {
#if !defined(NIGHTJAR_CRASH_HOOK)
  GTEST_SKIP() << "the reader was built without NIGHTJAR_CRASH_HOOK";
#else
  const std::string escapeFile =
      ::testing::TempDir() + "nightjar-escape-plain-" + std::to_string(::getpid());
  const ShellRun run = runFromShell(R"(ulimit -c 0; "$0"; echo "status $?" >&2)",
                                    {{"NIGHTJAR_TEST_CRASH", "escape:" + escapeFile}});
  EXPECT_TRUE(exitedWith(run.status, 0)) << describeStatus(run.status);
  // The reader's report first, then what the shell says of it ("Bad system call") and the status.
  const std::string report =
      "nightjar: stopped: system call " + std::to_string(SYS_openat) + " is not allowed\n";
  const std::string last = "status " + std::to_string(128 + SIGSYS) + "\n";
  EXPECT_EQ(run.err.rfind(report, 0), 0U) << run.err;
  EXPECT_TRUE(run.err.ends_with(last)) << run.err;
  EXPECT_FALSE(std::filesystem::exists(escapeFile));
  std::filesystem::remove(escapeFile);
#endif
}

// Without the descriptors for its wake-up pipe a signal could go unseen until a key came: the
// reader says so and ends at once, before it sends anything to the display.
TEST(PlainReader, WithNoDescriptorsLeftItRefusesToStart) {
  // Four descriptors: the three it is given and one for the loader, none for the pipe.
  const ShellRun run = runFromShell(R"(ulimit -n 4 && exec "$0")", {});
  EXPECT_TRUE(exitedWith(run.status, 1)) << describeStatus(run.status);
  EXPECT_EQ(run.err, "nightjar: cannot set up signal handling: Too many open files\n");
  EXPECT_EQ(run.out, "");
}

TEST(PtyReader, WithRedirectedInputTheTerminalOnlyStopsEchoing) {
  NIGHTJAR_SKIP_WITHOUT_LIBVTERM();
  int keys[2];
  ASSERT_EQ(::pipe2(keys, O_CLOEXEC), 0);
  PtyReader pty;
  SpawnOptions options;
  options.stdinFd = keys[0];
  startAndWaitForFirstFrame(pty, options);
  EXPECT_EQ(pty.output().find(kQuery), std::string::npos) << "nobody could read the answer";

  const termios during = pty.settings();
  EXPECT_EQ(during.c_lflag & ECHO, 0U);
  // A line typed on the terminal, then (once the terminal has taken it in) a mark printed on
  // it: any echo of the line would reach the master before the mark.
  pty.send("zzz\r");
  ASSERT_TRUE(waitUntil([&] { return pty.inputWaiting(); }));
  pty.printOnTerminal("#mark#");
  ASSERT_TRUE(pty.readUntilContains("#mark#"));
  EXPECT_EQ(pty.output().find("zzz"), std::string::npos) << "keys typed on the terminal echoed";

  std::string typed = "  1\r";
  ASSERT_EQ(::write(keys[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  ASSERT_TRUE(pty.readUntil([&](const std::string& o) { return shows(o, screenAfter(typed)); }));
  // Each byte is a keystroke of its own, even where a terminal's would make one key: back to the
  // menu, then ESC [ 6 ~ is not Page Down but Escape and [ (both ignored there), 6 (article 6)
  // and ~ (ignored at its continue bar).
  const std::string more = "n\x1b[6~";
  typed += more;
  ASSERT_EQ(::write(keys[1], more.data(), more.size()), static_cast<ssize_t>(more.size()));
  ASSERT_TRUE(pty.readUntil([&](const std::string& o) { return shows(o, screenAfter(typed)); }))
      << replayDifference(pty.output(), screenAfter(typed));
  const auto closedAt = Clock::now();
  ::close(keys[1]);
  const auto status = pty.waitExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_LT(Clock::now() - closedAt, kAtOnceLimit);
  EXPECT_TRUE(exitedWith(status, 0)) << describeStatus(status);
  EXPECT_TRUE(sameSettings(pty.settings(), pty.initialSettings()));
  EXPECT_EQ(replayDifference(pty.output(), screenAfter(typed)), "");
}

// Output to a pipe gets the same escape stream a terminal gets, each wait's screen flushed as the
// wait begins, and no questions that only a terminal could answer.
TEST(PlainReader, SendsEveryWaitsScreenDownAPipeAndAsksNothing) {
  NIGHTJAR_SKIP_WITHOUT_LIBVTERM();
  int in[2];
  int out[2];
  ASSERT_EQ(::pipe2(in, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
  const int null = ::open("/dev/null", O_WRONLY);
  const pid_t pid = spawnPlain(in[0], out[1], null);
  ::close(in[0]);
  ::close(out[1]);
  ::close(null);

  std::string stream;
  auto readUntilShows = [&](const console::TextScreen& expected) {
    return waitUntil(
        [&] {
          stream += readAll(out[0], milliseconds(20));
          return shows(stream, expected);
        },
        kHangLimit);
  };
  EXPECT_TRUE(readUntilShows(screenAfter(""))) << replayDifference(stream, screenAfter(""));
  ASSERT_EQ(::write(in[1], " ", 1), 1);
  EXPECT_TRUE(readUntilShows(screenAfter(" "))) << replayDifference(stream, screenAfter(" "));
  ::close(in[1]);
  const auto status = waitForExit(pid);
  stream += readAll(out[0]);
  ::close(out[0]);
  EXPECT_TRUE(exitedWith(status, 0)) << describeStatus(status);

  for (const std::string_view query : {"\x1b[c", "\x1b[?u", "\x1b[>c", "\x1b[6n"}) {
    EXPECT_EQ(stream.find(query), std::string::npos) << ::testing::PrintToString(query);
  }
  testing::VtermTerminal vt;
  ASSERT_EQ(vt.feed(stream), "");
  EXPECT_EQ(vt.differenceFrom(screenAfter(" ")), "");
  EXPECT_TRUE(vt.cursorVisible());
}

struct OutputErrorCase {
  const char* name;
  bool devFull;  // otherwise a pipe nobody reads from any more
};

class PlainOutputError : public ::testing::TestWithParam<OutputErrorCase> {};

TEST_P(PlainOutputError, EndsWithOneLineOnStandardErrorAndAFailingStatus) {
  int out = -1;
  if (GetParam().devFull) {
    out = ::open("/dev/full", O_WRONLY);
  } else {
    int p[2];
    ASSERT_EQ(::pipe2(p, O_CLOEXEC), 0);
    ::close(p[0]);
    out = p[1];
  }
  ASSERT_GE(out, 0);
  int err[2];
  ASSERT_EQ(::pipe2(err, O_CLOEXEC), 0);
  const int in = ::open("/dev/null", O_RDONLY);
  const pid_t pid = spawnPlain(in, out, err[1]);
  ::close(in);
  ::close(out);
  ::close(err[1]);
  const std::string message = readAll(err[0]);
  ::close(err[0]);
  const auto status = waitForExit(pid);
  ASSERT_TRUE(status.has_value());
  ASSERT_TRUE(WIFEXITED(*status)) << describeStatus(status) << " (SIGPIPE must not kill it)";
  EXPECT_NE(WEXITSTATUS(*status), 0);
  EXPECT_EQ(message.rfind("nightjar: ", 0), 0U) << message;
  EXPECT_EQ(message.find('\n'), message.size() - 1) << message;
}

INSTANTIATE_TEST_SUITE_P(Failing, PlainOutputError,
                         ::testing::Values(OutputErrorCase{"DiskFull", true},
                                           OutputErrorCase{"BrokenPipe", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A megabyte of random typing (everything but Q, which would end it) mixed with a storm of
// window sizes, some too small: the reader keeps running, and once the window is whole again
// a few keys bring it to a known screen, drawn exactly.
TEST(PtyReader, SurvivesAMegabyteOfRandomKeysAndAResizeStorm) {
  NIGHTJAR_SKIP_WITHOUT_LIBVTERM();
  PtyReader pty;
  startAndWaitForFirstFrame(pty);
  std::mt19937 rng(1996);
  const std::pair<unsigned short, unsigned short> sizes[] = {{25, 80}, {24, 80}, {25, 79},
                                                             {10, 40}, {1, 1},   {25, 80}};
  std::string chunk(64 * 1024, ' ');
  for (int round = 0; round < 16; ++round) {
    for (char& c : chunk) {
      do {
        c = static_cast<char>(rng() & 0xFF);
      } while (c == 'q' || c == 'Q');
    }
    pty.sendWhileReading(chunk);
    const auto& size = sizes[rng() % std::size(sizes)];
    pty.resize(size.first, size.second);
    ASSERT_FALSE(pty.waitExit(milliseconds(0))) << "ended in round " << round;
  }
  pty.resize(25, 80);
  // Under the sanitizers the reader needs seconds for the keys still queued; any half-typed
  // sequence at their end settles as it waits.
  ASSERT_TRUE(pty.waitUntilIdle());
  // From any screen, three N keys lead to the menu: an opening screen takes one or two, a
  // continue bar answers N with the menu, a last page takes any key, the menu ignores N.
  pty.send("nnn");
  EXPECT_TRUE(pty.readUntil([](const std::string& out) { return shows(out, screenAfter("  ")); }))
      << replayDifference(pty.output(), screenAfter("  "));
  pty.send("q");
  const auto status = pty.waitExit();
  ASSERT_TRUE(status) << "still running after Q";
  EXPECT_TRUE(exitedWith(status, 0)) << describeStatus(status);
  EXPECT_TRUE(sameSettings(pty.settings(), pty.initialSettings()));
}

}  // namespace
}  // namespace nightjar::e2e
