#include "terminal/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nightjar::terminal {
namespace {

struct ParseCase {
  std::vector<std::string_view> args;
  Action action;
  std::string argument;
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
      {{"-c", "/usr/bin/nightjar"}, Action::LoginShell, ""},
      {{"-c", "id; /bin/sh"}, Action::LoginShell, ""},
      {{"-c", ""}, Action::LoginShell, ""},
      {{"-c", "--help"}, Action::LoginShell, ""},
      {{"-c", "-c"}, Action::LoginShell, ""},
      {{"-c", "x", "--version"}, Action::Version, ""},
      {{"-c", "x", "extra"}, Action::Unknown, "extra"},
      {{"-c"}, Action::MissingArgument, "-c"},
      {{"--text", "-c"}, Action::MissingArgument, "-c"},
      {{"--command"}, Action::Unknown, "--command"},
      {{"-cid"}, Action::Unknown, "-cid"},
      // login(1)'s calls, as telnet daemons make them in login's place: a login shell's reading
      // (the idle limit applies), the host and user never looked at. `-h` alone is the help.
      {{"-h", "caller.example.org", "-p"}, Action::LoginShell, ""},
      {{"-p", "-h", "192.0.2.7"}, Action::LoginShell, ""},
      {{"-h", "::1"}, Action::LoginShell, ""},
      {{"-h", "caller", "-p", "alice"}, Action::LoginShell, ""},
      {{"-p", "-h", "caller", "alice"}, Action::LoginShell, ""},
      {{"-h", "caller", "alice"}, Action::LoginShell, ""},
      {{"-h", "--text"}, Action::Help, ""},
      {{"-h", "-V"}, Action::Help, ""},
      // Anything beside a login call's words makes it no call, refused as any other argument.
      {{"-h", "caller", "-p", "-p"}, Action::Unknown, "caller"},
      {{"-p", "-h", "caller", "-p"}, Action::Unknown, "-p"},
      {{"-h", "caller", "alice", "bob"}, Action::Unknown, "caller"},
      {{"-h", "caller", "-f", "alice"}, Action::Unknown, "caller"},
      {{"-h", "caller", "-p", "--text"}, Action::Unknown, "caller"},
      {{"-h", "caller", "--help"}, Action::Unknown, "caller"},
      {{"--help", "-h", "caller"}, Action::Unknown, "caller"},
      {{"-c", "x", "-h", "caller"}, Action::Unknown, "caller"},
      {{"-h", "caller", "-p", "-alice"}, Action::Unknown, "caller"},
      {{"-h", ""}, Action::Unknown, ""},
      {{"-h", "-p"}, Action::Unknown, "-p"},
      {{"-p"}, Action::Unknown, "-p"},
      {{"-p", "-h"}, Action::Unknown, "-p"},
      {{"caller", "-h"}, Action::Unknown, "caller"},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const Command command = parseCommandLine(c.args);
    EXPECT_EQ(command.action, c.action);
    EXPECT_EQ(command.argument, c.argument);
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

// The argument goes to the terminal that shows standard error: it is quoted as typed where it
// prints, and every byte of a control character, of a character that hides or turns the text
// around it, or of anything that is not UTF-8 as \xHH.
TEST(CommandLine, RefusalsQuoteTheArgumentSoThatItCannotControlTheTerminal) {
  struct Case {
    std::string_view argument;
    std::string quoted;
  };
  const Case cases[] = {
      {"", ""},
      {"article 7", "article 7"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},                                    // UTF-8 prints as it is
      {"\xE2\x95\x90\xF0\x9F\x90\xA6", "\xE2\x95\x90\xF0\x9F\x90\xA6"},  // so do U+2550, U+1F426
      {"\x1B]0;owned\x07", "\\x1b]0;owned\\x07"},  // a window title set by OSC
      {"\x1B[2J", "\\x1b[2J"},
      {"a\nb\rc\td", "a\\x0ab\\x0dc\\x09d"},
      {std::string_view("\0x", 2), "\\x00x"},
      {"\x7F", "\\x7f"},
      {"\xC2\x9BJ", "\\xc2\\x9bJ"},                         // CSI as a C1 control, in UTF-8
      {"\x9BJ", "\\x9bJ"},                                  // and as the 8-bit byte alone
      {"\xC0\xAF", "\\xc0\\xaf"},                           // an overlong '/'
      {"\xED\xA0\x80", "\\xed\\xa0\\x80"},                  // a surrogate
      {"x\xE2\x95", "x\\xe2\\x95"},                         // cut short at the end
      {"\\x1b", "\\x1b"},                                   // a backslash is itself
      {"--he\xE2\x80\xAEpleh", "--he\\xe2\\x80\\xaepleh"},  // U+202E turns what follows around
      {"\xE2\x81\xA6-V\xE2\x81\xA9",
       "\\xe2\\x81\\xa6-V\\xe2\\x81\\xa9"},                      // an isolate, U+2066..U+2069
      {"-\xE2\x80\x8Bh", "-\\xe2\\x80\\x8bh"},                   // a zero-width space
      {"\xEF\xBB\xBF-h", "\\xef\\xbb\\xbf-h"},                   // a byte order mark
      {"\xC2\xAD", "\\xc2\\xad"},                                // a soft hyphen
      {"\xE2\x80\x90\xE2\x80\xAF", "\xE2\x80\x90\xE2\x80\xAF"},  // U+2010, U+202F print
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.argument)));
    EXPECT_EQ(unknownOptionText(c.argument),
              "nightjar: unknown option '" + c.quoted +
                  "'\nTry 'nightjar --help' for more information.\n");
    EXPECT_EQ(missingArgumentText(c.argument),
              "nightjar: option '" + c.quoted +
                  "' needs an argument\nTry 'nightjar --help' for more information.\n");
  }
}

}  // namespace
}  // namespace nightjar::terminal
