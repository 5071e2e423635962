// The options on the real binary, started from a terminal as a shell would start it: what each
// prints where, its exit status, and that none of them touches the terminal. And `--text`
// against the golden screens: the whole issue, screen by screen, as plain text.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/pty_harness.h"
#include "issue/issue.h"
#include "reader/issue_text.h"
#include "support/screen_snapshot.h"
#include "terminal/command_line.h"

namespace nightjar::e2e {
namespace {

struct Finished {
  std::optional<int> status;
  std::string out;
  std::string err;
  std::string terminal;  // whatever reached the terminal itself
  bool settingsKept = false;
};

// Runs the binary as the foreground job of a terminal, its standard input that terminal, its
// standard output and error pipes.
Finished runWith(const std::vector<std::string>& args) {
  Finished run;
  PtyReader pty;
  int out[2];
  int err[2];
  if (!pty.ok() || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return run;
  SpawnOptions options;
  options.args = args;
  options.stdoutFd = out[1];
  options.stderrFd = err[1];
  if (!pty.start(options)) return run;
  run.out = readAll(out[0], kHangLimit);
  run.err = readAll(err[0], kHangLimit);
  ::close(out[0]);
  ::close(err[0]);
  run.status = pty.waitExit(kHangLimit);
  run.terminal = pty.output();
  run.settingsKept = sameSettings(pty.settings(), pty.initialSettings());
  return run;
}

struct OptionCase {
  const char* name;
  std::vector<std::string> args;
  int status;
  std::string out;
  std::string err;
};

class Options : public ::testing::TestWithParam<OptionCase> {};

TEST_P(Options, PrintOnlyWhatTheyShouldAndLeaveTheTerminalAlone) {
  const OptionCase& c = GetParam();
  const Finished run = runWith(c.args);
  ASSERT_TRUE(run.status.has_value()) << "still running";
  EXPECT_TRUE(exitedWith(run.status, c.status)) << describeStatus(run.status);
  EXPECT_EQ(run.out, c.out);
  EXPECT_EQ(run.err, c.err);
  EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << "an escape byte on standard output";
  EXPECT_EQ(run.terminal, "") << "bytes sent to the terminal";
  EXPECT_TRUE(run.settingsKept) << "the terminal's settings changed";
}

const std::string kUsage = terminal::usageText();
const std::string kVersion = "nightjar " NIGHTJAR_PROJECT_VERSION "\n";

INSTANTIATE_TEST_SUITE_P(
    CommandLine, Options,
    ::testing::Values(
        OptionCase{"Help", {"--help"}, 0, kUsage, ""},
        OptionCase{"HelpShort", {"-h"}, 0, kUsage, ""},
        OptionCase{"Version", {"--version"}, 0, kVersion, ""},
        OptionCase{"VersionShort", {"-V"}, 0, kVersion, ""},
        OptionCase{"Text", {"--text"}, 0, reader::issueText(issue::theIssue()), ""},
        OptionCase{"Unknown", {"--bogus"}, 2, "", terminal::unknownOptionText("--bogus")},
        OptionCase{"UnknownWithKnown",
                   {"--help", "--bogus"},
                   2,
                   "",
                   terminal::unknownOptionText("--bogus")},
        OptionCase{
            "KnownAfterUnknown", {"-x", "--text"}, 2, "", terminal::unknownOptionText("-x")}),
    [](const auto& info) { return std::string(info.param.name); });

// Standard input that cannot be read is a failure, said as such: not the end of the input.
TEST(FailingInput, IsReportedWithTheSystemsReason) {
  const int directory = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(directory, 0);
  PtyReader pty;
  int err[2];
  ASSERT_TRUE(pty.ok());
  ASSERT_EQ(::pipe2(err, O_CLOEXEC), 0);
  SpawnOptions options;
  options.stdinFd = directory;
  options.stderrFd = err[1];
  ASSERT_TRUE(pty.start(options));
  const std::string message = readAll(err[0], kHangLimit);
  ::close(err[0]);
  const auto status = pty.waitExit(kHangLimit);
  EXPECT_TRUE(exitedWith(status, 1)) << describeStatus(status);
  EXPECT_EQ(message, "nightjar: reading standard input: Is a directory\n");
  EXPECT_TRUE(sameSettings(pty.settings(), pty.initialSettings()));
}

// A golden screen as `--text` prints it: rows 1 to 24 without trailing blanks, the blank rows at
// its foot left out.
std::string goldenAsText(const std::vector<std::string>& rows) {
  std::string text;
  std::size_t kept = 0;
  for (std::size_t r = 0; r < 24 && r < rows.size(); ++r) {
    const std::string row = rows[r].substr(0, rows[r].find_last_not_of(' ') + 1);
    text += row + "\n";
    if (!row.empty()) kept = text.size();
  }
  return text.substr(0, kept);
}

TEST(TextOption, ShowsEveryGoldenScreenVerbatimInReadingOrder) {
  const Finished run = runWith({"--text"});
  ASSERT_TRUE(exitedWith(run.status, 0)) << describeStatus(run.status);
  std::vector<std::string> screens;
  std::size_t start = 0;
  for (std::size_t end; (end = run.out.find("\f\n", start)) != std::string::npos; start = end + 2) {
    screens.push_back(run.out.substr(start, end - start));
  }
  screens.push_back(run.out.substr(start));
  std::size_t at = 0;
  for (const char* name : {"description", "poem", "menu", "article_3_page_1", "article_3_page_3",
                           "article_3_page_4", "article_6_page_1", "article_6_page_3", "closing"}) {
    SCOPED_TRACE(name);
    const auto rows = testing::goldenRows(std::string(name) + ".txt");
    ASSERT_TRUE(rows.has_value());
    const std::string want = goldenAsText(*rows);
    while (at < screens.size() && screens[at] != want) ++at;
    ASSERT_LT(at, screens.size()) << "not found after the screens before it:\n" << want;
    ++at;
  }
}

}  // namespace
}  // namespace nightjar::e2e
