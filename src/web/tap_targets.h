#pragma once

#include "console/key_string.h"
#include "console/text_screen.h"
#include "reader/flow.h"

namespace nightjar::web {

// The key a tap or click on a cell stands for, read off the screen now shown: at an enter bar
// any cell continues, at the continue bar "Y" and "n" answer, on the menu an article's row opens
// it and the "Q" of the quit line quits. Empty where a tap means nothing.
console::KeyString keyForTap(const console::TextScreen& screen, const reader::Issue& issue, int row,
                             int column);

}  // namespace nightjar::web
