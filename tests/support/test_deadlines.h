#pragma once

// How long a test waits for the reader, in one place. A test waits for a state (a screen, an
// exit, a process stopped) and gives up only at a limit that catches a hang: the reader takes a
// few milliseconds for any of these, and no machine, however slow, busy or instrumented, makes
// that seconds. Where the time itself is the point (a reader that ends at once, not after some
// wait of its own), it is measured from the event, with room for a loaded machine.

#include <chrono>
#include <functional>
#include <thread>

namespace nightjar::testing {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

// Beyond this the reader is hung. AddressSanitizer makes it three to ten times slower (working
// through a megabyte of queued keys takes it seconds), hence the larger figure there.
inline constexpr std::chrono::milliseconds kHangLimit =
    kSanitized ? std::chrono::seconds(30) : std::chrono::seconds(10);

// The most that "at once" may take, from the event to the reader being gone: its own work is a
// few milliseconds (its longest wait of its own is 100 ms, for a terminal's late answer), the
// rest is a loaded machine's scheduling and, under the sanitizers, their check for leaks at exit.
// A reader that waits for something that does not come still fails it.
inline constexpr std::chrono::milliseconds kAtOnceLimit =
    kSanitized ? std::chrono::seconds(10) : std::chrono::seconds(2);

// Checks `done` every few milliseconds until it holds (true) or `limit` has passed (false).
inline bool waitUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds limit = kHangLimit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace nightjar::testing
