#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>

#include "console/key_string.h"

namespace nightjar::console {

class ScreenSpeech;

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

// The three ways the reader waits: for any key (under the enter bar), for an answer to the
// continue bar, and for a choice on the menu.
enum class WaitKind : std::uint8_t { AnyKey, Continue, Menu };

// Cells a tap or click may hit during a wait (rows and columns from 1, both ends included), and
// the key such a tap stands for.
struct TapTarget {
  int firstRow = 1;
  int lastRow = 1;
  int firstColumn = 1;
  int lastColumn = 1;
  KeyString key;
};

// What the reader waits for: the kind of wait and the cells a tap may answer it with. The
// targets stay valid until the wait has its key.
struct Wait {
  WaitKind kind = WaitKind::AnyKey;
  std::span<const TapTarget> targets;
  // How the screen up at the wait is heard, row by row (none: not said).
  const ScreenSpeech* speech = nullptr;

  // The key a tap on a cell stands for; empty where the tap means nothing.
  [[nodiscard]] KeyString keyAt(int row, int column) const {
    for (const TapTarget& t : targets) {
      if (row >= t.firstRow && row <= t.lastRow && column >= t.firstColumn &&
          column <= t.lastColumn) {
        return t.key;
      }
    }
    return kNoKey;
  }
};

// The reader's only input. pollKey never waits for a key to be typed (on a terminal as standard
// input, or in the browser); a wait that found nothing calls awaitInput, which may block until a
// key can arrive (and brings the display up to date first).
class Keyboard {
 public:
  virtual ~Keyboard() = default;
  virtual KeyString pollKey() = 0;
  virtual void awaitInput() {}
  // Told before every wait what it waits for; a host that takes no taps may ignore it.
  virtual void waitingFor(const Wait& /*wait*/) {}
};

}  // namespace nightjar::console
