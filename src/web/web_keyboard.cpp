/*
 * Queues key events and taps as key strings, which pollKey takes from the front. waitingFor copies
 * the flow's wait; awaitInput shows the screen with it, and tap looks up a cell's key in it. After
 * close new input is refused, but what is already queued can still be polled.
 */
#include "web/web_keyboard.h"

namespace nightjar::web {

void WebKeyboard::waitingFor(const console::Wait& wait) {
  waitKind_ = wait.kind;
  targets_.assign(wait.targets.begin(), wait.targets.end());
}

console::KeyString WebKeyboard::pollKey() {
  if (queue_.empty()) return console::kNoKey;
  const console::KeyString key = queue_.front();
  queue_.pop_front();
  return key;
}

// The screen is presented even when a key is already queued; the loop then ends without yielding.
void WebKeyboard::awaitInput() {
  const console::Wait wait{waitKind_, targets_};
  pageScript_.present(screen_, speech_, &wait);
  while (queue_.empty()) pageScript_.waitForInput();
}

bool WebKeyboard::keyDown(const KeyEvent& event) {
  if (closed_) return false;
  const KeyAction action = keys_.keyDown(event);
  queue(action.key);
  return action.taken;
}

void WebKeyboard::keyUp(const KeyEvent& event) {
  if (!closed_) queue(keys_.keyUp(event));
}

bool WebKeyboard::tap(int row, int column) {
  if (closed_) return false;
  const console::KeyString key = console::Wait{waitKind_, targets_}.keyAt(row, column);
  queue(key);
  return !key.empty();
}

void WebKeyboard::queue(console::KeyString key) {
  // A keystroke without a PC result is taken and gives nothing, as the PC's queue drops it.
  if (!key.empty()) queue_.push_back(key);
}

}  // namespace nightjar::web
