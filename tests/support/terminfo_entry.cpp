/*
 * Runs infocmp for a terminal name and turns its printed listing into a map from capability name
 * to raw bytes. The listing is read whole, cut into lines, and each string value goes through the
 * decoder, which also works alone on a single value.
 */
#include "support/terminfo_entry.h"

#include <cstdio>
#include <memory>

namespace nightjar::testing {

// Each escape moves i to its own last character, and the loop's ++i then steps past it. A ^ or
// backslash that ends the value has nothing to escape and is kept as it is.
std::string decodeTerminfoString(const std::string& value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '^' && i + 1 < value.size()) {
      const char x = value[++i];
      // The low five bits give the control code: ^C is 0x43 & 0x1F = 3. DEL does not fit that rule
      // and has its own case.
      out += x == '?' ? '\x7f' : static_cast<char>(x & 0x1F);
    } else if (c == '\\' && i + 1 < value.size()) {
      const char x = value[++i];
      switch (x) {
        case 'E':
        case 'e':
          out += '\x1b';
          break;
        case 'n':
        case 'l':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 's':
          out += ' ';
          break;
        default:
          if (x >= '0' && x <= '7') {
            int n = 0;
            int digits = 0;
            // Takes up to three octal digits, starting with x itself: \033 gives 0, 3, then 3 * 8
            // + 3 = 27, which is ESC.
            for (; digits < 3 && i < value.size() && value[i] >= '0' && value[i] <= '7'; ++digits) {
              n = n * 8 + (value[i++] - '0');
            }
            // The digit loop stops one past the last digit; stepping back keeps the outer ++i from
            // skipping a character.
            --i;
            // A lone \0 stands for a NUL, which a C string cannot hold: terminfo stores 0200.
            out += static_cast<char>(n == 0 && digits == 1 ? 0x80 : n);
          } else {
            out += x;  // \\, \^, \, and \: stand for themselves
          }
      }
    } else {
      out += c;
    }
  }
  return out;
}

std::optional<std::map<std::string, std::string>> terminfoStrings(const std::string& name) {
  // -x: the extended capabilities (xterm's modified keys) too; -1: one capability a line.
  const std::string command = "infocmp -x -1 '" + name + "' 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  if (!pipe) return std::nullopt;
  std::string text;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) {
    text.append(buffer, n);
  }
  // release() hands the stream over so that it is closed just once, here, where the exit status
  // can be read. A non-zero status, as for an unknown name, gives nothing.
  if (::pclose(pipe.release()) != 0) return std::nullopt;
  std::map<std::string, std::string> caps;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    // Capability lines are "\tname=value," (strings), "\tname#n," or "\tname,".
    if (line.empty() || line[0] != '\t' || line.back() != ',') continue;
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    // For "\tkcuu1=\EOA," equals is 6 and the size 12: the name is 5 characters from index 1, the
    // value 12 - 6 - 2 = 4 from index 7, without the comma.
    caps[line.substr(1, equals - 1)] =
        decodeTerminfoString(line.substr(equals + 1, line.size() - equals - 2));
  }
  return caps;
}

}  // namespace nightjar::testing
