#pragma once

// HAProxy in front of door servers, run from the shipped example (packaging/haproxy/
// nightjar-door.cfg) with only what a test must change: where it listens, the servers' addresses,
// its stats socket and its log. Everything else (balancing, health checks, limits per source,
// timeouts, the account it runs as) is the shipped file's. Its runtime API answers through the
// stats socket, as an administrator's socat would.

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

#include "door/door_server.h"

namespace nightjar::door {

inline constexpr const char* kHaproxy = "/usr/sbin/haproxy";

// Why the fleet cannot be tested here ("" when it can).
std::string missingHaproxy();

// The shipped example's settings a test reads to know what to expect.
struct BalancerSettings {
  std::string backend;               // the backend's name ("door")
  std::vector<std::string> servers;  // its servers' names, in order
  int perSourceConnections = 0;      // sc0_conn_cur gt N: N connections at once per address
  int perSourceRate = 0;             // sc0_conn_rate gt M: M connections per period
  int ratePeriodSeconds = 0;         // conn_rate(PERIOD)
};

class Balancer {
 public:
  // Listens on `address`, a free port of it, in front of `servers` (one for each server of the
  // shipped backend, in order), which share `hostKey`.
  Balancer(const std::string& address, const std::vector<const DoorServer*>& servers,
           const std::string& hostKey);
  ~Balancer();
  Balancer(const Balancer&) = delete;
  Balancer& operator=(const Balancer&) = delete;

  [[nodiscard]] const std::string& error() const { return error_; }
  [[nodiscard]] const BalancerSettings& settings() const { return settings_; }
  [[nodiscard]] pid_t pid() const { return pid_; }
  // Callers' way in: the balancer's address and port, and a known_hosts file holding one line
  // for it, the hosts' shared key.
  [[nodiscard]] SshEndpoint endpoint() const { return {address_, port_, knownHosts_}; }
  [[nodiscard]] std::string log() const;

  // One command on the runtime API; its answer.
  [[nodiscard]] std::string command(const std::string& line) const;
  // `show stat`, the status of each of the backend's servers ("UP", "DOWN", "DRAIN", "MAINT",
  // and the "UP 1/2"-like states between).
  [[nodiscard]] std::map<std::string, std::string> serverStatus() const;

 private:
  std::string error_;
  BalancerSettings settings_;
  std::string dir_;
  std::string address_;
  int port_ = 0;
  std::string config_;
  std::string socket_;
  std::string logFile_;
  std::string knownHosts_;
  pid_t pid_ = -1;
};

}  // namespace nightjar::door
