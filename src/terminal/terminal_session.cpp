#include "terminal/terminal_session.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "terminal/confinement.h"
#include "terminal/display.h"
#include "terminal/exit_status.h"
#include "terminal/host_loop.h"
#include "terminal/host_signals.h"
#include "terminal/host_terminal.h"

namespace nightjar::terminal {

int runOnHostTerminal(const Program& program, const SessionLimits& limits, int inFd, int outFd,
                      int errFd, Confinement confinement) {
  // Before the terminal is touched: a reader that could miss a signal must not start.
  if (!signals::install(outFd, errFd)) {
    writeMessage(errFd, std::string("nightjar: cannot set up signal handling: ") +
                            std::strerror(errno) + "\n");
    return exit_status::kFailed;
  }
  HostTerminal host(inFd, outFd);
  console::TextScreen screen;
  Display display(host, screen);
  if (confinement == Confinement::Confined) {
    display.afterFirstFrame([&] {
      confine({inFd, outFd, errFd, signals::wakeFd(), signals::wakeWriteFd()});
    });
  }
  display.chooseGlyphs(limits.glyphs);
  display.start(host.inputIsTerminal() && host.outputIsTerminal());

  HostLoop keyboard(host, display, limits.idleMs);

  int status = exit_status::kDone;
  std::string error;
  try {
    try {
      program(screen, keyboard);
    } catch (const console::SessionEnded& ended) {
      status = ended.status();
    }
    // The last screen stays: bring the terminal up to date with it before handing back.
    if (status == exit_status::kDone) display.present();
  } catch (const console::SessionEnded& ended) {
    status = ended.status();  // a signal while the last frame went out
  } catch (const OutputError& e) {
    error = std::string("cannot write to the display: ") + e.what();
    status = exit_status::kFailed;
  } catch (const InputError& e) {
    error = e.what();
    status = exit_status::kFailed;
  } catch (const IdleLimitReached& e) {
    error = e.what();
    status = exit_status::kDone;
  } catch (const console::IllegalFunctionCall& e) {
    error = e.what();
    status = exit_status::kIllegalFunctionCall;
  } catch (const ConfinementError& e) {
    error = e.what();
    status = exit_status::kFailed;
  }
  keyboard.swallowLateReply();
  display.handBack();
  // After the hand-back, so the message lands below the screen on a terminal in its own mode;
  // and before SIGPIPE is as it was found, so an error output that has gone away cannot kill.
  if (!error.empty()) writeMessage(errFd, "nightjar: " + error + "\n");
  signals::uninstall();
  return status;
}

}  // namespace nightjar::terminal
