#pragma once

// The door tests' files: scratch directories, whole files read and written, and SSH keys made
// for the run.

#include <sys/types.h>

#include <string>

namespace nightjar::door {

std::string readFile(const std::string& path);
// Writes `text` as the whole file, then gives it `mode`.
bool writeFile(const std::string& path, const std::string& text, mode_t mode);
// A new directory from a mkdtemp pattern ("/tmp/name-XXXXXX"), or "" when none could be made.
std::string makeScratchDir(const char* pattern, mode_t mode);
// An ed25519 key pair without a passphrase at `path` and `path`.pub; on failure, says why.
bool makeKey(const std::string& path, std::string& error);

}  // namespace nightjar::door
