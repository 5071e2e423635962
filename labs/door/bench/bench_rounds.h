#pragma once

// What the door's benchmarks share: rounds of callers at once, given on the command line, each
// ended by every caller quitting, and CPU time turned into cores.

#include <chrono>
#include <string>
#include <vector>

#include "door/crowd.h"

namespace nightjar::door {

// Longer than the shipped ClientAliveInterval, so that each session's keepalive falls inside
// the window in which waiting callers are measured.
inline constexpr std::chrono::seconds kWaitingWindow(12);

// The numbers of callers given as arguments, or `otherwise`; and the file limit raised to the
// most allowed (two descriptors a caller here; sshd and HAProxy inherit it).
std::vector<std::size_t> callerRounds(int argc, char** argv, std::vector<std::size_t> otherwise);

// Every caller types Q on the menu; returns how many did not end with status 0. The next round
// starts with no reader left from this one.
std::size_t quitRound(Crowd& crowd, const std::string& reader);

// Clock ticks over a window, as cores kept busy.
double cores(long ticks, std::chrono::seconds window);

}  // namespace nightjar::door
