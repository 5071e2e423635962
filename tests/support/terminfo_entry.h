#pragma once

#include <map>
#include <optional>
#include <string>

namespace nightjar::testing {

// The string capabilities of a terminal's terminfo entry, extended ones included, as infocmp(1)
// prints them (ncurses-bin, on every Debian system), decoded to the bytes the terminal sends.
// Nothing when the system has no entry of that name.
std::optional<std::map<std::string, std::string>> terminfoStrings(const std::string& name);

// One capability value in terminfo's source notation (\E, ^X, \ooo, \, ...) as bytes.
std::string decodeTerminfoString(const std::string& value);

}  // namespace nightjar::testing
