#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/keyboard.h"

namespace nightjar::web {

// One key of the row of large keys under the grid: what it says, and the browser key event it
// stands for (`key` and `code`, as the same key pressed on a US keyboard gives them).
struct RowKey {
  std::string label;
  std::string key;
  std::string code;
};

// The keys a wait offers a finger: those its taps stand for, each once, in the flow's order (at
// an enter bar Enter, at continue Y and N, on the menu the articles' keys and Q).
std::vector<RowKey> rowKeys(const console::Wait& wait);

// The row as the page shows it: a button for each of those keys, its label its text and the
// event in its data-key and data-code.
std::string keyRowMarkup(const console::Wait& wait);

// The wait's kind as the page names it (the row's data-wait): "enter", "continue" or "menu".
std::string_view waitName(console::WaitKind kind);

}  // namespace nightjar::web
