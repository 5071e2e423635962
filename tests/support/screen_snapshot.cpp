/*
 * Compares screens with stored golden files and reads the row texts back out of them. A comparison
 * turns the screen into text, fetches the stored text or rewrites it, and builds a line-by-line
 * difference only when the two strings are unequal. The row reader depends on the line layout that
 * snapshot() writes, so the two must change together.
 */
#include "support/screen_snapshot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace nightjar::testing {

namespace {
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

std::string goldenPath(std::string_view name) {
  return std::string(NIGHTJAR_GOLDEN_DIR) + "/" + std::string(name);
}
}  // namespace

std::optional<std::vector<std::string>> goldenRows(std::string_view name) {
  std::ifstream in(goldenPath(name), std::ios::binary);
  if (!in.good()) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  // Each row line is "NN |<the row's 80 glyphs>| <colours>"; the glyphs may be several bytes.
  std::vector<std::string> rows;
  // In "01 |...| 77.." the first bar is at index 3. The glyphs may hold bars too, so the closing
  // one is searched from the end, where the colours have none. The cursor line has no bar and
  // drops out.
  for (const std::string& line : lines(text.str())) {
    const std::size_t open = line.find('|');
    const std::size_t close = line.rfind("| ");
    if (open == 3 && close != std::string::npos && close > open) {
      rows.push_back(line.substr(open + 1, close - open - 1));
    }
  }
  return rows;
}

std::optional<std::string> goldenTextOrUpdate(const std::string& path, const std::string& actual) {
  // Only the first character is looked at, and it must be 1; unset or empty means compare.
  if (const char* update = std::getenv("NIGHTJAR_UPDATE_GOLDEN"); update && *update == '1') {
    std::ofstream(path, std::ios::binary) << actual;
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in.good()) {
    ADD_FAILURE() << "no golden file " << path
                  << " (run the tests with NIGHTJAR_UPDATE_GOLDEN=1 to write it)";
    return std::nullopt;
  }
  std::stringstream expected;
  expected << in.rdbuf();
  return expected.str();
}

void expectMatchesGolden(const console::TextScreen& screen, std::string_view name) {
  const std::string path = goldenPath(name);
  const std::string actual = snapshot(screen);
  const std::optional<std::string> expected = goldenTextOrUpdate(path, actual);
  // An empty result means the file was just written or the failure is already reported, so nothing
  // is added here.
  if (!expected || *expected == actual) return;
  const auto want = lines(*expected);
  const auto got = lines(actual);
  std::string diff;
  // Runs to the longer of the two, so surplus lines on either side show up against "<missing>".
  for (std::size_t i = 0; i < std::max(want.size(), got.size()); ++i) {
    const std::string w = i < want.size() ? want[i] : "<missing>";
    const std::string g = i < got.size() ? got[i] : "<missing>";
    if (w != g) diff += "  expected: " + w + "\n  actual:   " + g + "\n";
  }
  ADD_FAILURE() << "screen differs from " << path << ":\n" << diff;
}

}  // namespace nightjar::testing
