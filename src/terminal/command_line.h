#pragma once

#include <span>
#include <string>
#include <string_view>

#include "terminal/glyph_choice.h"

namespace nightjar::terminal {

// What the command line asks for. With no arguments the reader runs, exactly as it always has.
// LoginShell reads it too, as the login shell of a door's account, where a caller who types
// nothing for long is let go.
enum class Action { Read, LoginShell, Help, Version, Text, Unknown, MissingArgument };

struct Command {
  Action action = Action::Read;
  // The argument at fault: the first one not understood (Unknown), or the option whose own
  // argument is missing (MissingArgument). Empty otherwise.
  std::string argument;
  // How the glyphs go out, when an option says (the last of --cp437 and --utf8 given).
  GlyphChoice glyphs = GlyphChoice::AsTheTerminalSays;
};

// One option the reader understands. A new option is one more row of kOptions.
struct Option {
  std::string_view longName;   // "--help"
  std::string_view shortName;  // "-h", or empty
  Action action;
  std::string_view help;  // its line in the usage text
  // The argument the option takes, as the usage text names it ("COMMAND"); empty for none.
  std::string_view argument = {};
  // What the option says of the glyphs, if it says anything.
  GlyphChoice glyphs = GlyphChoice::AsTheTerminalSays;
};

// Every option, in the order the usage text lists them. When several are given, the one listed
// first acts, so help and version win over the rest as users of Unix tools expect:
// `nightjar --text --help` shows the help.
inline constexpr Option kOptions[] = {
    {"--help", "-h", Action::Help, "show this help and exit"},
    {"--version", "-V", Action::Version, "show the version and exit"},
    {"--text", "", Action::Text, "print the whole issue as plain text and exit"},
    // The reader as an account's login shell: sshd starts it as `nightjar -c COMMAND` for every
    // session, the forced command included. COMMAND is taken and never run, so no request a
    // caller makes can reach a shell.
    {"", "-c", Action::LoginShell, "as a login shell: read the issue; COMMAND is never run",
     "COMMAND"},
    // For a terminal whose answers cannot be had: a BBS client that draws code page 437 but
    // answers nothing, or one the reader would take for something else.
    {"--cp437",
     "",
     Action::Read,
     "send code page 437 and ANSI-BBS, as BBS clients take them",
     {},
     GlyphChoice::Cp437},
    {"--utf8",
     "",
     Action::Read,
     "send UTF-8, whatever the terminal answers",
     {},
     GlyphChoice::Utf8},
};

// Whether the arguments are, as a whole, one of the calls a telnet daemon makes of login(1),
// which the reader takes in login's place: `-h HOST -p`, `-p -h HOST` or `-h HOST`, then a user
// name or nothing. HOST and the user name are words that do not start with '-'; `-h` alone is
// no such call (it is the help).
bool isLoginCall(std::span<const std::string_view> args);

// Pure: looks only at the arguments (argv without the program name). A login call (above) reads
// the issue as a login shell does. Otherwise any argument that is not an option above (or an
// option's own argument) makes the whole command Unknown, whatever else is given; an option
// whose argument is missing makes it MissingArgument.
Command parseCommandLine(std::span<const std::string_view> args);

// The usage text for --help: what the program is, its keys, its options and the manual page.
std::string usageText();
// "nightjar 1.1.0": the project's version.
std::string versionText();
// What standard error says about an argument it does not know. The argument is quoted as it
// was typed, but for control characters and bytes that are not UTF-8, each written as \xHH.
std::string unknownOptionText(std::string_view argument);
// What standard error says about an option given without its argument, quoted the same way.
std::string missingArgumentText(std::string_view option);

}  // namespace nightjar::terminal
