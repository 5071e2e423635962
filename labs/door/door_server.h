#pragma once

// A real OpenSSH door on loopback, built the way an administrator builds one: an account whose
// login shell is the reader, the shipped Match block dropped into an sshd configuration shaped
// like Debian's, and sshd itself. Everything lives in scratch directories; the machine's own
// sshd and its configuration are never touched.
//
// It needs root: the door gets an account of its own, created for the run and removed after it,
// and only an sshd run by root can give a caller a terminal.

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace nightjar::door {

inline constexpr const char* kSshd = "/usr/sbin/sshd";

// Why the door cannot be tested here ("" when it can): no sshd, no ssh client.
std::string missingTools();

// A TCP port nobody listens on at `address` right now (0 when none was found).
int freePort(const std::string& address);

// Runs a command to its end (at most `timeoutMs`) with standard input from /dev/null; returns
// its exit status (-1 when it could not be run or did not end) and appends its output.
int runCommand(const std::vector<std::string>& argv, std::string* output = nullptr,
               int timeoutMs = 30000);

// The account callers log in to, with the reader, a key pair for the callers and a home.
class DoorAccount {
 public:
  // `reader` is the binary installed as the account's login shell.
  explicit DoorAccount(const std::string& reader = NIGHTJAR_BINARY);
  ~DoorAccount();
  DoorAccount(const DoorAccount&) = delete;
  DoorAccount& operator=(const DoorAccount&) = delete;

  [[nodiscard]] const std::string& error() const { return error_; }
  [[nodiscard]] const std::string& user() const { return user_; }
  [[nodiscard]] uid_t uid() const { return uid_; }
  [[nodiscard]] const std::string& reader() const { return reader_; }  // the installed reader
  [[nodiscard]] const std::string& clientKey() const { return clientKey_; }
  [[nodiscard]] const std::string& dir() const { return dir_; }

  // The open door: an empty password, or the account locked again.
  bool setEmptyPassword(bool empty);

 private:
  std::string error_;
  bool created_ = false;
  std::string user_;
  uid_t uid_ = 0;
  std::string dir_;
  std::string reader_;
  std::string clientKey_;
};

struct DoorOptions {
  std::string address = "127.0.0.1";      // where sshd listens, on loopback
  std::vector<std::string> alsoListenOn;  // further addresses, the same port
  int port = 0;                           // 0: a free one
  // Global lines for sshd_config, ahead of everything else (so that they win).
  std::vector<std::string> globalSettings;
  std::string hostKey;    // a host key shared with other servers; "" makes one
  bool openDoor = false;  // the snippet's second way in, instead of keys only
  // Small, so that a silent caller is dropped within seconds in the test; 0 keeps the shipped
  // values.
  int clientAliveInterval = 1;
  int clientAliveCountMax = 2;
  int unusedConnectionTimeout = 2;       // likewise for a connection that opens no session
  std::vector<std::string> alsoAllowed;  // further accounts that may try to log in
  // Leaves the snippet's ForceCommand out, so that only the login shell stands in the way.
  bool withoutForceCommand = false;
};

// Where an ssh client connects, and the known_hosts file that vouches for the host key there.
struct SshEndpoint {
  std::string address;
  int port = 0;
  std::string knownHosts;
};

// The known_hosts line for a server at address:port with the host key `hostKey` (its private
// key's path; the line takes the public key beside it).
std::string knownHostsLine(const std::string& address, int port, const std::string& hostKey);

// `ssh` with everything that keeps it to that endpoint and nothing of the machine's own client
// configuration: `options` go before the destination, `command` after it. `withKey` offers
// the callers' key; without it the client has no key at all.
std::vector<std::string> sshCommand(const DoorAccount& account, const SshEndpoint& to,
                                    const std::vector<std::string>& options,
                                    const std::vector<std::string>& command = {},
                                    bool withKey = true);
// The same client options for sftp and scp (which spell the port -P).
std::vector<std::string> clientOptions(const DoorAccount& account, const SshEndpoint& to,
                                       bool withKey = true);

class DoorServer {
 public:
  DoorServer(const DoorAccount& account, DoorOptions options = {});
  ~DoorServer();
  DoorServer(const DoorServer&) = delete;
  DoorServer& operator=(const DoorServer&) = delete;

  [[nodiscard]] const std::string& error() const { return error_; }
  [[nodiscard]] int port() const { return port_; }
  [[nodiscard]] pid_t pid() const { return pid_; }  // -1 once killed
  [[nodiscard]] const std::string& address() const { return options_.address; }
  // Every address it listens on, `address()` first.
  [[nodiscard]] std::vector<std::string> addresses() const;
  [[nodiscard]] const std::string& configFile() const { return config_; }
  [[nodiscard]] const DoorOptions& options() const { return options_; }
  [[nodiscard]] std::string log() const;

  [[nodiscard]] SshEndpoint endpoint() const { return endpoint(options_.address); }
  // The same server at one of the addresses it listens on.
  [[nodiscard]] SshEndpoint endpoint(const std::string& address) const {
    return {address, port_, knownHosts_};
  }
  // sshCommand and clientOptions, to this server.
  [[nodiscard]] std::vector<std::string> ssh(const std::vector<std::string>& options,
                                             const std::vector<std::string>& command = {},
                                             bool withKey = true) const;
  [[nodiscard]] std::vector<std::string> clientOptions(bool withKey = true) const;
  [[nodiscard]] std::string destination() const;

  // The sshd processes serving callers: the listener and everything below it but the readers
  // (those running `reader`); and those readers.
  [[nodiscard]] std::vector<pid_t> sshdProcesses(const std::string& reader) const;
  [[nodiscard]] std::vector<pid_t> readers(const std::string& reader) const;

  // Kills the listener and every process below it with SIGKILL, all but `spared`, as a crash
  // of the host's sshd would; returns the processes below it that it killed (the listener is
  // reaped). restart() starts sshd again on the same port, with the same settings.
  std::vector<pid_t> kill(const std::vector<pid_t>& spared = {});
  bool restart();

  // sshd's own verdict on the settings for `user`: `sshd -T` lines, "keyword value".
  [[nodiscard]] std::vector<std::string> effectiveSettings(const std::string& user) const;

 private:
  bool start();

  const DoorAccount& account_;
  DoorOptions options_;
  std::string error_;
  std::string dir_;
  std::string config_;
  std::string logFile_;
  std::string knownHosts_;
  int port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace nightjar::door
