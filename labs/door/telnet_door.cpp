/*
 * Starts a telnet daemon on loopback and drives a telnet client against it inside tmux. The
 * Inetutils daemon gets its connections from a forked accept loop that stands in for a socket
 * unit, while BusyBox listens for itself; both drop to the door's account before exec. The
 * daemon's constructor waits until the port accepts, so a caller made after it succeeds can
 * connect at once. The caller types and captures through a private tmux server, and learns the
 * client's exit status from a file in its scratch directory.
 */
#include "door/telnet_door.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "door/door_limits.h"
#include "door/door_processes.h"
#include "door/scratch_files.h"

namespace nightjar::door {

namespace fs = std::filesystem;

namespace {

// Drops to the account as the service's User= and NoNewPrivileges= do; ends the child if it
// cannot, rather than run a daemon as root.
void becomeAccount(const DoorAccount& account) {
  // The order matters: groups and gid have to change while the process is still root, since setuid
  // gives up the right to change them.
  const passwd* pw = ::getpwnam(account.user().c_str());
  if (pw == nullptr || ::setgroups(0, nullptr) != 0 || ::setgid(pw->pw_gid) != 0 ||
      ::setuid(pw->pw_uid) != 0 || ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
    ::_exit(126);
  }
}

// Whether something accepts connections on 127.0.0.1:port.
bool accepts(int port) {
  // This is a real connection, closed at once, so with the Inetutils accept loop each successful
  // probe also starts one service process.
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  ::inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
  const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(s);
  return ok;
}

// A listening socket on a free port of 127.0.0.1, and that port.
int listenOnLoopback(int& port) {
  // sin_port stays 0, which lets the kernel choose a free port at bind; getsockname then reads the
  // choice back. On failure port is left untouched.
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  ::inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
  socklen_t size = sizeof addr;
  if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(s, 16) != 0 || ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &size) != 0) {
    if (s >= 0) ::close(s);
    return -1;
  }
  port = ntohs(addr.sin_port);
  return s;
}

}  // namespace

// Checks stop at the first missing tool, so the message names one package at a time; "" means all
// were found.
std::string missingTelnetTools(TelnetDaemonKind kind) {
  if (kind == TelnetDaemonKind::Inetutils && ::access(kInetutilsTelnetd, X_OK) != 0) {
    return std::string(kInetutilsTelnetd) + " is missing: apt-get install inetutils-telnetd";
  }
  if (kind == TelnetDaemonKind::Busybox) {
    std::string applets;
    // The newlines on both sides demand a whole line, so an applet called "telnet" does not count
    // as telnetd.
    if (runCommand({kBusybox, "--list"}, &applets) != 0 ||
        applets.find("\ntelnetd\n") == std::string::npos) {
      return "BusyBox's telnetd applet is missing: apt-get install busybox-static (Debian's "
             "busybox has no telnetd)";
    }
  }
  if (runCommand({"sh", "-c", "command -v telnet"}) != 0) {
    return "telnet is missing: apt-get install inetutils-telnet";
  }
  if (!e2e::TmuxPane::installed()) return "tmux is missing: apt-get install tmux";
  return {};
}

std::vector<std::string> shippedTelnetdCommand(const std::string& reader) {
  std::ifstream in(NIGHTJAR_TELNET_SERVICE);
  std::string line;
  while (std::getline(in, line) && line.rfind("ExecStart=", 0) != 0) {
  }
  std::string text = line.substr(std::string_view("ExecStart=").size());
  if (!text.empty() && text.front() == '-') text.erase(0, 1);  // systemd: a failure is no fault
  // The unit is read with its install path still unfilled, so the placeholder itself is searched
  // for and replaced by the reader under test.
  const std::string installed = "@CMAKE_INSTALL_FULL_BINDIR@/nightjar";
  if (const std::size_t at = text.find(installed); at != std::string::npos) {
    text.replace(at, installed.size(), reader);
  }
  // Words apart at spaces, a double-quoted one whole; systemd's %% is a %.
  std::vector<std::string> words;
  // For example, -E "run me" 50%% becomes three words: -E, run me and 50%. inWord is tracked apart
  // from the text so that "" still yields an empty word while a run of spaces yields none.
  std::string word;
  bool quoted = false;
  bool inWord = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    if (ch == '%' && i + 1 < text.size() && text[i + 1] == '%') {
      word += '%';
      ++i;
    } else if (ch == '"') {
      quoted = !quoted;
      inWord = true;
    } else if (ch == ' ' && !quoted) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += ch;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

TelnetDaemon::TelnetDaemon(TelnetDaemonKind kind, const DoorAccount& account) {
  // Mode 0755 lets the unprivileged account reach the directory.
  dir_ = makeScratchDir("/tmp/nightjar-telnetd-XXXXXX", 0755);
  if (dir_.empty()) {
    error_ = "cannot make a scratch directory";
    return;
  }
  const std::string logPath = dir_ + "/daemon.log";
  // Several processes share this log: O_APPEND keeps them from overwriting each other, and the
  // fchmod restores the write bits that the umask may have removed from 0666.
  const int logFd = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  ::fchmod(logFd, 0666);
  if (kind == TelnetDaemonKind::Inetutils) {
    const std::vector<std::string> command = shippedTelnetdCommand(account.reader());
    // The test must run what the unit ships, so a command without arguments or with another
    // program is an error, not something to replace with a default.
    if (command.size() < 2 || command.front() != kInetutilsTelnetd) {
      error_ = "the shipped nightjar-telnet@.service runs no " + std::string(kInetutilsTelnetd);
      ::close(logFd);
      return;
    }
    // Listening before the fork gives the parent the port number and lets connections queue before
    // the child first calls accept.
    const int listener = listenOnLoopback(port_);
    if (listener < 0) {
      error_ = "cannot listen on 127.0.0.1";
      ::close(logFd);
      return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
      // The socket unit's part: one service for each connection, reaped as it ends.
      ::signal(SIGCHLD, SIG_IGN);
      // This child never leaves the loop; it runs until the destructor kills it. A failed accept
      // is simply tried again.
      for (;;) {
        const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        // An ignored SIGCHLD would survive exec and stop the daemon from collecting its own
        // children, so the default is restored first. dup2 clears close-on-exec on 0, 1 and 2,
        // while the original descriptors close at exec.
        if (::fork() == 0) {
          ::signal(SIGCHLD, SIG_DFL);
          ::dup2(connection, 0);
          ::dup2(connection, 1);
          ::dup2(logFd, 2);
          becomeAccount(account);
          execOrExit(command);
        }
        ::close(connection);
      }
    }
    ::close(listener);
  } else {
    port_ = freePort("127.0.0.1");
    // -F keeps BusyBox in the foreground, so pid_ remains the daemon itself and not a parent that
    // has already exited.
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(logFd, 1);
      ::dup2(logFd, 2);
      becomeAccount(account);
      // -f /dev/null: no /etc/issue.net before the reader, as docs/door.md says to run it.
      execOrExit({kBusybox, "telnetd", "-F", "-p", std::to_string(port_), "-b", "127.0.0.1", "-f",
                  "/dev/null", "-l", account.reader()});
    }
  }
  ::close(logFd);
  if (pid_ < 0) {
    error_ = "cannot start the telnet daemon";
    return;
  }
  keepForWaiting(pid_);
  // The log goes into the message because a daemon that fails after the fork can explain itself
  // nowhere else.
  if (!testing::waitUntil([&] { return accepts(port_); }, kScreenLimit)) {
    error_ =
        "the telnet daemon does not listen on 127.0.0.1:" + std::to_string(port_) + ": " + log();
  }
}

TelnetDaemon::~TelnetDaemon() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    doneWaiting(pid_);
  }
  if (!dir_.empty()) fs::remove_all(dir_);
}

// Read afresh on each call, so it includes what the daemon has written up to now.
std::string TelnetDaemon::log() const {
  return readFile(dir_ + "/daemon.log");
}

TelnetCaller::TelnetCaller(int port) {
  // The process id separates test programs and the counter separates callers within one: process
  // 4321 gets nightjar-telnet-4321-0, then nightjar-telnet-4321-1.
  static std::atomic<int> counter{0};
  dir_ = makeScratchDir("/tmp/nightjar-telnet-XXXXXX", 0700);
  socket_ = "nightjar-telnet-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  if (dir_.empty()) return;
  // The client's status once it ends, then a quiet wait: the window keeps what it last showed.
  writeFile(dir_ + "/run.sh",
            "telnet 127.0.0.1 " + std::to_string(port) + "\necho $? > " + dir_ +
                "/status.tmp\nmv " + dir_ + "/status.tmp " + dir_ + "/status\nexec sleep 600\n",
            0600);
  // An empty configuration keeps the user's tmux settings out. Success means that the session
  // exists, not that telnet has connected.
  started_ = tmux({"-f", "/dev/null", "new-session", "-d", "-x", "80", "-y", "25", "-s", "door",
                   "sh " + dir_ + "/run.sh"})
                 .has_value();
}

// The server goes first, since its shell may still write the status file into the directory being
// removed.
TelnetCaller::~TelnetCaller() {
  (void)tmux({"kill-server"});
  if (!dir_.empty()) fs::remove_all(dir_);
}

void TelnetCaller::type(std::string_view bytes) {
  (void)tmux(e2e::sendBytesCommand("door", bytes));
}

// -e keeps colours and attributes as escape sequences and -N keeps trailing spaces, both needed
// for an exact comparison. A failed capture is parsed as empty text.
e2e::ShownScreen TelnetCaller::capture() {
  return e2e::parseCapture(tmux({"capture-pane", "-p", "-e", "-N", "-t", "door"}).value_or(""));
}

// Each try takes a new capture, so a screen that matches just briefly between two tries can be
// missed.
bool TelnetCaller::waitForScreen(const console::TextScreen& model,
                                 std::chrono::milliseconds timeout) {
  return testing::waitUntil([&] { return e2e::differenceFrom(capture(), model).empty(); }, timeout);
}

std::string TelnetCaller::differenceFrom(const console::TextScreen& model) {
  return e2e::differenceFrom(capture(), model);
}

// The script writes status.tmp and renames it, so the status file is complete from the moment it
// appears.
std::optional<int> TelnetCaller::waitExit(std::chrono::milliseconds timeout) {
  return e2e::waitForStatusFile(dir_ + "/status", timeout);
}

// TMUX is unset so that a test started inside tmux does not look nested, and -L gives this caller
// a server of its own, which makes kill-server harmless to other sessions.
std::optional<std::string> TelnetCaller::tmux(const std::vector<std::string>& args) const {
  std::vector<std::string> all = {"env",  "-u", "TMUX", "TERM=xterm-256color",
                                  "tmux", "-L", socket_};
  all.insert(all.end(), args.begin(), args.end());
  std::string out;
  if (runCommand(all, &out, 10000) != 0) return std::nullopt;
  return out;
}

}  // namespace nightjar::door
