#include <string_view>
#include <vector>

#include "content/issue.h"
#include "reader/flow.h"
#include "reader/issue_text.h"
#include "reader/prompts.h"
#include "terminal/command_line.h"
#include "terminal/host_terminal.h"
#include "terminal/terminal_session.h"

namespace {

constexpr int kStatusUsage = 2;

}  // namespace

int main(int argc, char** argv) {
  using namespace nightjar;
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  // Everything but the reader itself only prints: it never looks at or changes the terminal.
  const terminal::Command command = terminal::parseCommandLine(args);
  switch (command.action) {
    case terminal::Action::Help:
      terminal::writeMessage(1, terminal::usageText());
      return 0;
    case terminal::Action::Version:
      terminal::writeMessage(1, terminal::versionText());
      return 0;
    case terminal::Action::Text:
      terminal::writeMessage(1, reader::issueText(content::theIssue()));
      return 0;
    case terminal::Action::Unknown:
      terminal::writeMessage(2, terminal::unknownOptionText(command.unknown));
      return kStatusUsage;
    case terminal::Action::MissingArgument:
      terminal::writeMessage(2, terminal::missingArgumentText(command.unknown));
      return kStatusUsage;
    case terminal::Action::Read:
      break;
  }
  return terminal::runOnHostTerminal([](console::TextScreen& screen, console::Keyboard& keyboard) {
    reader::Prompts prompts(screen, keyboard);
    reader::run(prompts, content::theIssue());
  });
}
