#pragma once

// The door as a fleet on one machine: three door hosts, each a real sshd of its own with the
// shipped settings on its own loopback address (127.0.0.11 to .13) and one host key shared by
// all, and HAProxy in front of them on 127.0.0.10, run from the shipped example. Callers connect
// to the balancer from loopback addresses of their own (ssh -b), as callers from many places
// would, so that the per-source limits see them apart.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "door/balancer.h"
#include "door/door_server.h"
#include "door/ssh_caller.h"

namespace nightjar::door {

class DoorFleet {
 public:
  static constexpr std::size_t kHosts = 3;

  DoorFleet();
  ~DoorFleet();
  DoorFleet(const DoorFleet&) = delete;
  DoorFleet& operator=(const DoorFleet&) = delete;

  // Why the fleet cannot be tested here (not root, no sshd, ssh or haproxy), or "" when it can;
  // and what went wrong where it can.
  [[nodiscard]] const std::string& skipReason() const { return skipReason_; }
  [[nodiscard]] const std::string& error() const { return error_; }
  [[nodiscard]] DoorAccount& account() { return *account_; }
  [[nodiscard]] DoorServer& host(std::size_t i) { return *hosts_[i]; }
  [[nodiscard]] Balancer& balancer() { return *balancer_; }
  // The balancer's name for host i ("door1"...).
  [[nodiscard]] const std::string& name(std::size_t i) const;

  // An interactive caller through the balancer from `source` (a loopback address).
  [[nodiscard]] std::unique_ptr<Caller> call(const std::string& source) const;
  // The address of the i-th caller's source, none the same as another's for the first 60,000:
  // 127.1.x.y.
  static std::string source(std::size_t i);

  // How many readers each host is running now.
  [[nodiscard]] std::vector<std::size_t> readersPerHost();

  // Waits until the balancer's status for host i satisfies `is` (or `limit` passes); returns
  // how long it took, or -1 ms if it never did.
  std::chrono::milliseconds waitForStatus(std::size_t i,
                                          const std::function<bool(const std::string&)>& is,
                                          std::chrono::milliseconds limit);
  // Every host running, in the rotation (ready, not drained) and up; false if that does not
  // come within `limit`.
  bool restore(std::chrono::milliseconds limit);

 private:
  std::string skipReason_;
  std::string error_;
  std::unique_ptr<DoorAccount> account_;
  std::string keyDir_;
  std::vector<std::unique_ptr<DoorServer>> hosts_;
  std::unique_ptr<Balancer> balancer_;
};

}  // namespace nightjar::door
