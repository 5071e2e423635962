// The start-up floor: a program that does nothing but write the reader's first frame, given as
// its only argument, in one write. The time from exec to that frame on the screen is the least
// any reader linked this way could take.
#include <unistd.h>

#include <cstring>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::size_t size = std::strlen(argv[1]);
  return ::write(STDOUT_FILENO, argv[1], size) == static_cast<ssize_t>(size) ? 0 : 1;
}
