/*
 * Rewrites a text line by line, giving each line to the first edit whose start it matches. The
 * edits made here differ only in what their function returns: a fixed line, the same line, or
 * nothing, which drops it.
 */
#include "door/config_edit.h"

#include <sstream>

namespace nightjar::door {

LineEdit replaceLine(std::string startsWith, std::string line) {
  return {std::move(startsWith), [line = std::move(line)](const std::string&) { return line; }};
}

LineEdit keepLine(std::string startsWith) {
  return {std::move(startsWith), [](const std::string& line) { return line; }};
}

LineEdit dropLine(std::string startsWith) {
  return {std::move(startsWith), [](const std::string&) { return std::nullopt; }};
}

std::string editLines(const std::string& text, const std::vector<LineEdit>& edits,
                      std::vector<std::string>& missing) {
  std::vector<bool> found(edits.size(), false);
  std::istringstream lines(text);
  std::string out;
  for (std::string line; std::getline(lines, line);) {
    const std::size_t first = line.find_first_not_of(" \t");
    const std::string indent = line.substr(0, first == std::string::npos ? line.size() : first);
    const std::string body = line.substr(indent.size());
    // Order matters: with "timeout" listed before "timeout client", the first takes both kinds of
    // line and the second is reported missing.
    std::size_t i = 0;
    while (i < edits.size() && body.rfind(edits[i].startsWith, 0) != 0) ++i;
    if (i == edits.size()) {
      // getline strips the newline, so the output's last line ends in one even where the text's
      // did not.
      out += line + "\n";
      continue;
    }
    found[i] = true;
    if (const std::optional<std::string> edited = edits[i].edit(body)) {
      out += indent + *edited + "\n";
    }
  }
  for (std::size_t i = 0; i < edits.size(); ++i) {
    if (!found[i]) missing.push_back(edits[i].startsWith);
  }
  return out;
}

}  // namespace nightjar::door
