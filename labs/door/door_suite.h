#pragma once

// A suite of door tests against one account and one sshd (keys only), made before its first
// test and removed after its last: its tests start callers, find their readers and check that
// a session has gone.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "door/door_limits.h"
#include "door/door_processes.h"
#include "door/door_server.h"
#include "door/ssh_caller.h"
#include "support/test_deadlines.h"

namespace nightjar::door {

class DoorSuite : public ::testing::Test {
 protected:
  // For a suite's SetUpTestSuite: the door, with `reader` as the account's login shell.
  static void startDoor(const std::string& reader) {
    account_ = std::make_unique<DoorAccount>(reader);
    if (account_->error().empty()) server_ = std::make_unique<DoorServer>(*account_);
  }
  static void TearDownTestSuite() {
    server_.reset();
    account_.reset();
  }
  void SetUp() override {
    if (!account_->error().empty()) GTEST_SKIP() << account_->error();
    ASSERT_EQ(server_->error(), "");
    // Every test starts with no reader left by the one before.
    ASSERT_TRUE(
        testing::waitUntil([] { return readersRunning(account().reader()).empty(); }, kExitLimit));
  }

  static DoorAccount& account() { return *account_; }
  static DoorServer& server() { return *server_; }

  // An interactive caller, as a person types it: `ssh -t nightjar@host`.
  static std::unique_ptr<Caller> call(const std::vector<std::string>& options = {},
                                      const std::vector<std::string>& command = {},
                                      const Env& env = kCallerEnv) {
    std::vector<std::string> all = {"-tt", "-q", "-e", "none"};
    all.insert(all.end(), options.begin(), options.end());
    return std::make_unique<Caller>(server().ssh(all, command), env);
  }

  // The one reader running, once there is exactly one.
  static pid_t theReader() {
    pid_t found = -1;
    testing::waitUntil(
        [&] {
          const auto readers = readersRunning(account().reader());
          found = readers.size() == 1 ? readers.front() : -1;
          return found > 0;
        },
        kScreenLimit);
    return found;
  }

  static void expectGoneWithItsSession(const std::vector<pid_t>& processes) {
    for (pid_t p : processes) {
      EXPECT_TRUE(testing::waitUntil([&] { return gone(p); }, kExitLimit))
          << "process " << p << " is left, in state " << processState(p);
    }
  }

 private:
  static inline std::unique_ptr<DoorAccount> account_;
  static inline std::unique_ptr<DoorServer> server_;
};

}  // namespace nightjar::door
