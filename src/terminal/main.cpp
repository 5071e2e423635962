#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "issue/issue.h"
#include "reader/flow.h"
#include "reader/issue_text.h"
#include "terminal/command_line.h"
#include "terminal/exit_status.h"
#include "terminal/host_terminal.h"
#include "terminal/terminal_session.h"

// How long a door's caller may sit without typing before the session ends and its
// pseudo-terminal is freed for the next caller. A test build may set it shorter.
#ifndef NIGHTJAR_IDLE_LIMIT_SECONDS
#define NIGHTJAR_IDLE_LIMIT_SECONDS 900
#endif
static_assert(NIGHTJAR_IDLE_LIMIT_SECONDS > 0, "an idle limit is a positive number of seconds");

int main(int argc, char** argv) {
  using namespace nightjar;
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  // Everything but the reader itself only prints: it never looks at or changes the terminal.
  const terminal::Command command = terminal::parseCommandLine(args);
  switch (command.action) {
    case terminal::Action::Help:
      terminal::writeMessage(1, terminal::usageText());
      return terminal::exit_status::kDone;
    case terminal::Action::Version:
      terminal::writeMessage(1, terminal::versionText());
      return terminal::exit_status::kDone;
    case terminal::Action::Text:
      terminal::writeMessage(1, reader::issueText(issue::theIssue()));
      return terminal::exit_status::kDone;
    case terminal::Action::Unknown:
      terminal::writeMessage(2, terminal::unknownOptionText(command.argument));
      return terminal::exit_status::kUsage;
    case terminal::Action::MissingArgument:
      terminal::writeMessage(2, terminal::missingArgumentText(command.argument));
      return terminal::exit_status::kUsage;
    case terminal::Action::Read:
    case terminal::Action::LoginShell:
      break;
  }
  // Only a login shell has an idle limit: at a terminal of one's own the reader waits, as the
  // PC did, for as long as the reader sits there.
  terminal::SessionLimits limits;
  if (command.action == terminal::Action::LoginShell)
    limits.idleMs = std::int64_t{NIGHTJAR_IDLE_LIMIT_SECONDS} * 1000;
  limits.glyphs = command.glyphs;
  return terminal::runOnHostTerminal(
      [](console::TextScreen& screen, console::Keyboard& keyboard) {
        reader::run(screen, keyboard, issue::theIssue());
      },
      limits);
}
