#pragma once

// The telnet door on loopback: a real telnet daemon (inetutils' telnetd, as the shipped systemd
// units run it, or BusyBox's) running the reader in place of login as the door's account, and
// real telnet callers (inetutils' client) in tmux windows of their own. Nothing but 127.0.0.1 is
// used, and the machine's own inetd, systemd and port 23 are never touched.

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "door/door_server.h"
#include "e2e/tmux_harness.h"

namespace nightjar::door {

enum class TelnetDaemonKind { Inetutils, Busybox };

inline constexpr const char* kInetutilsTelnetd = "/usr/sbin/telnetd";
inline constexpr const char* kBusybox = "/bin/busybox";

// Why this daemon, the telnet client or tmux cannot be had here ("" when they all can), naming
// the package to install.
std::string missingTelnetTools(TelnetDaemonKind kind);

// The shipped service's command (its ExecStart, the way systemd splits it), with `reader` in
// place of the installed reader and systemd's `%%` as the `%` telnetd is given.
std::vector<std::string> shippedTelnetdCommand(const std::string& reader);

class TelnetDaemon {
 public:
  // Listens on a free port of 127.0.0.1. Inetutils' telnetd serves one connection each, so a
  // small listener of the test's own stands in for systemd's socket unit (Accept=yes): for each
  // connection it starts the shipped service's command as the account, with the connection as
  // standard input and output and no new privileges, as the service does. BusyBox's listens
  // by itself (`telnetd -F -p PORT -b 127.0.0.1 -l READER`), run as the account.
  TelnetDaemon(TelnetDaemonKind kind, const DoorAccount& account);
  ~TelnetDaemon();
  TelnetDaemon(const TelnetDaemon&) = delete;
  TelnetDaemon& operator=(const TelnetDaemon&) = delete;

  [[nodiscard]] const std::string& error() const { return error_; }
  [[nodiscard]] int port() const { return port_; }
  [[nodiscard]] std::string log() const;  // what the daemons wrote to standard error

 private:
  std::string error_;
  std::string dir_;
  int port_ = 0;
  pid_t pid_ = -1;
};

// One caller: `telnet 127.0.0.1 PORT` (Debian's inetutils-telnet) in an 80x25 tmux window, as a
// person runs it in a terminal. Once the client has ended, the window keeps what it showed.
class TelnetCaller {
 public:
  explicit TelnetCaller(int port);
  ~TelnetCaller();
  TelnetCaller(const TelnetCaller&) = delete;
  TelnetCaller& operator=(const TelnetCaller&) = delete;

  [[nodiscard]] bool started() const { return started_; }
  // Types bytes as the terminal's keyboard would send them to the client.
  void type(std::string_view bytes);
  e2e::ShownScreen capture();
  // Waits until the window shows exactly `model` (the reader's screen, nothing beside it).
  bool waitForScreen(const console::TextScreen& model, std::chrono::milliseconds timeout);
  [[nodiscard]] std::string differenceFrom(const console::TextScreen& model);
  // The client's exit status once it has ended.
  std::optional<int> waitExit(std::chrono::milliseconds timeout);

 private:
  std::optional<std::string> tmux(const std::vector<std::string>& args) const;

  std::string dir_;
  std::string socket_;
  bool started_ = false;
};

}  // namespace nightjar::door
