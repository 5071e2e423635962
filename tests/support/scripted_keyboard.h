#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "console/keyboard.h"

namespace nightjar::testing {

// A keyboard that types a fixed script. Each poll returns the next key; an empty key in the
// script is a poll that finds nothing. When the script runs out the session ends (status 0), as
// redirected input does at its end. `beforePoll` runs before every poll, after the previous key
// has been fully answered, so a test can look at the screen the reader left up.
class ScriptedKeyboard : public console::Keyboard {
 public:
  explicit ScriptedKeyboard(std::vector<console::KeyString> keys) : keys_(std::move(keys)) {}

  console::KeyString pollKey() override {
    if (beforePoll) beforePoll(next_);
    if (next_ == keys_.size()) throw console::SessionEnded(0);
    return keys_[next_++];
  }
  void awaitInput() override { ++idleWaits_; }
  // Keeps what the latest wait said it waits for, its tap targets copied.
  void waitingFor(const console::Wait& wait) override {
    waitKind = wait.kind;
    tapTargets.assign(wait.targets.begin(), wait.targets.end());
  }
  [[nodiscard]] console::KeyString tapAt(int row, int column) const {
    return console::Wait{waitKind, tapTargets}.keyAt(row, column);
  }

  std::function<void(std::size_t)> beforePoll;
  console::WaitKind waitKind = console::WaitKind::AnyKey;
  std::vector<console::TapTarget> tapTargets;
  [[nodiscard]] std::size_t consumed() const { return next_; }
  [[nodiscard]] int idleWaits() const { return idleWaits_; }

 private:
  std::vector<console::KeyString> keys_;
  std::size_t next_ = 0;
  int idleWaits_ = 0;
};

// "1\rq" as keys: one character key per byte.
inline std::vector<console::KeyString> typed(std::string_view text) {
  std::vector<console::KeyString> keys;
  for (char c : text) keys.push_back(console::KeyString::character(static_cast<std::uint8_t>(c)));
  return keys;
}

}  // namespace nightjar::testing
