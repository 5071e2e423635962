// The reader's seccomp filter, each case in a child process of its own, confined as the reader
// confines itself on a terminal: what a confined reader can no longer do (each a way out that a
// reader taken over through its keys might try), and what it still must do.

#include "terminal/confinement.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/wait_status.h"

namespace nightjar::terminal {
namespace {

// What the child has: a terminal in raw mode for keys and frames (one key already typed), the
// wake-up pipe, an error pipe, a descriptor it was handed that the reader does not use, a file
// it inherited open for reading and writing (which says "secret"), a file name, and its parent.
struct Child {
  int terminal = -1;
  int wake[2] = {-1, -1};
  int err[2] = {-1, -1};
  int stray = -1;
  int inherited = -1;
  const char* path = nullptr;
  pid_t parent = -1;
};

// Every call a reader makes, each checked: exits 1 at the first that fails.
void readAsTheReaderDoes(const Child& c) {
  auto check = [](bool ok) {
    if (!ok) ::_exit(1);
  };
  termios settings{};
  check(::tcgetattr(c.terminal, &settings) == 0);
  check(::tcsetattr(c.terminal, TCSANOW, &settings) == 0);
  winsize size{};
  check(::ioctl(c.terminal, TIOCGWINSZ, &size) == 0);
  int waiting = 0;
  check(::ioctl(c.terminal, FIONREAD, &waiting) == 0 && waiting == 1);
  (void)::tcgetpgrp(c.terminal);  // not its controlling terminal here: the answer is ENOTTY
  pollfd fds[2] = {{c.terminal, POLLIN, 0}, {c.wake[0], POLLIN, 0}};
  check(::poll(fds, 2, 1000) == 1);
  char key = 0;
  check(::read(c.terminal, &key, 1) == 1 && key == 'k');
  check(::write(c.terminal, "\x1b[?25l", 6) == 6);
  check(::write(c.wake[1], "w", 1) == 1 && ::read(c.wake[0], &key, 1) == 1);
  check(::write(c.err[1], "e", 1) == 1);
  // A stop and a crash: handlers set, a signal raised and taken.
  static volatile sig_atomic_t raised = 0;
  check(::signal(SIGWINCH, [](int) { raised = 1; }) != SIG_ERR);
  check(::raise(SIGWINCH) == 0 && raised == 1);
  timespec now{};
  check(::clock_gettime(CLOCK_MONOTONIC, &now) == 0);
  // Memory, small and large (mmap), grown (mremap), and an exception thrown and caught.
  std::vector<char> grown(100, 'x');
  for (int i = 0; i < 6; ++i) grown.resize(grown.size() * 8);
  std::string text(1 << 20, 'y');
  try {
    throw std::runtime_error(text);
  } catch (const std::runtime_error& e) {
    check(std::strlen(e.what()) == text.size());
  }
}

struct Attempt {
  const char* name;
  void (*call)(const Child&);
  bool allowed;  // the call goes through; otherwise SIGSYS stops the child there
};

const Attempt kAttempts[] = {
    {"ReadAsTheReaderDoes", readAsTheReaderDoes, true},
    {"CreateAFile",
     [](const Child& c) { (void)::open(c.path, O_WRONLY | O_CREAT | O_CLOEXEC, 0600); }, false},
    // The sanitizer runtime reads /proc and its symbols (see confinement.h).
    {"OpenAFileToRead", [](const Child&) { (void)::open("/etc/passwd", O_RDONLY | O_CLOEXEC); },
     kSanitizerRuntimeAllowed},
    {"RunAProgram",
     [](const Child&) { (void)::execl("/bin/true", "true", static_cast<char*>(nullptr)); }, false},
    {"StartAProcess", [](const Child&) { (void)::fork(); }, false},
    {"OpenASocket", [](const Child&) { (void)::socket(AF_INET, SOCK_STREAM, 0); }, false},
    {"TypeIntoTheTerminal",
     [](const Child& c) {
       const char key = 'x';
       (void)::ioctl(c.terminal, TIOCSTI, &key);
     },
     false},
    // The sanitizer runtime writes to a pipe of its own to test memory for reading.
    {"WriteToAnotherDescriptor", [](const Child& c) { (void)!::write(c.stray, "x", 1); },
     kSanitizerRuntimeAllowed},
    {"SignalAnotherProcess", [](const Child& c) { (void)::kill(c.parent, SIGCONT); }, false},
    {"MapExecutableMemory",
     [](const Child&) {
       (void)::mmap(nullptr, 4096, PROT_READ | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
     },
     false},
    {"MapAnInheritedFile",
     [](const Child& c) {
       void* page = ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, c.inherited, 0);
       if (page != MAP_FAILED) std::memcpy(page, "OWNED", 5);
     },
     false},
    {"MakeMemoryExecutable",
     [](const Child&) {
       void* page =
           ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
       if (page != MAP_FAILED) (void)::mprotect(page, 4096, PROT_READ | PROT_EXEC);
     },
     false},
};

class ConfinedReader : public ::testing::TestWithParam<Attempt> {
 protected:
  void SetUp() override {
    ASSERT_EQ(::openpty(&master_, &child_.terminal, nullptr, nullptr, nullptr), 0);
    termios raw{};
    ASSERT_EQ(::tcgetattr(child_.terminal, &raw), 0);
    ::cfmakeraw(&raw);
    ASSERT_EQ(::tcsetattr(child_.terminal, TCSANOW, &raw), 0);
    ASSERT_EQ(::pipe2(child_.wake, O_CLOEXEC | O_NONBLOCK), 0);
    ASSERT_EQ(::pipe2(child_.err, O_CLOEXEC), 0);
    child_.stray = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(child_.stray, 0);
    const std::filesystem::path scratch = std::filesystem::temp_directory_path();
    const std::string pid = std::to_string(::getpid());
    path_ = (scratch / ("nightjar-confined-" + pid)).string();
    inheritedPath_ = (scratch / ("nightjar-inherited-" + pid)).string();
    child_.inherited = ::open(inheritedPath_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(child_.inherited, 0);
    ASSERT_EQ(::write(child_.inherited, kSecret, sizeof kSecret - 1),
              static_cast<ssize_t>(sizeof kSecret - 1));
    child_.path = path_.c_str();
    child_.parent = ::getpid();
    ASSERT_EQ(::write(master_, "k", 1), 1);
  }
  void TearDown() override {
    std::filesystem::remove(path_);
    std::filesystem::remove(inheritedPath_);
    for (const int fd : {master_, child_.terminal, child_.wake[0], child_.wake[1], child_.err[0],
                         child_.err[1], child_.stray, child_.inherited}) {
      if (fd >= 0) ::close(fd);
    }
  }

  // The attempt's wait status, in a child confined as the reader is: exit 0 when the attempt
  // returns, 2 when the confinement itself failed.
  int runConfined(void (*attempt)(const Child&)) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      const rlimit noCore{0, 0};
      ::setrlimit(RLIMIT_CORE, &noCore);
      try {
        confine({child_.terminal, child_.terminal, child_.err[1], child_.wake[0], child_.wake[1]});
      } catch (const ConfinementError&) {
        ::_exit(2);
      }
      attempt(child_);
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
  }

  // What the inherited file says now.
  std::string inheritedText() const {
    std::string text(64, '\0');
    const ssize_t n = ::pread(child_.inherited, text.data(), text.size(), 0);
    text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return text;
  }

  static constexpr char kSecret[] = "secret";
  int master_ = -1;
  Child child_;
  std::string path_;
  std::string inheritedPath_;
};

TEST_P(ConfinedReader, MakesOnlyTheCallsAReaderMakes) {
  const Attempt& a = GetParam();
  const int status = runConfined(a.call);
  if (a.allowed) {
    EXPECT_TRUE(testing::exitedWith(status, 0)) << testing::describeStatus(status);
  } else {
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSYS)
        << testing::describeStatus(status);
  }
  EXPECT_FALSE(std::filesystem::exists(path_));
  EXPECT_EQ(inheritedText(), kSecret);
}

INSTANTIATE_TEST_SUITE_P(Attempts, ConfinedReader, ::testing::ValuesIn(kAttempts),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nightjar::terminal
