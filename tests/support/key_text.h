#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "console/key_string.h"

// Key strings and byte strings as text a failing test can show.
namespace nightjar::testing {

constexpr console::KeyString ext(std::uint8_t code) {
  return console::KeyString::extended(code);
}
constexpr console::KeyString ch(std::uint8_t code) {
  return console::KeyString::character(code);
}

// "1B 5B 36 7E"
inline std::string hex(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
    if (!out.empty()) out += ' ';
    out += buf;
  }
  return out;
}

// "[00 3B] [61] [] " for F1, "a" and a key with no result.
inline std::string describe(const std::vector<console::KeyString>& keys) {
  std::string out;
  for (const console::KeyString& k : keys) {
    out += '[';
    out += hex(k.bytes());
    out += "] ";
  }
  return out;
}

}  // namespace nightjar::testing
