// Keys typed faster than the reader can read them, at each kind of wait: the reader holds no more
// than one key's bytes whatever comes, throws a flood away a few kilobytes at a time but for its
// last bytes (so it costs a few system calls a millisecond, not two a byte), and the key typed
// after it is answered at once.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/expected_screen.h"
#include "e2e/pty_harness.h"
#include "issue/issue.h"
#include "support/vterm_terminal.h"

namespace nightjar::e2e {
namespace {

using testing::replayDifference;

bool shows(const std::string& output, const console::TextScreen& expected) {
  return replayDifference(output, expected).empty();
}

// How long each flood lasts at least: a reader that read ahead of its keys took a hundred
// megabytes in this time.
constexpr milliseconds kFloodPeriod(2000);

// How far the reader's peak memory may rise over the flood, from its peak at the wait before it.
// Everything that wait needs is in place by then, so keys that change nothing need nothing more:
// the rise is nothing in a debug build and under 100 KiB under AddressSanitizer (its own
// bookkeeping). The room is for that, against the reader's own figure and not the optimised
// reader's 2 MiB goal, because a sanitizer build starts at several times that.
constexpr long kRoomKiB = 256;

// The flood goes on past its period until the reader has read this much of it (a busy machine or
// a sanitizer build reads slower), so that a reader that kept what it read, all or half of it,
// would rise well past the room above. The kernel holds only about 12 KiB of it on a
// pseudo-terminal; the rest the reader has read and let go.
constexpr long long kLeastReadBytes = 512 * 1024;

// The most CPU the reader may take over a flood, as a share of the flood's time. Dropping it
// costs about 2.5% of a core in the optimised reader (`make bench` has the figure); reading it
// byte by byte, as the reader once did, took a whole core. The room is for the debug and
// sanitizer builds.
constexpr double kMostCpuShare = 0.25;

struct FloodCase {
  std::string name;
  std::string keysBefore;  // the keys that bring the reader to the wait
  std::string unit;        // typed over and over: keys this wait ignores, or no key at all
  std::string next;        // the key after the flood, which this wait answers
  // The flood leaves a prefix open at its end (a lone Escape, the start of a sequence), which
  // the next key would finish: that key is typed once the reader has settled it and waits.
  bool settlesFirst = false;
  friend void PrintTo(const FloodCase& c, std::ostream* os) { *os << c.name; }
};

std::string keyOfArticleWithTwoPages() {
  for (const reader::Article& article : issue::theIssue().articles) {
    if (article.pages.size() >= 2) return std::string(article.key);
  }
  return {};
}

std::vector<FloodCase> floodCases() {
  // Any key ends an enter bar, so its flood is of bytes that are no key at all, in any number
  // and however the writes cut them: a byte that never begins a UTF-8 character, and a character
  // the PC's code page lacks (a cut one is no key either).
  std::vector<FloodCase> cases = {
      {"EnterBarStrayBytes", "", "\xff", " "},
      {"EnterBarCharacterThePcLacks", "", "\xe2\x82\xac", " "},  // the euro sign
      {"Menu", "  ", "x", "1"},
      // Streams that always leave a sequence unfinished, each byte settling the one before.
      {"MenuBareEscapes", "  ", "\x1b", "1", true},
      {"MenuUtf8LeadBytes", "  ", "\xc3", "1", true},
      {"MenuSs3Introducers", "  ", "\x1bO", "1", true},
  };
  if (const std::string article = keyOfArticleWithTwoPages(); !article.empty()) {
    cases.push_back({"ContinueBar", "  " + article, "x", "\r"});
  }
  return cases;
}

class PtyFlood : public ::testing::TestWithParam<FloodCase> {};

TEST_P(PtyFlood, KeepsTheReaderSmallAndTheNextKeyIsAnsweredAtOnce) {
  NIGHTJAR_SKIP_WITHOUT_LIBVTERM();
  const FloodCase& c = GetParam();
  PtyReader pty;
  ASSERT_TRUE(pty.ok());
  ASSERT_TRUE(pty.start());
  const pid_t reader = pty.readerPid();
  const console::TextScreen waiting = screenAfter(c.keysBefore);
  pty.send(c.keysBefore);
  ASSERT_TRUE(pty.readUntil([&](const std::string& out) { return shows(out, waiting); }))
      << replayDifference(pty.output(), waiting);
  ASSERT_TRUE(pty.waitUntilIdle());

  const long peakBefore = peakResidentKiB(reader);
  const long long readBefore = bytesRead(reader);
  const auto readSoFar = [&] { return bytesRead(reader) - readBefore; };
  const long ticksBefore = cpuTicks(reader);
  const auto floodStart = Clock::now();
  std::size_t typed = pty.flood(c.unit, kFloodPeriod);
  const auto giveUpAt = Clock::now() + kHangLimit;
  while (readSoFar() < kLeastReadBytes && Clock::now() < giveUpAt) {
    typed += pty.flood(c.unit, milliseconds(100));
  }
  const double floodSeconds = std::chrono::duration<double>(Clock::now() - floodStart).count();
  const double cpuSeconds = static_cast<double>(cpuTicks(reader) - ticksBefore) /
                            static_cast<double>(::sysconf(_SC_CLK_TCK));
  const long peakAfter = peakResidentKiB(reader);
  const long long read = readSoFar();
  ASSERT_GT(peakBefore, 0);
  ASSERT_GE(read, kLeastReadBytes) << "of " << typed << " bytes typed";
  EXPECT_LE(peakAfter, peakBefore + kRoomKiB)
      << "peak memory went from " << peakBefore << " KiB to " << peakAfter
      << " KiB over a flood of " << typed << " bytes";
  EXPECT_EQ(replayDifference(pty.output(), waiting), "") << "the flood changed the screen";
  EXPECT_LE(cpuSeconds, kMostCpuShare * floodSeconds)
      << "the reader took " << cpuSeconds << " s of CPU over a flood of " << floodSeconds << " s";
  if (c.settlesFirst) {
    ASSERT_TRUE(pty.waitUntilIdle());
  }

  // The key right after the flood: answered once the few kilobytes still queued are read, not
  // after everything the reader took in meanwhile.
  const console::TextScreen answered = screenAfter(c.keysBefore + c.next);
  const auto typedAt = Clock::now();
  pty.send(c.next);
  ASSERT_TRUE(pty.readUntil([&](const std::string& out) { return shows(out, answered); }))
      << replayDifference(pty.output(), answered);
  EXPECT_LT(Clock::now() - typedAt, kAtOnceLimit);
}

// A storm of window-size changes, as a caller's client can send them: the reader takes one at
// most every few milliseconds, always the last size, so the storm costs it next to nothing (it
// once cost half a core), and the screen is right once the storm is over.
TEST(PtyResizeStorm, CostsNextToNothingAndEndsAtTheLastSize) {
  NIGHTJAR_SKIP_WITHOUT_LIBVTERM();
  PtyReader pty;
  ASSERT_TRUE(pty.ok());
  ASSERT_TRUE(pty.start());
  const pid_t reader = pty.readerPid();
  const console::TextScreen menu = screenAfter("  ");
  pty.send("  ");
  ASSERT_TRUE(pty.readUntil([&](const std::string& out) { return shows(out, menu); }));
  ASSERT_TRUE(pty.waitUntilIdle());

  const long ticksBefore = cpuTicks(reader);
  const auto start = Clock::now();
  for (long changes = 0; Clock::now() - start < kFloodPeriod; ++changes) {
    // Too small for the screen, then big enough: a notice, then the screen, if each were drawn.
    if (changes % 2 == 0) {
      pty.resize(10, 40);
    } else {
      pty.resize(24, 80);
    }
    if (changes % 1024 == 0) (void)pty.waitUntilIdle(milliseconds(0));  // reads what came
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  pty.resize(25, 80);
  ASSERT_TRUE(pty.waitUntilIdle());
  const double cpuSeconds = static_cast<double>(cpuTicks(reader) - ticksBefore) /
                            static_cast<double>(::sysconf(_SC_CLK_TCK));
  EXPECT_LE(cpuSeconds, kMostCpuShare * seconds)
      << "the reader took " << cpuSeconds << " s of CPU over a storm of " << seconds << " s";
  // The last size is the whole screen's: a key shows the next screen drawn whole on it.
  const console::TextScreen article = screenAfter("  1");
  pty.send("1");
  EXPECT_TRUE(pty.readUntil([&](const std::string& out) { return shows(out, article); }))
      << replayDifference(pty.output(), article);
}

INSTANTIATE_TEST_SUITE_P(Waits, PtyFlood, ::testing::ValuesIn(floodCases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace nightjar::e2e
