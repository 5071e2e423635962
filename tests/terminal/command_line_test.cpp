#include "terminal/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nightjar::terminal {
namespace {

struct ParseCase {
  std::vector<std::string_view> args;
  Action action;
  std::string unknown;
};

TEST(CommandLine, EachArgumentListHasOneMeaning) {
  const ParseCase cases[] = {
      {{}, Action::Read, ""},
      {{"--help"}, Action::Help, ""},
      {{"-h"}, Action::Help, ""},
      {{"--version"}, Action::Version, ""},
      {{"-V"}, Action::Version, ""},
      {{"--text"}, Action::Text, ""},
      // Help and version win over the others, in either order.
      {{"--text", "--help"}, Action::Help, ""},
      {{"--version", "-h"}, Action::Help, ""},
      {{"--text", "-V"}, Action::Version, ""},
      {{"--text", "--text"}, Action::Text, ""},
      // Anything else is refused, whatever comes with it: the first one is named.
      {{"--bogus"}, Action::Unknown, "--bogus"},
      {{"--help", "--bogus"}, Action::Unknown, "--bogus"},
      {{"-x", "--version", "-y"}, Action::Unknown, "-x"},
      {{"-H"}, Action::Unknown, "-H"},
      {{"-v"}, Action::Unknown, "-v"},
      {{"--HELP"}, Action::Unknown, "--HELP"},
      {{"--help=yes"}, Action::Unknown, "--help=yes"},
      {{"--he"}, Action::Unknown, "--he"},
      {{"-hV"}, Action::Unknown, "-hV"},
      {{"--"}, Action::Unknown, "--"},
      {{"-"}, Action::Unknown, "-"},
      {{""}, Action::Unknown, ""},
      {{"article"}, Action::Unknown, "article"},
      // A login shell's call, as sshd makes it: the command is taken and never looked at, even
      // when it reads like an option; what follows it is parsed as usual.
      {{"-c", "/usr/bin/nightjar"}, Action::Read, ""},
      {{"-c", "id; /bin/sh"}, Action::Read, ""},
      {{"-c", ""}, Action::Read, ""},
      {{"-c", "--help"}, Action::Read, ""},
      {{"-c", "-c"}, Action::Read, ""},
      {{"-c", "x", "--version"}, Action::Version, ""},
      {{"-c", "x", "extra"}, Action::Unknown, "extra"},
      {{"-c"}, Action::MissingArgument, "-c"},
      {{"--text", "-c"}, Action::MissingArgument, "-c"},
      {{"--command"}, Action::Unknown, "--command"},
      {{"-cid"}, Action::Unknown, "-cid"},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const Command command = parseCommandLine(c.args);
    EXPECT_EQ(command.action, c.action);
    EXPECT_EQ(command.unknown, c.unknown);
  }
}

TEST(CommandLine, UsageSaysWhatTheProgramIsItsKeysOptionsAndManualPage) {
  const std::string usage = usageText();
  EXPECT_EQ(usage.rfind("Usage: nightjar", 0), 0U) << usage;
  for (const char* needed : {"NiGHTJaR", "80x24", "[whack ENTER to continue!]", "[continue? Y/n]",
                             "Press Q to quit.", "man nightjar", "2 for an unknown option"}) {
    EXPECT_NE(usage.find(needed), std::string::npos) << needed << " in\n" << usage;
  }
  for (const Option& option : kOptions) {
    EXPECT_NE(usage.find(option.longName), std::string::npos) << option.longName;
    if (!option.argument.empty()) {
      EXPECT_NE(usage.find(std::string(option.shortName) + " " + std::string(option.argument)),
                std::string::npos)
          << option.shortName;
    } else if (!option.shortName.empty()) {
      EXPECT_NE(usage.find(std::string(option.shortName) + ", " + std::string(option.longName)),
                std::string::npos)
          << option.shortName;
    }
  }
  for (const char ch : usage) {
    const auto b = static_cast<unsigned char>(ch);
    EXPECT_TRUE(b == '\n' || (b >= 0x20 && b < 0x7F)) << "byte " << int{b};
  }
  std::size_t start = 0;
  for (std::size_t end; (end = usage.find('\n', start)) != std::string::npos; start = end + 1) {
    EXPECT_LE(end - start, 80U) << usage.substr(start, end - start);
  }
  EXPECT_EQ(usage.back(), '\n');
}

TEST(CommandLine, VersionAndRefusalTexts) {
  EXPECT_EQ(versionText(), "nightjar " NIGHTJAR_PROJECT_VERSION "\n");
  EXPECT_EQ(unknownOptionText("--bogus"),
            "nightjar: unknown option '--bogus'\nTry 'nightjar --help' for more information.\n");
  EXPECT_EQ(missingArgumentText("-c"),
            "nightjar: option '-c' needs COMMAND\nTry 'nightjar --help' for more information.\n");
}

}  // namespace
}  // namespace nightjar::terminal
