/*
 * Gathers what arrives on a descriptor, polling in 100 ms slices so that the deadline and `enough`
 * are tested between them.
 */
#include "door/door_limits.h"

#include <poll.h>
#include <unistd.h>

namespace nightjar::door {

std::string readFromSocket(int fd, std::chrono::milliseconds limit,
                           const std::function<bool(const std::string&)>& enough) {
  std::string got;
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!enough(got) && std::chrono::steady_clock::now() < until) {
    pollfd p{fd, POLLIN, 0};
    // With a limit of 250 ms, a silent socket is polled three times.
    if (::poll(&p, 1, 100) <= 0) continue;
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

}  // namespace nightjar::door
