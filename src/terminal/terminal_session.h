#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "console/keyboard.h"
#include "console/text_screen.h"
#include "terminal/glyph_choice.h"

namespace nightjar::terminal {

// What runs on the terminal: draws on the screen, reads the keyboard, returns when it is done.
using Program = std::function<void(console::TextScreen&, console::Keyboard&)>;

// Confined: once its first frame is out, the process may make only the system calls a reader
// makes (terminal/confinement.h). Unconfined is for tests that run the host on a thread of their
// own process, which the filter would hold to the same few calls.
enum class Confinement { Confined, Unconfined };

struct SessionLimits {
  // On a terminal, the session ends once no byte has come for this long: status 0, and a line
  // on standard error that says why. None: it waits for ever.
  std::optional<std::int64_t> idleMs;
  // How the glyphs go out.
  GlyphChoice glyphs = GlyphChoice::AsTheTerminalSays;
};

// Runs a program on the process's terminal (or on redirected input and output) and hands the
// terminal back as it was found, whichever way the program ends. Returns the exit status.
int runOnHostTerminal(const Program& program, const SessionLimits& limits = {}, int inFd = 0,
                      int outFd = 1, int errFd = 2,
                      Confinement confinement = Confinement::Confined);

}  // namespace nightjar::terminal
