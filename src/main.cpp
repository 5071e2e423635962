/*
 * Runs the reader on the host terminal, wrapping its screen and keyboard in Prompts for the flow
 * and returning the session's result.
 */
#include "console/terminal_session.h"
#include "content/issue.h"
#include "reader/flow.h"
#include "reader/prompts.h"

int main() {
  return nightjar::console::runOnHostTerminal(
      [](nightjar::console::TextScreen& screen, nightjar::console::Keyboard& keyboard) {
        nightjar::reader::Prompts prompts(screen, keyboard);
        nightjar::reader::run(prompts, nightjar::content::theIssue());
      });
}
