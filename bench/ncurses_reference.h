#pragma once

#include <cstddef>
#include <vector>

#include "support/read_through.h"

namespace nightjar::bench {

using testing::Step;

// Bytes an ncurses program sends to draw the same sequence of screens on an 80x25
// xterm-256color pseudo-terminal, one figure per screen (the first includes its set-up).
std::vector<std::size_t> ncursesBytes(const std::vector<Step>& steps);

}  // namespace nightjar::bench
