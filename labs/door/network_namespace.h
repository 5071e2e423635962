#pragma once

// A network namespace of the test's own, so that firewall rules can be loaded and sshd can
// listen on the door's own port without touching the machine's: its loopback is up, with any
// further addresses the test asks for, and nothing else is in it. While the object lives the
// calling thread is inside it, and every process it starts (sshd, nft, ssh callers) starts
// inside too; it goes back to the machine's namespace when the object ends, and the namespace
// goes away with the last process in it.

#include <sys/types.h>

#include <string>
#include <vector>

namespace nightjar::door {

class NetworkNamespace {
 public:
  // `addresses` are put on its loopback beside 127.0.0.1 and ::1 ("127.0.0.2/8", "fd00::2/128").
  explicit NetworkNamespace(const std::vector<std::string>& addresses = {});
  ~NetworkNamespace();
  NetworkNamespace(const NetworkNamespace&) = delete;
  NetworkNamespace& operator=(const NetworkNamespace&) = delete;

  // What went wrong making it ("" once the thread is inside, its loopback up).
  [[nodiscard]] const std::string& error() const { return error_; }
  // The processes in it now, this thread left out.
  [[nodiscard]] std::vector<pid_t> processesInside() const;

 private:
  std::string error_;
  int original_ = -1;
  std::string id_;  // as /proc/PID/ns/net names it: "net:[4026532301]"
};

}  // namespace nightjar::door
