/*
 * Builds a temporary login account and an sshd around it, then hands out the command lines and
 * process lists needed to exercise them. DoorAccount comes first: it installs a copy of the
 * reader, makes the callers' key and adds the user. DoorServer keeps a reference to that account,
 * so it has to be destroyed before it; it adapts the snippet, writes the configuration and starts
 * sshd. Short-lived tools go through runCommand, the long-lived sshd through start and kill, and
 * pid_ is positive only between those two.
 */
#include "door/door_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "door/config_edit.h"
#include "door/door_processes.h"
#include "door/scratch_files.h"

namespace nightjar::door {

namespace fs = std::filesystem;

namespace {

// The account the door test makes when it runs as root; the comment marks it as the test's own,
// so that one left behind by a run that was killed is known and replaced.
constexpr const char* kTestUser = "nightjar-door-test";
// Ends up in the account's passwd entry, where the constructor compares it in full; it must hold
// no colon, which separates the fields there.
constexpr const char* kTestComment = "nightjar door test account, removed after the run";

}  // namespace

// Binds to port 0, which makes the kernel choose an unused port, and reads the choice back with
// getsockname. The socket is closed before the number is used, so another process can take the
// port in between; the DoorServer constructor allows for that.
int freePort(const std::string& address) {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  ::inet_pton(AF_INET, address.c_str(), &addr.sin_addr);
  socklen_t size = sizeof addr;
  int port = 0;
  if (::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &size) == 0) {
    port = ntohs(addr.sin_port);
  }
  ::close(s);
  return port;
}

namespace {

// The shipped snippet, as the test's sshd gets it: the test's account and reader (in place of
// the installed reader's path, which the install fills in), the test's timeouts and, for the
// open door, the two lines its comment says to swap in. Every edit must find its line, so a
// changed snippet fails here rather than being tested half.
std::string adaptSnippet(const std::string& snippet, const std::string& user,
                         const std::string& reader, const DoorOptions& options,
                         std::string& error) {
  // The interval decides for all three timeouts: at 0 the shipped lines stay, whatever the other
  // two options say.
  const bool ownTimeouts = options.clientAliveInterval > 0;
  const auto timeout = [&](const char* keyword, int value) {
    const std::string start = std::string(keyword) + " ";
    return ownTimeouts ? replaceLine(start, start + std::to_string(value)) : keepLine(start);
  };
  std::vector<LineEdit> edits = {
      replaceLine("Match User nightjar", "Match User " + user),
      options.withoutForceCommand ? dropLine("ForceCommand @CMAKE_INSTALL_FULL_BINDIR@/nightjar")
                                  : replaceLine("ForceCommand @CMAKE_INSTALL_FULL_BINDIR@/nightjar",
                                                "ForceCommand " + reader),
      timeout("ClientAliveInterval", options.clientAliveInterval),
      timeout("ClientAliveCountMax", options.clientAliveCountMax),
      timeout("UnusedConnectionTimeout", options.unusedConnectionTimeout),
  };
  if (options.openDoor) {
    // The first entry drops "PasswordAuthentication no" and turns "#PasswordAuthentication yes"
    // into the same line without its hash mark. A "no" left standing earlier would win, as sshd
    // keeps the first value.
    for (const char* line : {"PasswordAuthentication yes", "PermitEmptyPasswords yes"}) {
      const std::string yes = line;
      edits.push_back(dropLine(yes.substr(0, yes.find(' ')) + " no"));
      edits.push_back(replaceLine('#' + yes, yes));
    }
  }
  std::vector<std::string> missing;
  std::string out = editLines(snippet, edits, missing);
  // Only the first line not found is named. The text is returned all the same, so the caller must
  // look at the error first.
  if (!missing.empty()) {
    error = "packaging/ssh/nightjar.conf.in no longer has the lines the door test adapts: " +
            missing.front();
  }
  return out;
}

}  // namespace

std::string missingTools() {
  if (::access(kSshd, X_OK) != 0) {
    return std::string(kSshd) + " is missing: apt-get install openssh-server";
  }
  if (runCommand({"ssh", "-V"}) != 0) return "ssh is missing: apt-get install openssh-client";
  return {};
}

// Collects standard output and standard error through one pipe, then reaps the child. A program
// that cannot be executed comes back as 127 from execOrExit; -1 stands for a failed pipe or fork,
// death by a signal, or a child killed here.
int runCommand(const std::vector<std::string>& argv, std::string* output, int timeoutMs) {
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int devNull = ::open("/dev/null", O_RDONLY);
    ::dup2(devNull, 0);
    ::dup2(pipeFds[1], 1);
    ::dup2(pipeFds[1], 2);
    execOrExit(argv);
  }
  ::close(pipeFds[1]);
  if (pid < 0) {
    ::close(pipeFds[0]);
    return -1;
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  std::string text;
  for (;;) {
    // The time left is worked out again each round, so steady output cannot stretch the limit: 12
    // s into a 30 s limit, poll waits at most 18 s.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          until - std::chrono::steady_clock::now())
                          .count();
    pollfd p{pipeFds[0], POLLIN, 0};
    if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) break;
    char buffer[4096];
    const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipeFds[0]);
  if (output != nullptr) *output += text;
  int status = 0;
  // Output can end before the process does, so the child gets 200 tries 10 ms apart, about 2 s,
  // before SIGKILL. A command that ran out of time gets the same grace.
  for (int i = 0; i < 200; ++i) {
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return -1;
}

DoorAccount::DoorAccount(const std::string& reader) {
  if (error_ = missingTools(); !error_.empty()) return;
  if (::geteuid() != 0) {
    error_ =
        "the door test needs root: an sshd run by anyone else can give a caller no terminal (it "
        "hands each one to the tty group) and log in no account but its own";
    return;
  }
  dir_ = makeScratchDir("/tmp/nightjar-door-XXXXXX", 0755);
  if (dir_.empty()) {
    error_ = "cannot make a scratch directory";
    return;
  }
  // The installed reader: readable and runnable by the account, in a directory it can reach.
  fs::create_directories(dir_ + "/bin");
  ::chmod((dir_ + "/bin").c_str(), 0755);
  // The copy gives the reader a path of its own: readersRunning compares /proc exe links with it,
  // so processes running the original binary do not count.
  reader_ = dir_ + "/bin/nightjar";
  std::error_code copyError;
  fs::copy_file(reader, reader_, fs::copy_options::overwrite_existing, copyError);
  if (copyError || ::chmod(reader_.c_str(), 0755) != 0) {
    error_ = "cannot install the reader under " + dir_;
    return;
  }
  clientKey_ = dir_ + "/caller_key";
  if (!makeKey(clientKey_, error_)) return;
  const std::string publicKey = readFile(clientKey_ + ".pub");

  // As docs/door.md sets the account up: a home that belongs to root, so the account can change
  // nothing in it (no ~/.ssh/environment, no ~/.ssh/rc, no keys of its own), and the reader as
  // its login shell.
  user_ = kTestUser;
  if (const passwd* old = ::getpwnam(kTestUser); old != nullptr) {
    if (std::string(old->pw_gecos) != kTestComment) {
      error_ = std::string("an account ") + kTestUser + " exists that the door test did not make";
      return;
    }
    runCommand({"userdel", "-f", kTestUser});
  }
  const std::string home = dir_ + "/home";
  fs::create_directories(home + "/.ssh");
  ::chmod(home.c_str(), 0755);
  ::chmod((home + "/.ssh").c_str(), 0755);
  const std::string authorizedKeys = home + "/.ssh/authorized_keys";
  if (!writeFile(authorizedKeys, publicKey, 0644)) {
    error_ = "cannot write " + authorizedKeys;
    return;
  }
  std::string out;
  if (runCommand({"useradd", "--system", "--no-create-home", "--user-group", "--home-dir", home,
                  "--shell", reader_, "--comment", kTestComment, kTestUser},
                 &out) != 0) {
    error_ = "useradd failed: " + out;
    return;
  }
  // Set only after useradd succeeded, so the destructor and setEmptyPassword act on no account
  // that this object did not add.
  created_ = true;
  const passwd* made = ::getpwnam(kTestUser);
  uid_ = made != nullptr ? made->pw_uid : 0;
}

DoorAccount::~DoorAccount() {
  if (created_) runCommand({"userdel", "-f", user_});
  if (!dir_.empty()) {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
}

// passwd -d leaves the account with no password, whereas usermod -p stores "!" as the hash, which
// no password can match.
bool DoorAccount::setEmptyPassword(bool empty) {
  if (!created_) return false;
  return runCommand(empty ? std::vector<std::string>{"passwd", "-d", user_}
                          : std::vector<std::string>{"usermod", "-p", "!", user_}) == 0;
}

// Prepares the key and the snippet once, then repeats the steps that depend on the port: choosing
// it, writing sshd_config and starting sshd. known_hosts comes last, since its lines hold the port
// that worked.
DoorServer::DoorServer(const DoorAccount& account, DoorOptions options)
    : account_(account), options_(std::move(options)) {
  if (error_ = account.error(); !error_.empty()) return;
  dir_ = makeScratchDir("/tmp/nightjar-sshd-XXXXXX", 0700);
  if (dir_.empty()) {
    error_ = "cannot make a scratch directory";
    return;
  }
  const std::string hostKey = options_.hostKey.empty() ? dir_ + "/host_key" : options_.hostKey;
  if (options_.hostKey.empty() && !makeKey(hostKey, error_)) return;
  const std::string snippet = adaptSnippet(readFile(NIGHTJAR_SSH_SNIPPET), account.user(),
                                           account.reader(), options_, error_);
  if (!error_.empty()) return;
  writeFile(dir_ + "/nightjar.conf", snippet, 0644);
  config_ = dir_ + "/sshd_config";
  logFile_ = dir_ + "/sshd.log";
  // Orphaned readers and sshd processes come to this process rather than to init, which in
  // some containers never reaps them: a zombie the test sees is then a real one.
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  // sshd's privilege separation directory, which the ssh service would make.
  ::mkdir("/run/sshd", 0755);
  // Another round happens only if sshd failed with the address in use. A port fixed in the options
  // is then tried again, while 0 asks for a new one.
  for (int attempt = 0; attempt < 5 && pid_ < 0; ++attempt) {
    port_ = options_.port > 0 ? options_.port : freePort(options_.address);
    std::string allowed = account.user();
    for (const std::string& u : options_.alsoAllowed) allowed += " " + u;
    std::string text;
    // For most keywords sshd keeps the first value it reads, so the order matters: the test's
    // overrides, then the snippet, then the base settings.
    for (const std::string& line : options_.globalSettings) text += line + "\n";
    text +=
        "# The door test's own sshd: the shipped Match block, included first as Debian's\n"
        "# sshd_config includes sshd_config.d, then Debian's own settings.\n"
        "Include " +
        dir_ + "/nightjar.conf\n" + "Port " + std::to_string(port_) + "\n";
    for (const std::string& address : addresses()) text += "ListenAddress " + address + "\n";
    text +=
        "HostKey " + hostKey + "\nPidFile " + dir_ +
        "/sshd.pid\n"
        "KbdInteractiveAuthentication no\nUsePAM yes\n"
        "X11Forwarding yes\nPrintMotd no\nAcceptEnv LANG LC_*\n"
        "Subsystem sftp /usr/lib/openssh/sftp-server\n"
        "# Many callers at once: the default 10:30:100 refuses logins above 10 unauthenticated.\n"
        "MaxStartups 1000\n"
        "LogLevel VERBOSE\nPermitRootLogin no\nAllowUsers " +
        allowed + "\n";
    writeFile(config_, text, 0600);
    std::string check;
    if (runCommand({kSshd, "-t", "-f", config_}, &check) != 0) {
      error_ = "sshd -t rejects the configuration: " + check;
      return;
    }
    if (!start() && error_.empty()) error_ = "sshd did not start: " + log();
    if (pid_ < 0 && log().find("Address already in use") == std::string::npos) return;
    if (pid_ < 0) error_.clear();  // someone took the port meanwhile: another one
  }
  if (pid_ > 0) {
    std::string lines;
    for (const std::string& address : addresses()) lines += knownHostsLine(address, port_, hostKey);
    writeFile(knownHosts_ = dir_ + "/known_hosts", lines, 0644);
  }
}

// Runs sshd with -D, which keeps it from detaching so that the forked pid stays the listener's,
// and -e, which sends its log to standard error and so into logFile_. That log is polled for about
// 10 s (1000 rounds of 10 ms), and pid_ is set only once it shows sshd listening.
bool DoorServer::start() {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();  // nothing that happens to this process's terminal reaches sshd
    const int log = ::open(logFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int devNull = ::open("/dev/null", O_RDWR);
    ::dup2(devNull, 0);
    ::dup2(log, 1);
    ::dup2(log, 2);
    ::execl(kSshd, kSshd, "-D", "-e", "-f", config_.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  if (pid < 0) return false;
  // Registered right after the fork, so that reapAdopted cannot collect the exit status before the
  // waitpid calls here or in kill do. Each path that reaps sshd takes it out again.
  keepForWaiting(pid);
  for (int i = 0; i < 1000; ++i) {
    if (log().find("Server listening on") != std::string::npos) {
      pid_ = pid;
      return true;
    }
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      doneWaiting(pid);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  doneWaiting(pid);
  return false;
}

// The descendants are listed before the signal, because the children of a dead listener get
// another parent and could no longer be found from pid_. `spared` covers just the pids in it, not
// their children, and has no effect on the listener. The killed descendants are left unreaped
// here.
std::vector<pid_t> DoorServer::kill(const std::vector<pid_t>& spared) {
  if (pid_ < 0) return {};
  // The listener first, so it starts nothing new; then every session it left running.
  std::vector<pid_t> below = descendants(pid_);
  std::erase_if(
      below, [&](pid_t p) { return std::find(spared.begin(), spared.end(), p) != spared.end(); });
  ::kill(pid_, SIGKILL);
  for (pid_t p : below) ::kill(p, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  doneWaiting(pid_);
  pid_ = -1;
  return below;
}

bool DoorServer::restart() {
  return pid_ > 0 || start();
}

std::vector<pid_t> DoorServer::sshdProcesses(const std::string& reader) const {
  if (pid_ < 0) return {};
  const std::vector<pid_t> readers = readersRunning(reader);
  std::vector<pid_t> all = {pid_};
  for (pid_t p : descendants(pid_)) {
    if (std::find(readers.begin(), readers.end(), p) == readers.end()) all.push_back(p);
  }
  return all;
}

std::vector<std::string> DoorServer::addresses() const {
  std::vector<std::string> all = {options_.address};
  all.insert(all.end(), options_.alsoListenOn.begin(), options_.alsoListenOn.end());
  return all;
}

std::vector<pid_t> DoorServer::readers(const std::string& reader) const {
  if (pid_ < 0) return {};
  const std::vector<pid_t> below = descendants(pid_);
  std::vector<pid_t> mine;
  // Readers are found by their binary, then narrowed to this listener's tree, so those of another
  // server using the same account are left out.
  for (pid_t p : readersRunning(reader)) {
    if (std::find(below.begin(), below.end(), p) != below.end()) mine.push_back(p);
  }
  return mine;
}

// Gives the killed processes about 2 s (200 rounds of 10 ms) to vanish. Sessions orphaned by the
// listener's death come to this process as subreaper and would stay zombies if reapAdopted did not
// collect them.
DoorServer::~DoorServer() {
  const std::vector<pid_t> killed = kill();
  for (int i = 0; i < 200; ++i) {
    reapAdopted();
    if (std::none_of(killed.begin(), killed.end(), [](pid_t p) { return !gone(p); })) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!dir_.empty()) {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
}

std::string DoorServer::log() const {
  return readFile(logFile_);
}

std::string knownHostsLine(const std::string& address, int port, const std::string& hostKey) {
  // ssh looks a host on its default port up by its name alone.
  const std::string host = port == 22 ? address : "[" + address + "]:" + std::to_string(port);
  return host + " " + readFile(hostKey + ".pub");
}

std::vector<std::string> clientOptions(const DoorAccount& account, const SshEndpoint& to,
                                       bool withKey) {
  // BatchMode makes ssh fail rather than wait for an answer to a prompt, and strict checking
  // refuses a host key that the endpoint's file does not list.
  std::vector<std::string> o = {"-F", "/dev/null",  // none of this machine's client configuration
                                "-o", "UserKnownHostsFile=" + to.knownHosts,
                                "-o", "GlobalKnownHostsFile=/dev/null",
                                "-o", "StrictHostKeyChecking=yes",
                                "-o", "BatchMode=yes",
                                "-o", "IdentityAgent=none",
                                "-o", "IdentitiesOnly=yes",
                                "-o", "ControlMaster=no",
                                "-o", "ControlPath=none",
                                "-o", "ConnectTimeout=30"};
  if (withKey) {
    o.insert(o.end(), {"-i", account.clientKey()});
  } else {
    // Leaving out -i would not be enough, as ssh also tries its default key files.
    o.insert(o.end(), {"-o", "PubkeyAuthentication=no"});
  }
  return o;
}

std::vector<std::string> sshCommand(const DoorAccount& account, const SshEndpoint& to,
                                    const std::vector<std::string>& options,
                                    const std::vector<std::string>& command, bool withKey) {
  std::vector<std::string> argv = {"ssh", "-p", std::to_string(to.port)};
  const std::vector<std::string> common = clientOptions(account, to, withKey);
  argv.insert(argv.end(), common.begin(), common.end());
  // ssh keeps the first value given for a setting, so the common ones win over `options`: a
  // ConnectTimeout=5 passed in leaves the 30 in force.
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back(account.user() + "@" + to.address);
  argv.insert(argv.end(), command.begin(), command.end());
  return argv;
}

std::vector<std::string> DoorServer::clientOptions(bool withKey) const {
  // The namespace is spelled out because the member of the same name hides the free function.
  return door::clientOptions(account_, endpoint(), withKey);
}

std::string DoorServer::destination() const {
  return account_.user() + "@" + options_.address;
}

std::vector<std::string> DoorServer::ssh(const std::vector<std::string>& options,
                                         const std::vector<std::string>& command,
                                         bool withKey) const {
  return sshCommand(account_, endpoint(), options, command, withKey);
}

// sshd -T prints the settings after applying the Match blocks that fit the -C connection, here the
// given user from loopback. It reads config_ itself, so the door's sshd need not be running.
std::vector<std::string> DoorServer::effectiveSettings(const std::string& user) const {
  std::string out;
  runCommand({kSshd, "-T", "-f", config_, "-C", "user=" + user + ",host=localhost,addr=127.0.0.1"},
             &out);
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace nightjar::door
