// Every key that the terminfo entries of the common terminals describe, typed into a real
// pseudo-terminal and read back through the reader's own keyboard path (raw mode, reads, the
// decoder), must give exactly the PC key string its key has, or nothing where the PC has none.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "console/keyboard.h"
#include "support/key_text.h"
#include "support/terminfo_entry.h"
#include "support/test_deadlines.h"
#include "terminal/terminal_session.h"

namespace nightjar::e2e {
namespace {

using console::KeyString;

constexpr std::uint8_t kSentinel = 0x1A;  // Ctrl-Z: a plain key that ends each probe

struct KeyCap {
  const char* cap;
  std::optional<std::uint8_t> code;  // extended code, or none for "no result"
  bool character = false;            // the code is a one-character key instead
};

// Capabilities every entry names in the same way.
const std::vector<KeyCap> kCommonCaps = {
    {"kf1", 0x3B},   {"kf2", 0x3C},   {"kf3", 0x3D},    {"kf4", 0x3E},      {"kf5", 0x3F},
    {"kf6", 0x40},   {"kf7", 0x41},   {"kf8", 0x42},    {"kf9", 0x43},      {"kf10", 0x44},
    {"kf11", 0x85},  {"kf12", 0x86},  {"khome", 0x47},  {"kcuu1", 0x48},    {"kpp", 0x49},
    {"kcub1", 0x4B}, {"kcuf1", 0x4D}, {"kend", 0x4F},   {"kcud1", 0x50},    {"knp", 0x51},
    {"kich1", 0x52}, {"kdch1", 0x53}, {"kbs", 8, true}, {"kent", 13, true},
};

// xterm's modified keys, which its descendants share: Shift, Ctrl and Alt with F1-F12 and the
// cursor and editing keys.
std::vector<KeyCap> xtermModifiedCaps() {
  std::vector<KeyCap> caps = {
      {"kcbt", 0x0F},  {"kLFT5", 0x73}, {"kRIT5", 0x74}, {"kEND5", 0x75}, {"kNXT5", 0x76},
      {"kHOM5", 0x77}, {"kPRV5", 0x84}, {"kUP5", {}},    {"kDN5", {}},    {"kIC5", {}},
      {"kDC5", {}},    {"kLFT", 0x4B},  {"kRIT", 0x4D},  {"kHOM", 0x47},  {"kEND", 0x4F},
      {"kri", 0x48},   {"kind", 0x50},  {"kLFT3", {}},   {"kUP3", {}},    {"kHOM3", {}},
      {"kDC3", {}},    {"kNXT3", {}},
  };
  // kf13-kf24 are Shift-F1 to F12, kf25-kf36 Ctrl, kf49-kf60 Alt (xterm's numbering).
  static const std::vector<std::string> kNames = [] {
    std::vector<std::string> names;
    for (int n = 13; n <= 60; ++n) names.push_back("kf" + std::to_string(n));
    return names;
  }();
  auto code = [](int f1to10, int f11, int i) {
    return static_cast<std::uint8_t>(i < 10 ? f1to10 + i : f11 + (i - 10));
  };
  for (std::size_t i = 0; i < 12; ++i) {
    const int k = static_cast<int>(i);
    caps.push_back({kNames[i].c_str(), code(0x54, 0x87, k)});
    caps.push_back({kNames[12 + i].c_str(), code(0x5E, 0x89, k)});
    caps.push_back({kNames[36 + i].c_str(), code(0x68, 0x8B, k)});
  }
  return caps;
}

struct Terminal {
  const char* name;
  bool xtermModifiers;
  std::vector<const char*> skip;  // capabilities this entry names differently, with why
};

const Terminal kTerminals[] = {
    {"xterm-256color", true, {}},
    {"vte-256color", true, {}},
    {"konsole-256color", true, {}},
    {"xterm-kitty", true, {}},
    {"foot", true, {}},
    {"alacritty", true, {}},
    {"st-256color", true, {}},
    {"tmux-256color", true, {}},
    {"screen-256color", false, {}},
    {"rxvt-unicode-256color", false, {}},
    // The console's Shift-Tab entry is ESC TAB, which is Alt-Tab (no result) everywhere else.
    {"linux", false, {"kcbt"}},
    {"putty-256color", false, {}},
};

// Runs the reader's keyboard on the slave side of a pseudo-terminal, types `input` into the
// master once raw mode is on, and returns every key string read, up to `sentinels` sentinels.
std::vector<KeyString> typeThroughPty(const std::string& input, int sentinels) {
  int master = -1;
  int slave = -1;
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) return {};
  std::vector<KeyString> keys;
  std::atomic<bool> done{false};
  // Unconfined: on a thread of this test process, confined, it could not even take memory for a
  // new thread's heap.
  std::thread reader([&] {
    terminal::runOnHostTerminal(
        [&](console::TextScreen&, console::Keyboard& keyboard) {
          int seen = 0;
          while (seen < sentinels) {
            const KeyString k = keyboard.pollKey();
            if (k.empty()) {
              keyboard.awaitInput();
              continue;
            }
            keys.push_back(k);
            if (k == KeyString::character(kSentinel)) ++seen;
          }
        },
        {}, slave, slave, slave, terminal::Confinement::Unconfined);
    done = true;
  });
  // Wait for raw mode, then type everything at once.
  (void)testing::waitUntil([&] {
    termios t{};
    tcgetattr(slave, &t);
    return (t.c_lflag & ICANON) == 0;
  });
  (void)!write(master, input.data(), input.size());
  // Keep the master drained so the reader's frames never block it.
  (void)testing::waitUntil([&] {
    char sink[4096];
    pollfd p{master, POLLIN, 0};
    while (poll(&p, 1, 0) > 0 && read(master, sink, sizeof sink) > 0) {
    }
    return done.load();
  });
  if (!done) {
    // Something swallowed a sentinel: unblock the reader so the test can report it.
    std::string more(static_cast<std::size_t>(sentinels), static_cast<char>(kSentinel));
    (void)!write(master, more.data(), more.size());
  }
  reader.join();
  close(master);
  close(slave);
  return keys;
}

class TerminfoKeys : public ::testing::TestWithParam<Terminal> {};

TEST_P(TerminfoKeys, EveryDescribedKeyGivesItsPcKeyString) {
  const Terminal& term = GetParam();
  const auto entry = testing::terminfoStrings(term.name);
  if (!entry) {
    GTEST_SKIP() << "no terminfo entry for " << term.name << " (install ncurses-term)";
  }
  std::vector<KeyCap> caps = kCommonCaps;
  if (term.xtermModifiers) {
    const auto more = xtermModifiedCaps();
    caps.insert(caps.end(), more.begin(), more.end());
  }
  std::string input;
  std::vector<const KeyCap*> probed;
  std::vector<std::string> sequences;
  for (const KeyCap& cap : caps) {
    bool skipped = false;
    for (const char* s : term.skip) skipped = skipped || std::string(s) == cap.cap;
    const auto found = entry->find(cap.cap);
    if (skipped || found == entry->end() || found->second.empty()) continue;
    probed.push_back(&cap);
    sequences.push_back(found->second);
    input += found->second;
    input += static_cast<char>(kSentinel);
  }
  ASSERT_GT(probed.size(), 15u) << "the entry describes hardly any keys";
  const std::vector<KeyString> keys = typeThroughPty(input, static_cast<int>(probed.size()));

  // Split what was read at the sentinels: one group per probed key.
  std::vector<std::vector<KeyString>> groups(1);
  for (const KeyString& k : keys) {
    if (k == KeyString::character(kSentinel)) {
      groups.emplace_back();
    } else {
      groups.back().push_back(k);
    }
  }
  ASSERT_GE(groups.size(), probed.size());
  for (std::size_t i = 0; i < probed.size(); ++i) {
    const KeyCap& cap = *probed[i];
    std::vector<KeyString> want;
    if (cap.code) {
      want.push_back(cap.character ? KeyString::character(*cap.code)
                                   : KeyString::extended(*cap.code));
    }
    EXPECT_EQ(testing::describe(groups[i]), testing::describe(want))
        << term.name << " " << cap.cap << " = " << ::testing::PrintToString(sequences[i]);
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminfoKeys, ::testing::ValuesIn(kTerminals),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           for (char& c : n) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return n;
                         });

}  // namespace
}  // namespace nightjar::e2e
