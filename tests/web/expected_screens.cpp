// What the browser tests expect the page to show, worked out in-process with the same flow and
// content the page runs: a JSON object with every wait's screen of a whole read-through (what
// the page's live region says for it, and the kind of wait it is up for, as the page's key row
// names it, or null at the end), and
// the screen after each key sequence given as an argument. Each screen is its 25 rows in the
// golden files' form (tests/support/screen_snapshot.h), so one comparison serves both.
//
//   nightjar_web_expected [KEYS...]   (KEYS as JSON strings: "\"  1\\r\"")

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/expected_screen.h"
#include "support/read_through.h"
#include "support/screen_snapshot.h"
#include "web/key_row.h"
#include "web/spoken_text.h"

namespace {

using nightjar::console::TextScreen;

std::string json(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (b < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", b);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// A JSON string argument, with the escapes the tests use (\r, \u0003, \\ and \").
std::string fromJson(std::string_view arg) {
  std::string out;
  for (std::size_t i = 1; i + 1 < arg.size(); ++i) {
    if (arg[i] != '\\') {
      out += arg[i];
      continue;
    }
    const char e = arg[++i];
    if (e == 'r') {
      out += '\r';
    } else if (e == 'n') {
      out += '\n';
    } else if (e == 'u') {
      out += static_cast<char>(std::stoi(std::string(arg.substr(i + 1, 4)), nullptr, 16));
      i += 4;
    } else {
      out += e;
    }
  }
  return out;
}

// The 25 rows of a snapshot, without its cursor line: the page shows no cursor.
std::string rows(const TextScreen& screen) {
  std::istringstream in(nightjar::testing::snapshot(screen));
  std::string out = "[";
  std::string line;
  for (int r = 0; r < nightjar::console::kRows && std::getline(in, line); ++r) {
    if (r != 0) out += ",";
    out += json(line);
  }
  return out + "]";
}

}  // namespace

int main(int argc, char** argv) {
  std::string out = "{\"readThrough\":[";
  const std::vector<nightjar::testing::Step> steps = nightjar::testing::tour();
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (i != 0) out += ",";
    out += "{\"key\":" + json(steps[i].key) + ",\"screen\":" + rows(steps[i].screen) +
           ",\"spoken\":" + json(nightjar::web::spokenText(steps[i].screen, steps[i].speech)) +
           ",\"wait\":" + (steps[i].wait ? json(nightjar::web::waitName(*steps[i].wait)) : "null") +
           "}";
  }
  out += "],\"after\":{";
  for (int i = 1; i < argc; ++i) {
    if (i != 1) out += ",";
    const std::string keys = fromJson(argv[i]);
    out += json(keys) + ":" + rows(nightjar::e2e::screenAfter(keys));
  }
  out += "}}\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}
