#include "terminal/redirected_input.h"

namespace nightjar::terminal {

bool RedirectedInput::fill() {
  const std::optional<std::size_t> n = host_.read(buffer_.data(), buffer_.size());
  if (!n) return true;  // someone else took it; nothing read this time
  next_ = 0;
  end_ = *n;
  return *n != 0;
}

}  // namespace nightjar::terminal
