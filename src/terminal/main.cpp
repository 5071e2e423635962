#include "content/issue.h"
#include "reader/flow.h"
#include "reader/prompts.h"
#include "terminal/terminal_session.h"

int main() {
  return nightjar::terminal::runOnHostTerminal(
      [](nightjar::console::TextScreen& screen, nightjar::console::Keyboard& keyboard) {
        nightjar::reader::Prompts prompts(screen, keyboard);
        nightjar::reader::run(prompts, nightjar::content::theIssue());
      });
}
