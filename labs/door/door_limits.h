#pragma once

// How long the door tests wait for a caller. Limits that only catch a hang; the figures the door
// must meet are checked separately. A login through sshd (and the balancer, for the fleet) comes
// on top of the reader's own time: a key exchange on a loaded machine.

#include <chrono>
#include <functional>
#include <string>

#include "support/test_deadlines.h"

namespace nightjar::door {

inline constexpr std::chrono::milliseconds kScreenLimit = testing::kHangLimit * 3;
inline constexpr std::chrono::milliseconds kExitLimit = testing::kHangLimit * 3;

// What comes on a socket until it closes, `enough` holds for what came, or `limit` passes.
std::string readFromSocket(
    int fd, std::chrono::milliseconds limit,
    const std::function<bool(const std::string&)>& enough = [](const std::string&) {
      return false;
    });

}  // namespace nightjar::door
