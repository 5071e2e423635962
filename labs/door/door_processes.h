#pragma once

// The server side of the door as /proc shows it: which readers run, how much memory and CPU
// they take, and whether a process that ended has really gone.

#include <sys/types.h>

#include <string>
#include <vector>

#include "support/proc_stat.h"

namespace nightjar::door {

// In a child after fork: runs argv[0], found on PATH, or ends with status 127.
[[noreturn]] void execOrExit(const std::vector<std::string>& argv);

using testing::cpuTicks;
using testing::peakResidentKiB;
using testing::processState;
using testing::procFile;

// Processes running the door's reader right now (zombies left out).
std::vector<pid_t> readersRunning(const std::string& reader);
// Every process below `root` in the process tree.
std::vector<pid_t> descendants(pid_t root);
// The current resident memory, and the proportional share of it (shared pages divided among
// the processes that share them), in KiB.
long residentKiB(pid_t pid);
long proportionalKiB(pid_t pid);
// User plus system CPU time of a process, in clock ticks (0 when it is gone), counting its
// children that have ended and been reaped.
long cpuTicksWithEndedChildrenOf(pid_t pid);

// Children the harness waits for itself, so that reaping adopted orphans leaves them alone.
void keepForWaiting(pid_t pid);
void doneWaiting(pid_t pid);
// Reaps the door's processes that ended after their parent: this process adopts them (it is a
// subreaper while a door is up), as init would, so that "gone" can be told from "a zombie".
void reapAdopted();
// Gone for good: ended and reaped by whoever was its parent.
bool gone(pid_t pid);

}  // namespace nightjar::door
