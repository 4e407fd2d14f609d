// The end-to-end tests' main: each test process runs on an X server of its
// own, so that tests which send synthetic input and read the screen can run
// side by side. Xvfb picks a free display number itself (-displayfd) and is
// ended with the process, also when the process is killed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The screen the tests' map of window coordinates and their screenshots
// were written for.
constexpr const char* kScreen = "1280x720x24";

struct XServer {
  pid_t pid = -1;
  std::string display;
};

// Starts Xvfb and waits until it says which display it serves; none when it
// could not start.
XServer start_x_server() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return {};
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) return {};
  if (pid == 0) {
    // The server goes when the test process goes, however it ends.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) ::_exit(127);
    // What is preloaded into the tests (a sanitizer run's driver) is not the
    // server's.
    ::unsetenv("LD_PRELOAD");
    ::dup2(fds[1], 3);  // dup2 clears close-on-exec on the copy
    const int devnull = ::open("/dev/null", O_RDWR);
    if (devnull >= 0) {
      ::dup2(devnull, 0);
      ::dup2(devnull, 1);
      ::dup2(devnull, 2);
    }
    ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", kScreen, "-nolisten", "tcp",
             static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  std::string number;
  char c = 0;
  for (;;) {
    const ssize_t n = ::read(fds[0], &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || c == '\n') break;
    number.push_back(c);
  }
  ::close(fds[0]);
  if (number.empty()) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return {};
  }
  return {pid, ":" + number};
}

void stop_x_server(const XServer& server) {
  if (server.pid <= 0) return;
  ::kill(server.pid, SIGTERM);
  ::waitpid(server.pid, nullptr, 0);
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Listing the tests (as CTest's discovery does) needs no display.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  const XServer server = start_x_server();
  if (server.pid <= 0) {
    std::fprintf(stderr, "e2e: Xvfb did not start (package xvfb)\n");
    return 1;
  }
  ::setenv("DISPLAY", server.display.c_str(), 1);
  // The server has no access control of its own; a cookie for another server
  // would only confuse the clients.
  ::unsetenv("XAUTHORITY");
  const int result = RUN_ALL_TESTS();
  stop_x_server(server);
  return result;
}
