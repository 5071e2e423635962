#pragma once

// Runs the reader inside tmux, a real terminal emulator, and reads back what it shows: text and
// colours from capture-pane, the cursor from display-message. The pane runs a small script that
// records the terminal's settings before and after (stty -g), the reader's pid and its exit
// status into files, and prints nothing itself, so the screen is exactly as the reader left it.
// Each pane has its own tmux server socket and its own temporary directory, so tests can run
// side by side.

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/cp437.h"
#include "console/text_screen.h"
#include "e2e/pty_harness.h"
#include "protocol/eight_bit_glyphs.h"
#include "support/ansi_colour.h"

namespace nightjar::e2e {

// One cell as tmux shows it. Colours are PC colour numbers (0-15); -1 is the terminal's default.
struct ShownCell {
  std::string glyph = " ";
  int fg = -1;
  int bg = -1;
};

struct ShownScreen {
  std::vector<std::vector<ShownCell>> rows;

  // Row `row` (from 1) as text, trailing blanks removed.
  [[nodiscard]] std::string text(int row) const {
    std::string out;
    if (row < 1 || row > static_cast<int>(rows.size())) return out;
    for (const ShownCell& c : rows[static_cast<std::size_t>(row - 1)]) out += c.glyph;
    return out.substr(0, out.find_last_not_of(' ') + 1);
  }
  [[nodiscard]] ShownCell at(int row, int column) const {
    if (row < 1 || row > static_cast<int>(rows.size())) return {};
    const auto& r = rows[static_cast<std::size_t>(row - 1)];
    if (column < 1 || column > static_cast<int>(r.size())) return {};
    return r[static_cast<std::size_t>(column - 1)];
  }
  [[nodiscard]] std::string all() const {
    std::string out;
    for (int r = 1; r <= static_cast<int>(rows.size()); ++r) out += text(r) + "\n";
    return out;
  }
};

// Parses `capture-pane -p -e` output: UTF-8 text with SGR sequences wherever attributes change,
// and the line-drawing cells an application drew with the DEC special graphics between SO and SI.
inline ShownScreen parseCapture(std::string_view captured) {
  auto pc = testing::pcColourOfAnsi;
  ShownScreen screen;
  screen.rows.emplace_back();
  int fg = -1;
  int bg = -1;
  bool lineDrawing = false;
  std::size_t i = 0;
  while (i < captured.size()) {
    const auto b = static_cast<unsigned char>(captured[i]);
    if (b == '\n') {
      screen.rows.emplace_back();
      ++i;
    } else if (b == 0x0E || b == 0x0F) {
      lineDrawing = b == 0x0E;
      ++i;
    } else if (lineDrawing && b >= 0x5F && b <= 0x7E) {
      const char32_t shown = protocol::kDecSpecialGraphics[b - 0x5F];
      screen.rows.back().push_back(
          ShownCell{std::string(console::encodeUtf8(shown).view()), fg, bg});
      ++i;
    } else if (b == 0x1B && i + 1 < captured.size() && captured[i + 1] == '[') {
      const std::size_t end = captured.find('m', i);
      std::vector<int> params;
      std::string number;
      for (std::size_t k = i + 2; k <= end; ++k) {
        if (k == end || captured[k] == ';') {
          params.push_back(number.empty() ? 0 : std::stoi(number));
          number.clear();
        } else {
          number += captured[k];
        }
      }
      for (std::size_t k = 0; k < params.size(); ++k) {
        const int p = params[k];
        if (p == 0) {
          fg = bg = -1;
        } else if (p >= 30 && p <= 37) {
          fg = pc(p - 30);
        } else if (p >= 90 && p <= 97) {
          fg = pc(p - 90 + 8);
        } else if (p == 39) {
          fg = -1;
        } else if (p >= 40 && p <= 47) {
          bg = pc(p - 40);
        } else if (p >= 100 && p <= 107) {
          bg = pc(p - 100 + 8);
        } else if (p == 49) {
          bg = -1;
        } else if ((p == 38 || p == 48) && k + 2 < params.size() && params[k + 1] == 5) {
          const int n = params[k + 2];
          (p == 38 ? fg : bg) = n < 16 ? pc(n) : 100 + n;
          k += 2;
        }
      }
      i = end + 1;
    } else {
      const std::size_t len = b < 0x80 ? 1 : (b < 0xE0 ? 2 : (b < 0xF0 ? 3 : 4));
      screen.rows.back().push_back(ShownCell{std::string(captured.substr(i, len)), fg, bg});
      i += len;
    }
  }
  while (!screen.rows.empty() && screen.rows.back().empty()) screen.rows.pop_back();
  return screen;
}

// What the pane is held to beyond the model's glyphs and colours, for a terminal run inside it.
struct ShownAs {
  // Blank cells too are on black, not in the default background (GNU screen inside tmux).
  bool blanksOnBlack = false;
  // Each glyph is what the reader sends a terminal that takes each byte as a glyph.
  bool eightBit = false;
};

// The first cell where tmux shows something other than the model, or "" when it shows the model
// exactly in its top-left 80x25 cells (text, colours, black background) and nothing beside it.
inline std::string differenceFrom(const ShownScreen& shown, const console::TextScreen& model,
                                  ShownAs as = {}) {
  const int rows = std::max<int>(console::kRows, static_cast<int>(shown.rows.size()));
  for (int r = 1; r <= rows; ++r) {
    int columns = console::kColumns;
    if (r <= static_cast<int>(shown.rows.size())) {
      columns = std::max<int>(columns,
                              static_cast<int>(shown.rows[static_cast<std::size_t>(r - 1)].size()));
    }
    for (int c = 1; c <= columns; ++c) {
      const ShownCell got = shown.at(r, c);
      const bool inside = r <= console::kRows && c <= console::kColumns;
      std::string want = inside ? std::string(console::kCp437Utf8[model.at(r, c).ch].view()) : " ";
      if (inside && as.eightBit) {
        const auto glyph = protocol::kCp437EightBit[model.at(r, c).ch];
        want = console::encodeUtf8(protocol::shownCharacter(glyph)).view();
      }
      const int wantFg = inside ? model.at(r, c).fg : -1;
      std::string problem;
      if (got.glyph != want) {
        problem = "shows '" + got.glyph + "' where the model has '" + want + "'";
      } else if (want != " " && got.fg != wantFg) {
        problem =
            "colour " + std::to_string(got.fg) + " where the model has " + std::to_string(wantFg);
      } else if ((want != " " || (inside && as.blanksOnBlack)) && got.bg != console::kBlack) {
        problem = "background " + std::to_string(got.bg) + ", not black";
      }
      if (!problem.empty()) {
        return "row " + std::to_string(r) + " column " + std::to_string(c) + ": " + problem + "\n" +
               shown.all();
      }
    }
  }
  return {};
}

inline std::string readFile(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The tmux command that types these bytes into the pane `target`, each as it is (send-keys -H).
inline std::vector<std::string> sendBytesCommand(const std::string& target,
                                                 std::string_view bytes) {
  std::vector<std::string> args = {"send-keys", "-t", target, "-H"};
  for (const char ch : bytes) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(ch));
    args.emplace_back(hex);
  }
  return args;
}

// The number a pane's script writes to `path` once its program has ended (the file appears
// whole, by a rename), when it comes within `timeout`.
inline std::optional<int> waitForStatusFile(const std::string& path, milliseconds timeout) {
  std::optional<int> status;
  waitUntil(
      [&] {
        const std::string text = readFile(path);
        if (!text.empty()) status = std::stoi(text);
        return status.has_value();
      },
      timeout);
  return status;
}

class TmuxPane {
 public:
  // Whether tmux can be run at all; tests skip without it.
  static bool installed() {
    static const bool found = [] {
      const pid_t pid = ::fork();
      if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execlp("tmux", "tmux", "-V", static_cast<char*>(nullptr));
        ::_exit(127);
      }
      int status = 0;
      return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
             WEXITSTATUS(status) == 0;
    }();
    return found;
  }

  // A window of 80 columns and `rows` rows: the PC's 25, or the 24 of a new terminal window.
  explicit TmuxPane(int rows = console::kRows) : rows_(rows) {
    static std::atomic<int> counter{0};
    char dir[] = "/tmp/nightjar-e2e-XXXXXX";
    if (::mkdtemp(dir) != nullptr) dir_ = dir;
    socket_ = "nightjar-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  }
  ~TmuxPane() {
    if (started_) (void)tmux({"kill-server"});
    for (const char* name :
         {"run.sh", "before", "after", "status", "status.tmp", "pid", "pid.tmp", "go"}) {
      ::unlink((dir_ + "/" + name).c_str());
    }
    ::rmdir(dir_.c_str());
  }
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  // After the reader has ended, an interactive shell prints `prompt` where the reader left the
  // cursor, as a login shell would; without one the pane prints nothing more.
  void promptAfterExit(std::string prompt) { prompt_ = std::move(prompt); }

  // After the reader has ended, the shell reads a line from the terminal, as the next command's
  // input would be read, and prints it as "got:LINE".
  void readLineAfterExit() { readLine_ = true; }

  // Starts the window running the reader. `feed` is shell text put in front of it (for
  // example "printf '  1\\r' |"). With `holdStart`, the reader starts only once release() is
  // called, so keys can be typed before it runs.
  bool start(std::string_view feed = "", bool holdStart = false) {
    if (dir_.empty()) return false;
    std::string script;
    script += "stty -g > " + dir_ + "/before\n";
    if (holdStart) script += "while [ ! -e " + dir_ + "/go ]; do sleep 0.01; done\n";
    script += std::string(feed) + " sh -c 'echo $$ > \"$1/pid.tmp\"; mv \"$1/pid.tmp\" " +
              "\"$1/pid\"; exec \"$0\"' '" NIGHTJAR_BINARY "' " + dir_ + "\n";
    script += "echo $? > " + dir_ + "/status.tmp\n";
    script += "stty -g > " + dir_ + "/after\n";
    script += "mv " + dir_ + "/status.tmp " + dir_ + "/status\n";
    if (readLine_) script += "IFS= read -r line; printf 'got:%s\\n' \"$line\"\n";
    script += prompt_.empty() ? "exec sleep 600\n" : "PS1='" + prompt_ + "' exec sh -i\n";
    std::ofstream(dir_ + "/run.sh") << script;
    started_ = true;
    return tmux({"-f", "/dev/null", "new-session", "-d", "-x", "80", "-y", std::to_string(rows_),
                 "-s", "e2e", "sh " + dir_ + "/run.sh"})
        .has_value();
  }

  void release() { std::ofstream(dir_ + "/go") << "go\n"; }

  // Types bytes into the pane as a terminal's keyboard would send them.
  void type(std::string_view bytes) { (void)tmux(sendBytesCommand("e2e", bytes)); }

  // Presses keys by their tmux names ("NPage", "F1", "C-Left"): tmux sends each as the
  // terminal it emulates would, from its own terminal description.
  void press(const std::vector<std::string>& keys) {
    std::vector<std::string> args = {"send-keys", "-t", "e2e"};
    args.insert(args.end(), keys.begin(), keys.end());
    (void)tmux(args);
  }

  ShownScreen capture() {
    return parseCapture(tmux({"capture-pane", "-p", "-e", "-N", "-t", "e2e"}).value_or(""));
  }

  struct CursorState {
    int row = 0;  // from 1
    int column = 0;
    bool visible = false;
  };
  CursorState cursor() {
    const std::string out =
        tmux({"display-message", "-p", "-t", "e2e", "#{cursor_y},#{cursor_x},#{cursor_flag}"})
            .value_or("");
    CursorState c;
    int y = 0;
    int x = 0;
    int flag = 0;
    if (std::sscanf(out.c_str(), "%d,%d,%d", &y, &x, &flag) == 3) c = {y + 1, x + 1, flag != 0};
    return c;
  }

  void resize(int columns, int rows) {
    (void)tmux(
        {"resize-window", "-t", "e2e", "-x", std::to_string(columns), "-y", std::to_string(rows)});
  }

  // Waits until the screen shows what `done` looks for.
  bool waitForScreen(const std::function<bool(const ShownScreen&)>& done,
                     milliseconds timeout = kHangLimit) {
    return waitUntil([&] { return done(capture()); }, timeout);
  }

  [[nodiscard]] pid_t readerPid() const {
    pid_t pid = -1;
    waitUntil(
        [&] {
          const std::string text = readFile(dir_ + "/pid");
          if (!text.empty()) pid = std::stoi(text);
          return pid > 0;
        },
        kHangLimit);
    return pid;
  }

  // The reader's bytes read so far, to tell when keys typed since have reached it.
  [[nodiscard]] long long readerBytesRead() const { return bytesRead(readerPid()); }

  // Waits until the reader has read more than `bytesBefore` and then taken everything typed,
  // with nothing in hand (tmux passes typed keys on when it gets to them).
  bool waitUntilIdleAfter(long long bytesBefore) const {
    const pid_t pid = readerPid();
    char tty[64] = {};
    const std::string link = "/proc/" + std::to_string(pid) + "/fd/0";
    if (::readlink(link.c_str(), tty, sizeof tty - 1) <= 0) return false;
    return waitUntil([&] { return bytesRead(pid) > bytesBefore && waitsForAKey(pid, tty); });
  }

  // The reader's exit status once it has ended (the script saves it, then waits quietly).
  std::optional<int> waitExit(milliseconds timeout = kHangLimit) {
    return waitForStatusFile(dir_ + "/status", timeout);
  }

  [[nodiscard]] std::string settingsBefore() const { return readFile(dir_ + "/before"); }
  [[nodiscard]] std::string settingsAfter() const { return readFile(dir_ + "/after"); }

 private:
  // Runs one tmux command on this pane's server; its standard output, or nothing on failure.
  std::optional<std::string> tmux(const std::vector<std::string>& args) const {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::unsetenv("TMUX");
      if (std::getenv("TERM") == nullptr) ::setenv("TERM", "xterm-256color", 1);
      ::dup2(out[1], 1);
      ::close(out[0]);
      ::close(out[1]);
      std::vector<std::string> all = {"tmux", "-L", socket_};
      all.insert(all.end(), args.begin(), args.end());
      std::vector<char*> argv;
      for (std::string& a : all) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execvp("tmux", argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    std::string text = readAll(out[0]);
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return text;
  }

  std::string socket_;
  std::string dir_;
  std::string prompt_;
  int rows_;
  bool readLine_ = false;
  bool started_ = false;
};

#define SKIP_WITHOUT_TMUX()                  \
  if (!TmuxPane::installed()) {              \
    GTEST_SKIP() << "tmux is not installed"; \
  }

// Waits until the pane shows the model, in no more than `mostRows` rows; fails the test with the
// difference if it never does.
inline void waitForModel(TmuxPane& pane, const console::TextScreen& model,
                         std::size_t mostRows = std::string::npos, ShownAs as = {}) {
  EXPECT_TRUE(pane.waitForScreen([&](const ShownScreen& s) {
    return s.rows.size() <= mostRows && differenceFrom(s, model, as).empty();
  })) << differenceFrom(pane.capture(), model, as);
}

}  // namespace nightjar::e2e
