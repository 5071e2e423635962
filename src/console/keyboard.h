#pragma once

#include <stdexcept>

#include "console/key_string.h"

namespace nightjar::console {

// Ends the session from inside a wait: the end of redirected input, a hang-up, or a signal that
// asks the reader to stop. Carries the exit status the process should end with.
class SessionEnded : public std::exception {
 public:
  explicit SessionEnded(int status) : status_(status) {}
  [[nodiscard]] int status() const { return status_; }
  [[nodiscard]] const char* what() const noexcept override { return "session ended"; }

 private:
  int status_;
};

// The reader's only input. pollKey never waits for a key to be typed (on a terminal as standard
// input, or in the browser); a wait that found nothing calls awaitInput, which may block until a
// key can arrive (and brings the display up to date first).
class Keyboard {
 public:
  virtual ~Keyboard() = default;
  virtual KeyString pollKey() = 0;
  virtual void awaitInput() {}
};

}  // namespace nightjar::console
