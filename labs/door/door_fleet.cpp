#include "door/door_fleet.h"

#include <signal.h>

#include <filesystem>
#include <thread>

#include "door/door_processes.h"
#include "door/scratch_files.h"

namespace nightjar::door {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

DoorFleet::DoorFleet() {
  // A write to a connection the other side has closed (HAProxy's stats socket, or a pipe this
  // process's output goes into) fails rather than ending the process before it has taken the
  // fleet down.
  ::signal(SIGPIPE, SIG_IGN);
  account_ = std::make_unique<DoorAccount>();
  if (skipReason_ = account_->error(); !skipReason_.empty()) return;
  if (skipReason_ = missingHaproxy(); !skipReason_.empty()) return;
  // The one host key: made once, copied to every host (here, the same file for all).
  keyDir_ = makeScratchDir("/tmp/nightjar-fleet-XXXXXX", 0700);
  const std::string hostKey = keyDir_ + "/host_key";
  if (keyDir_.empty() || !makeKey(hostKey, error_)) {
    if (error_.empty()) error_ = "cannot make a scratch directory";
    return;
  }
  std::vector<const DoorServer*> servers;
  for (std::size_t i = 0; i < kHosts; ++i) {
    DoorOptions options;
    options.address = "127.0.0." + std::to_string(11 + i);
    options.hostKey = hostKey;
    options.clientAliveInterval = 0;  // the shipped keepalives, as the balancer's timeouts assume
    hosts_.push_back(std::make_unique<DoorServer>(*account_, options));
    if (error_ = hosts_.back()->error(); !error_.empty()) return;
    servers.push_back(hosts_.back().get());
  }
  balancer_ = std::make_unique<Balancer>("127.0.0.10", servers, hostKey);
  error_ = balancer_->error();
}

DoorFleet::~DoorFleet() {
  // The balancer first, so that nothing new reaches the hosts; then the hosts, then the account.
  balancer_.reset();
  hosts_.clear();
  account_.reset();
  if (!keyDir_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(keyDir_, ignored);
  }
}

const std::string& DoorFleet::name(std::size_t i) const {
  return balancer_->settings().servers[i];
}

std::unique_ptr<Caller> DoorFleet::call(const std::string& source) const {
  return std::make_unique<Caller>(
      sshCommand(*account_, balancer_->endpoint(), {"-tt", "-q", "-e", "none", "-b", source}),
      kCallerEnv);
}

std::string DoorFleet::source(std::size_t i) {
  return "127.1." + std::to_string(i / 250) + "." + std::to_string(1 + i % 250);
}

std::vector<std::size_t> DoorFleet::readersPerHost() {
  std::vector<std::size_t> counts;
  for (const auto& h : hosts_) counts.push_back(h->readers(account_->reader()).size());
  return counts;
}

milliseconds DoorFleet::waitForStatus(std::size_t i,
                                      const std::function<bool(const std::string&)>& is,
                                      milliseconds limit) {
  const auto from = Clock::now();
  const auto until = from + limit;
  for (;;) {
    const auto status = balancer_->serverStatus();
    const auto it = status.find(name(i));
    if (it != status.end() && is(it->second)) {
      return std::chrono::duration_cast<milliseconds>(Clock::now() - from);
    }
    if (Clock::now() >= until) return milliseconds(-1);
    std::this_thread::sleep_for(milliseconds(20));
  }
}

bool DoorFleet::restore(milliseconds limit) {
  bool ok = true;
  for (std::size_t i = 0; i < kHosts; ++i) {
    ok = hosts_[i]->restart() && ok;
    (void)balancer_->command("set server " + balancer_->settings().backend + "/" + name(i) +
                             " state ready");
  }
  for (std::size_t i = 0; i < kHosts; ++i) {
    ok = waitForStatus(
             i, [](const std::string& s) { return s == "UP"; }, limit)
                 .count() >= 0 &&
         ok;
  }
  return ok;
}

}  // namespace nightjar::door
