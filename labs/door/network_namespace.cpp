/*
 * Moves the calling thread into a fresh network namespace and brings it back when the object ends.
 * The constructor opens a descriptor on the current namespace before it unshares, and the
 * destructor returns through that descriptor. The ip commands run as children of the moved thread,
 * so they set up the new loopback. The link text read afterwards identifies the namespace when
 * /proc is searched for its processes.
 */
#include "door/network_namespace.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "door/door_server.h"

namespace nightjar::door {

namespace {

// readlink adds no terminating zero, so the string is built from the returned length. A process
// that has ended or may not be inspected gives "".
std::string namespaceOf(const std::string& process) {
  char target[256];
  const std::string link = "/proc/" + process + "/ns/net";
  const ssize_t n = ::readlink(link.c_str(), target, sizeof target);
  return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

}  // namespace

NetworkNamespace::NetworkNamespace(const std::vector<std::string>& addresses) {
  // Network namespaces belong to threads, so /proc/self, which follows the main thread, could name
  // the wrong one.
  original_ = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
  if (original_ < 0 || ::unshare(CLONE_NEWNET) != 0) {
    error_ = std::string("cannot make a network namespace: ") + std::strerror(errno);
    return;
  }
  id_ = namespaceOf("thread-self");
  std::vector<std::vector<std::string>> setUp = {{"ip", "link", "set", "lo", "up"}};
  for (const std::string& address : addresses) {
    // No duplicate address detection: nobody else is on this loopback, and the address is
    // usable at once.
    setUp.push_back({"ip", "addr", "add", address, "dev", "lo", "nodad"});
  }
  for (const std::vector<std::string>& command : setUp) {
    std::string out;
    if (runCommand(command, &out) != 0) {
      error_ = "in the test's network namespace, " + command.front() + " failed: " + out;
      return;
    }
  }
}

NetworkNamespace::~NetworkNamespace() {
  if (original_ < 0) return;
  // Nothing after this test may run in the test's namespace: its sockets would reach nobody.
  if (::setns(original_, CLONE_NEWNET) != 0) {
    std::perror("nightjar door test: cannot leave its network namespace");
    std::abort();
  }
  ::close(original_);
}

std::vector<pid_t> NetworkNamespace::processesInside() const {
  std::vector<pid_t> inside;
  // An empty id would equal the "" of each process whose link cannot be read.
  if (id_.empty()) return inside;
  const pid_t self = ::getpid();
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return inside;
  while (const dirent* entry = ::readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    // Names such as "self" parse as 0, and a trailing non-digit leaves end short of the
    // terminator, so just numeric entries pass.
    if (pid <= 0 || *end != '\0' || pid == self) continue;
    if (namespaceOf(entry->d_name) == id_) inside.push_back(static_cast<pid_t>(pid));
  }
  ::closedir(proc);
  return inside;
}

}  // namespace nightjar::door
