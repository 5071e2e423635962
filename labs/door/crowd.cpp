/*
 * Keeps a group of callers and serves their terminals together in polls of up to 100 ms, timing
 * each caller from its own start.
 */
#include "door/crowd.h"

#include <algorithm>
#include <cmath>

namespace nightjar::door {

using Clock = std::chrono::steady_clock;

void Crowd::add(std::unique_ptr<Caller> caller) {
  // The plain pointer is taken before the move empties `caller`.
  all_.push_back(caller.get());
  callers_.push_back(std::move(caller));
}

std::vector<double> Crowd::waitForScreen(const console::TextScreen& screen,
                                         std::chrono::milliseconds limit) {
  std::vector<double> shownAfterMs(all_.size(), -1);
  // Replaying a terminal is the costly part: only for callers from whom something came.
  std::vector<std::size_t> checked(all_.size(), static_cast<std::size_t>(-1));
  const auto until = Clock::now() + limit;
  std::size_t shown = 0;
  for (;;) {
    for (std::size_t i = 0; i < all_.size(); ++i) {
      Caller& c = *all_[i];
      // Output that has not grown since the last replay cannot show a new screen. The starting
      // mark, the largest size_t, equals no real size, so even a silent caller is checked once.
      if (shownAfterMs[i] >= 0 || checked[i] == c.output().size()) continue;
      checked[i] = c.output().size();
      if (c.shows(screen)) {
        shownAfterMs[i] =
            std::chrono::duration<double, std::milli>(Clock::now() - c.startedAt()).count();
        ++shown;
      }
    }
    // Tested after a full pass, so a limit of zero still looks at everyone once.
    if (shown == all_.size() || Clock::now() >= until) return shownAfterMs;
    pumpAll(all_, 100);
  }
}

void Crowd::listen(std::chrono::milliseconds period) {
  const auto until = Clock::now() + period;
  while (Clock::now() < until) pumpAll(all_, 100);
}

void Crowd::send(std::string_view bytes) {
  for (Caller* c : all_) c->send(bytes);
}

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto rank = static_cast<std::size_t>(std::ceil(p * static_cast<double>(values.size())));
  // Ranks count from 1: for 10 values, p = 0.5 gives rank 5, index 4; p = 0 gives the smallest.
  return values[std::min(values.size() - 1, rank == 0 ? 0 : rank - 1)];
}

}  // namespace nightjar::door
