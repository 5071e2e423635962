/*
 * Runs haproxy on the shipped example configuration, with its addresses, log and admin socket
 * moved to a scratch directory and a free port, in front of the given door servers. The
 * constructor reads the backend's names and limits from the shipped text, edits a copy, has
 * haproxy check it, then forks haproxy and polls the admin socket until it answers. Startup and
 * serverStatus() both go through command(), which opens a new connection for each request. A
 * failed step leaves its reason in error_ and ends the construction early. The destructor stops
 * the process before it deletes the directory.
 */
#include "door/balancer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <sstream>
#include <thread>

#include "door/config_edit.h"
#include "door/door_limits.h"
#include "door/door_processes.h"
#include "door/scratch_files.h"

namespace nightjar::door {

namespace {

// The first capture group of the first match, as a number, or 0 if nothing matches: "sc0_conn_cur
// gt 10" with the pattern for perSourceConnections gives 10. The constructor takes 0 as a limit
// that is no longer in the file.
int number(const std::string& text, const std::string& pattern) {
  std::smatch m;
  return std::regex_search(text, m, std::regex(pattern)) ? std::stoi(m[1].str()) : 0;
}

std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> all;
  for (std::string w; in >> w;) all.push_back(w);
  return all;
}

// Server names are kept in file order, which pairs them by index with the servers given to the
// constructor. If there are several backend lines, the last one names the backend.
BalancerSettings settingsOf(const std::string& config) {
  BalancerSettings s;
  std::istringstream lines(config);
  for (std::string line; std::getline(lines, line);) {
    const std::vector<std::string> w = words(line);
    if (w.size() >= 2 && w[0] == "backend") s.backend = w[1];
    if (w.size() >= 3 && w[0] == "server") s.servers.push_back(w[1]);
  }
  s.perSourceConnections = number(config, R"(sc0_conn_cur gt (\d+))");
  s.perSourceRate = number(config, R"(sc0_conn_rate gt (\d+))");
  s.ratePeriodSeconds = number(config, R"(conn_rate\((\d+)s\))");
  return s;
}

}  // namespace

std::string missingHaproxy() {
  if (::access(kHaproxy, X_OK) != 0) {
    return std::string(kHaproxy) + " is missing: apt-get install haproxy";
  }
  return {};
}

// A failure returns rather than throws, so the object still counts as constructed and its
// destructor removes whatever directory was made by then.
Balancer::Balancer(const std::string& address, const std::vector<const DoorServer*>& servers,
                   const std::string& hostKey)
    : address_(address) {
  if (error_ = missingHaproxy(); !error_.empty()) return;
  const std::string shipped = readFile(NIGHTJAR_HAPROXY_EXAMPLE);
  settings_ = settingsOf(shipped);
  // The counts must agree because the edits below index settings_.servers by the position in
  // servers.
  if (settings_.servers.size() != servers.size() || settings_.perSourceConnections <= 0 ||
      settings_.perSourceRate <= 0 || settings_.ratePeriodSeconds <= 0) {
    error_ = "packaging/haproxy/nightjar-door.cfg no longer has the backend of " +
             std::to_string(servers.size()) + " servers and the per-source limits the test reads";
    return;
  }
  dir_ = makeScratchDir("/tmp/nightjar-haproxy-XXXXXX", 0700);
  if (dir_.empty()) {
    error_ = "cannot make a scratch directory";
    return;
  }
  socket_ = dir_ + "/admin.sock";
  config_ = dir_ + "/haproxy.cfg";
  logFile_ = dir_ + "/haproxy.log";
  port_ = freePort(address_);
  std::vector<LineEdit> edits = {
      // No syslog here: the log goes to the test's file.
      replaceLine("log /dev/log", "log stderr format raw local0"),
      replaceLine("stats socket /run/haproxy/admin.sock",
                  "stats socket " + socket_ + " mode 600 level admin"),
      replaceLine("bind ", "bind " + address_ + ":" + std::to_string(port_)),
      // Run in the foreground (haproxy -db), as a service manager would.
      keepLine("daemon"),
  };
  for (std::size_t i = 0; i < servers.size(); ++i) {
    // The server's address in place of the example's, its settings as they are.
    const std::string at = servers[i]->address() + ":" + std::to_string(servers[i]->port());
    // The space after the name keeps the text for a server s1 from also being the start of a line
    // for s10. The address is captured by value, as the edit runs after this loop step has ended.
    // Word 2 exists because settingsOf() only listed server lines of at least three words.
    edits.push_back({"server " + settings_.servers[i] + " ", [at](const std::string& line) {
                       std::vector<std::string> w = words(line);
                       w[2] = at;
                       std::string out;
                       for (const std::string& word : w) out += (out.empty() ? "" : " ") + word;
                       return std::optional<std::string>(out);
                     }});
  }
  std::vector<std::string> missing;
  const std::string config = editLines(shipped, edits, missing);
  if (!missing.empty()) {
    error_ = "packaging/haproxy/nightjar-door.cfg no longer has the lines the test adapts: " +
             missing.front();
    return;
  }
  writeFile(config_, config, 0644);
  std::string check;
  // Checking first reports a bad configuration in haproxy's own words, before any process is
  // started.
  if (runCommand({kHaproxy, "-c", "-f", config_}, &check) != 0) {
    error_ = "haproxy -c rejects the configuration: " + check;
    return;
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();
    // Close-on-exec applies to this descriptor only; the copies dup2 makes as 1 and 2 stay open in
    // haproxy.
    const int log = ::open(logFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int devNull = ::open("/dev/null", O_RDWR);
    ::dup2(devNull, 0);
    ::dup2(log, 1);
    ::dup2(log, 2);
    execOrExit({kHaproxy, "-db", "-f", config_});
  }
  if (pid < 0) {
    error_ = "cannot start haproxy";
    return;
  }
  keepForWaiting(pid);
  pid_ = pid;
  // Up to 500 tries with 10 ms between them, so about 5 seconds of sleeping at most. Until the
  // socket accepts connections command() returns an empty string, which counts as not ready yet.
  for (int i = 0; i < 500; ++i) {
    if (command("show info").find("Pid: ") != std::string::npos) {
      writeFile(knownHosts_ = dir_ + "/known_hosts", knownHostsLine(address_, port_, hostKey),
                0644);
      return;
    }
    if (::waitpid(pid_, nullptr, WNOHANG) == pid_) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  error_ = "haproxy did not start: " + log();
}

// SIGTERM gets about 3 seconds (300 waits of 10 ms) before SIGKILL. A negative waitpid result also
// ends the wait, since there is then no child left to collect.
Balancer::~Balancer() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status = 0;
    bool ended = false;
    for (int i = 0; i < 300 && !ended; ++i) {
      const pid_t got = ::waitpid(pid_, &status, WNOHANG);
      ended = got == pid_ || got < 0;
      if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!ended) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
    }
    doneWaiting(pid_);
  }
  if (!dir_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
}

std::string Balancer::log() const {
  return readFile(logFile_);
}

// An empty answer also stands for a failed connection or a short write, so callers cannot tell
// these from a command that prints nothing.
std::string Balancer::command(const std::string& line) const {
  const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // Copying at most one byte less than the array leaves the last byte of the zeroed address as the
  // terminator.
  socket_.copy(addr.sun_path, sizeof addr.sun_path - 1);
  std::string answer;
  if (::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    const std::string request = line + "\n";
    // The API answers one command, then closes.
    if (::write(s, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
      answer = readFromSocket(s, std::chrono::seconds(5));
    }
  }
  ::close(s);
  return answer;
}

// Maps each server of the backend to its status column, leaving out the backend's own summary row.
// The map is empty if haproxy did not answer.
std::map<std::string, std::string> Balancer::serverStatus() const {
  std::istringstream csv(command("show stat"));
  std::map<std::string, std::string> status;
  std::vector<std::string> header;
  const auto fields = [](const std::string& row) {
    std::vector<std::string> f;
    std::istringstream in(row);
    for (std::string cell; std::getline(in, cell, ',');) f.push_back(cell);
    return f;
  };
  // Columns are looked up by name in the header row, so their order does not matter. A name that
  // is not there gives header.size().
  const auto column = [&](const char* name) {
    const auto at = std::find(header.begin(), header.end(), name);
    return static_cast<std::size_t>(at - header.begin());
  };
  for (std::string row; std::getline(csv, row);) {
    // Dropping the two characters "# " makes the first column's name plain "pxname", as the lookup
    // expects.
    if (row.rfind("# ", 0) == 0) {
      header = fields(row.substr(2));
      continue;
    }
    const std::vector<std::string> f = fields(row);
    const std::size_t px = column("pxname");
    const std::size_t sv = column("svname");
    const std::size_t st = column("status");
    // The size test comes first because it guards the indexing after it against blank or short
    // rows.
    if (std::max({px, sv, st}) >= f.size() || f[px] != settings_.backend || f[sv] == "BACKEND") {
      continue;
    }
    status[f[sv]] = f[st];
  }
  return status;
}

}  // namespace nightjar::door
