#pragma once

// A child's wait status, as the harnesses that run the reader or an ssh client see it.

#include <sys/wait.h>

#include <cstring>
#include <optional>
#include <string>

namespace nightjar::testing {

// In words, for failure messages ("exit 0", "killed by Killed", "still running").
inline std::string describeStatus(const std::optional<int>& status) {
  if (!status) return "still running";
  if (WIFEXITED(*status)) return "exit " + std::to_string(WEXITSTATUS(*status));
  if (WIFSIGNALED(*status)) return std::string("killed by ") + ::strsignal(WTERMSIG(*status));
  return "status " + std::to_string(*status);
}

// Ended by exiting with `code` (not still running, not killed).
inline bool exitedWith(const std::optional<int>& status, int code) {
  return status && WIFEXITED(*status) && WEXITSTATUS(*status) == code;
}

}  // namespace nightjar::testing
