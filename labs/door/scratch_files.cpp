/*
 * Small file helpers that report failure through their return value, with the key maker also
 * handing back what ssh-keygen printed.
 */
#include "door/scratch_files.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "door/door_server.h"

namespace nightjar::door {

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool writeFile(const std::string& path, const std::string& text, mode_t mode) {
  {
    std::ofstream out(path, std::ios::trunc);
    if (!(out << text)) return false;
  }
  return ::chmod(path.c_str(), mode) == 0;
}

std::string makeScratchDir(const char* pattern, mode_t mode) {
  // mkdtemp writes the chosen name over the X's in place, so it needs a writable copy. It creates
  // the directory as 0700, hence the chmod to the requested mode.
  std::string dir = pattern;
  if (::mkdtemp(dir.data()) == nullptr) return {};
  ::chmod(dir.c_str(), mode);
  return dir;
}

bool makeKey(const std::string& path, std::string& error) {
  std::string out;
  if (runCommand(
          {"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "nightjar door test", "-f", path},
          &out) != 0) {
    error = "ssh-keygen failed: " + out;
    return false;
  }
  return true;
}

}  // namespace nightjar::door
