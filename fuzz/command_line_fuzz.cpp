// Any argument vector has one meaning, and what standard error then says cannot control the
// terminal. Each argument of the fuzz input ends at a NUL byte, as in argv, or at its end; the
// first 64 are taken.
//
// What each result must satisfy, from the rules the options follow:
// - the first argument that is no option, and not an option's own, makes the whole command
//   Unknown, naming it, whatever comes after it;
// - an option without its argument (only at the end) makes it MissingArgument, naming the option;
// - otherwise the command is the action of an option given, or Read, and the option listed first
//   wins: --help given too, before or after, makes it Help;
// - `-c` takes the next argument whatever it is, and never changes what the rest mean;
// - login(1)'s calls as a telnet daemon makes them (`-h HOST -p`, `-p -h HOST`, `-h HOST`, then
//   a user name or nothing: words that do not start with '-') are a login shell's reading, and
//   they alone are read apart from the rules above, which hold for every other vector;
// - the refusals' texts are whole lines of printable UTF-8 that quote the argument, at most four
//   bytes for each of its bytes, and they quote any argument so; a missing argument is named as
//   the usage names it only for an option that takes one.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "console/utf8.h"
#include "terminal/command_line.h"

namespace {

using nightjar::terminal::Action;
using nightjar::terminal::Command;
using nightjar::terminal::kOptions;
using nightjar::terminal::Option;
using nightjar::terminal::parseCommandLine;

constexpr std::size_t kMostArguments = 64;

[[noreturn]] void fail(const char* what, const std::vector<std::string_view>& args) {
  std::fprintf(stderr, "%s; the arguments:\n", what);
  for (const std::string_view arg : args) {
    std::fputc('[', stderr);
    for (const char ch : arg) {
      const auto b = static_cast<unsigned char>(ch);
      if (b >= 0x20 && b < 0x7F) {
        std::fputc(b, stderr);
      } else {
        std::fprintf(stderr, "\\x%02x", b);
      }
    }
    std::fputs("]\n", stderr);
  }
  std::abort();
}

const Option* optionNamed(std::string_view arg) {
  for (const Option& o : kOptions) {
    if ((!o.longName.empty() && arg == o.longName) || (!o.shortName.empty() && arg == o.shortName))
      return &o;
  }
  return nullptr;
}

// The login calls, written out from the forms themselves rather than from the parser's steps.
bool loginCall(const std::vector<std::string_view>& args) {
  const auto name = [](std::string_view arg) { return !arg.empty() && arg[0] != '-'; };
  for (const std::vector<std::string_view>& form : std::vector<std::vector<std::string_view>>{
           {"-h", "HOST", "-p"}, {"-p", "-h", "HOST"}, {"-h", "HOST"}}) {
    if (args.size() != form.size() && args.size() != form.size() + 1) continue;
    bool fits = true;
    for (std::size_t i = 0; i < form.size(); ++i)
      fits = fits && (form[i] == "HOST" ? name(args[i]) : args[i] == form[i]);
    if (fits && (args.size() == form.size() || name(args.back()))) return true;
  }
  return false;
}

bool sameCommand(const Command& a, const Command& b) {
  return a.action == b.action && a.argument == b.argument;
}

std::vector<std::string_view> joined(std::vector<std::string_view> a,
                                     const std::vector<std::string_view>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A refusal: `head` and the quoted argument, then `tail`, every byte printable UTF-8 but for the
// line ends, each line ended.
void checkRefusal(const std::string& text, std::string_view head, std::string_view tail,
                  std::string_view argument, const std::vector<std::string_view>& args) {
  if (text.size() < head.size() + tail.size() || text.compare(0, head.size(), head) != 0 ||
      text.compare(text.size() - tail.size(), tail.size(), tail) != 0) {
    fail("a refusal that does not read as one", args);
  }
  const std::string_view quoted(text.data() + head.size(), text.size() - head.size() - tail.size());
  if (quoted.size() > 4 * argument.size()) fail("a quoted argument over 4 bytes a byte", args);
  if (quoted.find('\n') != std::string_view::npos) fail("a line end in a quoted argument", args);
  bool verbatim = true;  // whether the argument is printable ASCII, and so quoted as it is
  for (const char ch : argument) verbatim = verbatim && ch >= 0x20 && ch < 0x7F;
  if (verbatim && quoted != argument) fail("a printable argument not quoted as it is", args);
  for (std::string_view rest = text; !rest.empty();) {
    const nightjar::console::Utf8 u = nightjar::console::decodeUtf8(rest);
    if (u.kind != nightjar::console::Utf8::Ok) fail("a refusal that is not UTF-8", args);
    const char32_t cp = u.codePoint;
    if (cp != '\n' && (cp < 0x20 || (cp >= 0x7F && cp < 0xA0))) {
      fail("a control character in a refusal", args);
    }
    rest.remove_prefix(u.length);
  }
}

constexpr std::string_view kTryHelp = "\nTry 'nightjar --help' for more information.\n";

void checkUnknownText(std::string_view argument, const std::vector<std::string_view>& args) {
  checkRefusal(nightjar::terminal::unknownOptionText(argument), "nightjar: unknown option '",
               std::string("'") + std::string(kTryHelp), argument, args);
}

// What is missing is the option's argument as the usage names it, or for anything but an option
// that takes one, "an argument".
void checkMissingText(std::string_view option, const std::vector<std::string_view>& args) {
  const Option* named = optionNamed(option);
  const std::string_view what =
      named != nullptr && !named->argument.empty() ? named->argument : "an argument";
  checkRefusal(nightjar::terminal::missingArgumentText(option), "nightjar: option '",
               "' needs " + std::string(what) + std::string(kTryHelp), option, args);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string_view> args;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  for (std::size_t start = 0; start <= input.size() && args.size() < kMostArguments;) {
    std::size_t end = input.find('\0', start);
    if (end == std::string_view::npos) end = input.size();
    if (end == input.size() && start == end && !args.empty()) break;  // no empty last argument
    args.push_back(input.substr(start, end - start));
    start = end + 1;
  }
  if (size == 0) args.clear();

  const Command command = parseCommandLine(args);
  if (!sameCommand(parseCommandLine(args), command)) fail("two meanings", args);
  if (nightjar::terminal::isLoginCall(args) != loginCall(args)) fail("a login call misread", args);

  if (loginCall(args)) {
    if (!sameCommand(command, Command{Action::LoginShell, {}})) fail("a login call refused", args);
    // Nothing else goes with one: an option beside it, before or after, is refused as the host
    // is, the first argument no option names.
    for (const std::vector<std::string_view>& more :
         std::vector<std::vector<std::string_view>>{{"--help"}, {"-c", "x"}, {"-V"}}) {
      if (parseCommandLine(joined(args, more)).action != Action::Unknown ||
          parseCommandLine(joined(more, args)).action != Action::Unknown) {
        fail("a login call taken with an option beside it", args);
      }
    }
    for (const std::string_view arg : args) {
      checkUnknownText(arg, args);
      checkMissingText(arg, args);
    }
    return 0;
  }

  // What follows an argument it cannot take, or an option short of its argument, is never read.
  static const std::vector<std::string_view> kMore = {"--help", "-c"};
  const Command extended = parseCommandLine(joined(args, kMore));
  // -c takes the next argument, whatever it is, and nothing else changes but that a reading is
  // then a login shell's; a login call after it is no longer one, as after any option.
  const std::vector<std::string_view> rest(args.begin() + (args.empty() ? 0 : 1), args.end());
  if (!args.empty() && !loginCall(rest)) {
    Command withC = parseCommandLine(joined({"-c"}, args));
    const Command plain = parseCommandLine(rest);
    if (withC.action == Action::LoginShell && plain.action == Action::Read) {
      withC.action = Action::Read;
    }
    if (!sameCommand(withC, plain)) fail("-c changed what the rest mean", args);
  }

  switch (command.action) {
    case Action::Unknown: {
      if (optionNamed(command.argument) != nullptr) fail("an option's name taken as unknown", args);
      bool given = false;
      for (const std::string_view arg : args) given = given || arg == command.argument;
      if (!given) fail("an unknown argument that was not given", args);
      if (!sameCommand(extended, command)) fail("what follows an unknown one was read", args);
      checkUnknownText(command.argument, args);
      break;
    }
    case Action::MissingArgument: {
      const Option* option = optionNamed(command.argument);
      if (option == nullptr || option->argument.empty() || args.empty() ||
          args.back() != command.argument) {
        fail("an argument missing for no option at the end", args);
      }
      checkMissingText(command.argument, args);
      // Given its argument, it is refused no more.
      const Command given = parseCommandLine(joined(args, {"x"}));
      if (given.action == Action::Unknown || given.action == Action::MissingArgument) {
        fail("an option given its argument is still refused", args);
      }
      break;
    }
    case Action::Read:
    case Action::LoginShell:
    case Action::Help:
    case Action::Version:
    case Action::Text: {
      if (!command.argument.empty()) fail("a command that names an argument", args);
      bool given = command.action == Action::Read;
      for (const std::string_view arg : args) {
        const Option* option = optionNamed(arg);
        given = given || (option != nullptr && option->action == command.action);
      }
      if (!given) fail("the action of no option given", args);
      // Everything was taken: --help after it wins (and the -c after that is short of its
      // argument), and so does --help before it.
      if (extended.action != Action::MissingArgument || extended.argument != "-c") {
        fail("an option after a whole command not read", args);
      }
      if (parseCommandLine(joined({"--help"}, args)).action != Action::Help ||
          parseCommandLine(joined(args, {"--help"})).action != Action::Help) {
        fail("--help did not win", args);
      }
      break;
    }
    default:
      fail("a command that is none of the actions", args);
  }

  // Any argument at all is quoted safely.
  for (const std::string_view arg : args) {
    checkUnknownText(arg, args);
    checkMissingText(arg, args);
  }
  return 0;
}
