#include "terminal/command_line.h"

#include <algorithm>
#include <iterator>

#include "console/utf8.h"

namespace nightjar::terminal {

namespace {

// Whether `arg` is one of the option's names (an empty name is none).
bool names(const Option& o, std::string_view arg) {
  return (!o.longName.empty() && arg == o.longName) || (!o.shortName.empty() && arg == o.shortName);
}

// Characters that print as nothing, or that turn the direction of the text around them: the
// bidirectional marks, embeddings, overrides and isolates, zero-width spaces and joiners, the
// line and paragraph separators, the byte order mark and the soft hyphen. Shown as they are, they
// would make a quoted argument read as something else than what was typed.
constexpr bool hidesOrReorders(char32_t cp) {
  return cp == 0x00AD || cp == 0x061C || cp == 0x180E || (cp >= 0x200B && cp <= 0x200F) ||
         (cp >= 0x2028 && cp <= 0x202E) || (cp >= 0x2060 && cp <= 0x206F) || cp == 0xFEFF ||
         (cp >= 0xFFF9 && cp <= 0xFFFB);
}

// An argument as a refusal quotes it: as it was typed where that prints, UTF-8 included, but a
// control character, DEL, a C1 control, an invisible or direction-changing character or a byte
// that is not UTF-8 as \xHH, so that an argument cannot move the cursor, retitle the window,
// start a sequence on the terminal that shows it or disguise itself.
std::string quoted(std::string_view argument) {
  std::string out;
  while (!argument.empty()) {
    const console::Utf8 u = console::decodeUtf8(argument);
    const bool prints = u.kind == console::Utf8::Ok && u.codePoint >= 0x20 &&
                        (u.codePoint < 0x7F || u.codePoint >= 0xA0) &&
                        !hidesOrReorders(u.codePoint);
    if (prints) {
      out += argument.substr(0, u.length);
    } else {
      for (const char ch : argument.substr(0, u.length)) {
        static constexpr char kHex[] = "0123456789abcdef";
        const auto b = static_cast<unsigned char>(ch);
        out += "\\x";
        out += kHex[b >> 4];
        out += kHex[b & 0x0F];
      }
    }
    argument.remove_prefix(u.length);
  }
  return out;
}

// A host or user name as a login call carries it: a word, never an option.
bool isName(std::string_view arg) {
  return !arg.empty() && arg.front() != '-';
}

}  // namespace

bool isLoginCall(std::span<const std::string_view> args) {
  std::size_t i = 0;
  const auto next = [&](std::string_view want) {
    const bool is = i < args.size() && args[i] == want;
    if (is) ++i;
    return is;
  };
  // `-p` (keep the environment) comes before or after `-h HOST`, or not at all, as each telnet
  // daemon writes it (netkit's and telnetd-ssl's `-h HOST -p`, inetutils' `-p -h HOST`).
  const bool keepsEnvironment = next("-p");
  if (!next("-h") || i == args.size() || !isName(args[i])) return false;
  ++i;
  if (!keepsEnvironment) next("-p");
  if (i < args.size() && isName(args[i])) ++i;  // the user the caller named
  return i == args.size();
}

Command parseCommandLine(std::span<const std::string_view> args) {
  // Started by a telnet daemon (or a BBS) in login's place: the door's reading, with its idle
  // limit, and the host and user names are never looked at.
  if (isLoginCall(args)) return Command{Action::LoginShell, {}};
  const Option* chosen = nullptr;
  GlyphChoice glyphs = GlyphChoice::AsTheTerminalSays;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    const auto found = std::find_if(std::begin(kOptions), std::end(kOptions),
                                    [&](const Option& o) { return names(o, arg); });
    if (found == std::end(kOptions)) return Command{Action::Unknown, std::string(arg), {}};
    if (!found->argument.empty()) {
      // The next argument is the option's own, whatever it looks like: `-c --help` is a
      // command named "--help", and is not run either.
      if (i + 1 == args.size()) return Command{Action::MissingArgument, std::string(arg), {}};
      ++i;
    }
    if (found->glyphs != GlyphChoice::AsTheTerminalSays) glyphs = found->glyphs;
    if (chosen == nullptr || found < chosen) chosen = found;
  }
  return Command{chosen == nullptr ? Action::Read : chosen->action, {}, glyphs};
}

std::string usageText() {
  std::string out =
      "Usage: nightjar [OPTION]\n"
      "Read issue #1 of NiGHTJaR, a 1996 DOS e-mag, on this terminal: two opening\n"
      "screens, a menu of six articles and a closing screen, in 16-colour text.\n"
      "It needs a window of at least 80x24.\n"
      "\n"
      "Keys:\n"
      "  [whack ENTER to continue!]  any key goes on\n"
      "  [continue? Y/n]             Y or Enter: next page; N: back to the menu\n"
      "  Press Q to quit.            1 to 6: open that article; Q: closing screen, exit\n"
      "With standard input redirected, each byte of it is one key.\n"
      "\n"
      "Options:\n";
  for (const Option& o : kOptions) {
    std::string names = o.shortName.empty() ? "    " : std::string(o.shortName);
    if (!o.shortName.empty() && !o.longName.empty()) names += ", ";
    names += o.longName;
    if (!o.argument.empty()) {
      names += ' ';
      names += o.argument;
    }
    names.resize(std::max<std::size_t>(names.size() + 2, 16), ' ');
    out += "  ";
    out += names;
    out += o.help;
    out += '\n';
  }
  out +=
      "\n"
      "Exit status: 0 when done, 1 if the terminal fails, 2 for an unknown option,\n"
      "5 for the PC's \"Illegal function call\", 128+n after signal n.\n"
      "Full documentation: man nightjar\n";
  return out;
}

std::string versionText() {
  return "nightjar " NIGHTJAR_VERSION "\n";
}

std::string missingArgumentText(std::string_view option) {
  const auto found = std::find_if(std::begin(kOptions), std::end(kOptions), [&](const Option& o) {
    return !o.argument.empty() && names(o, option);
  });
  const std::string_view what = found == std::end(kOptions) ? "an argument" : found->argument;
  return "nightjar: option '" + quoted(option) + "' needs " + std::string(what) +
         "\nTry 'nightjar --help' for more information.\n";
}

std::string unknownOptionText(std::string_view argument) {
  return "nightjar: unknown option '" + quoted(argument) +
         "'\nTry 'nightjar --help' for more information.\n";
}

}  // namespace nightjar::terminal
