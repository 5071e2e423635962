#pragma once

// Many callers at once, served together: their terminals read with one poll, so each caller's
// timings are its own and not those of the callers read before it.

#include <chrono>
#include <memory>
#include <vector>

#include "console/text_screen.h"
#include "door/ssh_caller.h"

namespace nightjar::door {

class Crowd {
 public:
  Crowd() = default;
  void add(std::unique_ptr<Caller> caller);
  [[nodiscard]] std::size_t size() const { return callers_.size(); }
  [[nodiscard]] const std::vector<Caller*>& all() const { return all_; }

  // Reads every terminal until each shows `screen` (or the limit passes). Returns, per caller,
  // the milliseconds from its start to that screen, or -1 for a caller that never showed it.
  std::vector<double> waitForScreen(const console::TextScreen& screen,
                                    std::chrono::milliseconds limit);
  // Reads every terminal for a while, so that nobody's output backs up meanwhile.
  void listen(std::chrono::milliseconds period);
  void send(std::string_view bytes);

 private:
  std::vector<std::unique_ptr<Caller>> callers_;
  std::vector<Caller*> all_;
};

// The value below which the fraction p of `values` lies (nearest rank); 0 for none.
double percentile(std::vector<double> values, double p);

}  // namespace nightjar::door
