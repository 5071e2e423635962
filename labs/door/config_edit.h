#pragma once

// A shipped configuration file as a test runs it: a few of its lines changed (an address, a
// path, a timeout), everything else as shipped. Every edit must find its line, so that a changed
// file fails the test rather than being tested half.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nightjar::door {

struct LineEdit {
  // The line, without its indentation, starts with this.
  std::string startsWith;
  // What the line becomes (given it without its indentation, which is put back); nullopt drops
  // it. Every line that matches is edited.
  std::function<std::optional<std::string>(const std::string& line)> edit;
};

// An edit that puts `line` in place of the one found.
LineEdit replaceLine(std::string startsWith, std::string line);
// An edit that leaves the line found as it is (to require that it is there).
LineEdit keepLine(std::string startsWith);
// An edit that drops the line found.
LineEdit dropLine(std::string startsWith);

// `text` with the edits made; `missing` gets the start of each edit that found no line.
std::string editLines(const std::string& text, const std::vector<LineEdit>& edits,
                      std::vector<std::string>& missing);

}  // namespace nightjar::door
