#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/text_screen.h"

namespace nightjar::testing {

// A screen as a person reads it: its 25 rows as UTF-8 text between bars, and beside each row
// the colour of every cell as one hex digit ("." for a blank, which shows only black).
std::string snapshot(const console::TextScreen& screen);

// The text of one row (code page 437 shown as UTF-8), trailing blanks kept.
std::string rowText(const console::TextScreen& screen, int row);

// The text of the golden file at `path`, to compare `actual` with; with NIGHTJAR_UPDATE_GOLDEN=1
// in the environment `actual` is written there instead, and nothing is given back. A missing
// file fails the test (and gives nothing).
std::optional<std::string> goldenTextOrUpdate(const std::string& path, const std::string& actual);

// Compares a snapshot with tests/golden/<name>; with NIGHTJAR_UPDATE_GOLDEN=1 in the environment
// the file is written instead. Fails the test with a row-by-row difference.
void expectMatchesGolden(const console::TextScreen& screen, std::string_view name);

// The 25 row texts (trailing blanks kept) of tests/golden/<name>, or nothing if there is none.
std::optional<std::vector<std::string>> goldenRows(std::string_view name);

}  // namespace nightjar::testing
