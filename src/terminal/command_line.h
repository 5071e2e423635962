#pragma once

#include <span>
#include <string>
#include <string_view>

namespace nightjar::terminal {

// What the command line asks for. With no arguments the reader runs, exactly as it always has.
enum class Action { Read, Help, Version, Text, Unknown };

struct Command {
  Action action = Action::Read;
  std::string unknown;  // the first argument not understood (Action::Unknown)
};

// One option the reader understands. A new option is one more row of kOptions.
struct Option {
  std::string_view longName;   // "--help"
  std::string_view shortName;  // "-h", or empty
  Action action;
  std::string_view help;  // its line in the usage text
};

// Every option, in the order the usage text lists them. When several are given, the one listed
// first acts, so help and version win over the rest as users of Unix tools expect:
// `nightjar --text --help` shows the help.
inline constexpr Option kOptions[] = {
    {"--help", "-h", Action::Help, "show this help and exit"},
    {"--version", "-V", Action::Version, "show the version and exit"},
    {"--text", "", Action::Text, "print the whole issue as plain text and exit"},
};

// Pure: looks only at the arguments (argv without the program name). Any argument that is not an
// option above makes the whole command Unknown, whatever else is given.
Command parseCommandLine(std::span<const std::string_view> args);

// The usage text for --help: what the program is, its keys, its options and the manual page.
std::string usageText();
// "nightjar 1.1.0": the project's version.
std::string versionText();
// What standard error says about an argument it does not know.
std::string unknownOptionText(std::string_view argument);

}  // namespace nightjar::terminal
