// Keys typed faster than the reader can read them, at each kind of wait: the reader takes bytes
// from the terminal only as it reads keys, so the flood waits in the kernel's input queue (which
// holds a few kilobytes and then makes the typist wait), never in the reader's memory, and the
// key typed after it is answered as soon as the little still queued has been read.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/issue.h"
#include "e2e/expected_screen.h"
#include "e2e/pty_harness.h"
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

struct FloodCase {
  std::string name;
  std::string keysBefore;  // the keys that bring the reader to the wait
  std::string unit;        // typed over and over: keys this wait ignores, or no key at all
  std::string next;        // the key after the flood, which this wait answers
  friend void PrintTo(const FloodCase& c, std::ostream* os) { *os << c.name; }
};

std::string keyOfArticleWithTwoPages() {
  for (const reader::Article& article : content::theIssue().articles) {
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
  std::size_t typed = pty.flood(c.unit, kFloodPeriod);
  const auto giveUpAt = Clock::now() + kHangLimit;
  while (readSoFar() < kLeastReadBytes && Clock::now() < giveUpAt) {
    typed += pty.flood(c.unit, milliseconds(100));
  }
  const long peakAfter = peakResidentKiB(reader);
  const long long read = readSoFar();
  ASSERT_GT(peakBefore, 0);
  ASSERT_GE(read, kLeastReadBytes) << "of " << typed << " bytes typed";
  EXPECT_LE(peakAfter, peakBefore + kRoomKiB)
      << "peak memory went from " << peakBefore << " KiB to " << peakAfter
      << " KiB over a flood of " << typed << " bytes";
  EXPECT_EQ(replayDifference(pty.output(), waiting), "") << "the flood changed the screen";

  // The key right after the flood: answered once the few kilobytes still queued are read, not
  // after everything the reader took in meanwhile.
  const console::TextScreen answered = screenAfter(c.keysBefore + c.next);
  const auto typedAt = Clock::now();
  pty.send(c.next);
  ASSERT_TRUE(pty.readUntil([&](const std::string& out) { return shows(out, answered); }))
      << replayDifference(pty.output(), answered);
  EXPECT_LT(Clock::now() - typedAt, kAtOnceLimit);
}

INSTANTIATE_TEST_SUITE_P(Waits, PtyFlood, ::testing::ValuesIn(floodCases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace nightjar::e2e
