/*
 * Starts child programs with fork and exec. run_process follows one to its end and collects its
 * output; RunningProcess leaves it running for the test to signal, wait for or end. An ended child
 * can be waited for only once, so RunningProcess keeps the first result in status_, and its
 * methods look there before they wait on or signal the pid. The timed waits of RunningProcess poll
 * with short sleeps.
 */
#include "kit/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "kit/proc_stats.hpp"

namespace q::kit {

namespace {

// Runs in the child after fork. It leaves with _exit, which skips the exit handlers and buffers
// copied from the test; status 127 tells that the folder or the program could not be used.
[[noreturn]] void exec_child(const std::filesystem::path& program, const ProcessOptions& o) {
  for (const std::string& e : o.env) {
    // Only the first '=' splits: "A=b=c" sets A to "b=c".
    const auto eq = e.find('=');
    if (eq == std::string::npos)
      ::unsetenv(e.c_str());
    else
      ::setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
  }
  // The folder changes before the exec, so a relative program path is looked up from the new one.
  if (!o.cwd.empty() && ::chdir(o.cwd.c_str()) != 0) ::_exit(127);
  std::vector<std::string> args;
  args.push_back(program.string());
  args.insert(args.end(), o.args.begin(), o.args.end());
  std::vector<char*> argv;
  // argv points into the strings of args, which must not grow from here on.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  ::execv(program.c_str(), argv.data());
  ::_exit(127);
}

int decode_status(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

ProcessResult run_process(const std::filesystem::path& program, const ProcessOptions& options) {
  int out_pipe[2], err_pipe[2];
  // Close-on-exec keeps the original pipe ends out of the new program; the copies made by dup2
  // lack the flag and stay open.
  if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    ::dup2(out_pipe[1], 1);
    ::dup2(err_pipe[1], 2);
    // A child that reads its input meets the end at once instead of waiting for the terminal.
    const int devnull = ::open("/dev/null", O_RDONLY);
    if (devnull >= 0) ::dup2(devnull, 0);
    exec_child(program, options);
  }
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  ProcessResult r;
  const auto deadline = std::chrono::steady_clock::now() + options.timeout;
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  int open_fds = 2;
  // Both pipes are read together, because a child blocks once a pipe that nobody reads is full.
  // The loop ends when both are closed, so a grandchild that inherited them can keep it going
  // until the deadline.
  while (open_fds > 0) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      r.timed_out = true;
      ::kill(pid, SIGKILL);
      break;
    }
    // An interrupted poll is tried again with the time left worked out anew.
    if (::poll(fds, 2, static_cast<int>(left.count())) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP)) == 0) continue;
      char buf[4096];
      const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n <= 0) {
        ::close(fds[i].fd);
        // poll skips negative descriptors, and the closing loop below does too.
        fds[i].fd = -1;
        --open_fds;
      } else {
        (i == 0 ? r.out : r.err).append(buf, static_cast<std::size_t>(n));
      }
    }
  }
  for (pollfd& f : fds) {
    if (f.fd >= 0) ::close(f.fd);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  r.exit_status = r.timed_out ? -1 : decode_status(status);
  return r;
}

// The child shares the test's standard streams, and options.timeout plays no part.
RunningProcess::RunningProcess(const std::filesystem::path& program, const ProcessOptions& options) {
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) exec_child(program, options);
}

RunningProcess::~RunningProcess() {
  // Once status_ is set the pid may belong to another process, so it is neither signalled nor
  // waited for.
  if (pid_ > 0 && !status_) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
}

bool RunningProcess::running() {
  if (status_) return false;
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) == pid_) {
    status_ = decode_status(status);
    return false;
  }
  return true;
}

void RunningProcess::signal(int number) {
  // tgkill aims at the thread whose id equals the pid, the main one; kill would let any thread
  // take the signal.
  if (running()) ::syscall(SYS_tgkill, pid_, pid_, number);
}

bool RunningProcess::wait_for_stop(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!status_) {
    int status = 0;
    // WUNTRACED also reports stops. running() waits without it and so never uses up a stop that
    // this method should see.
    const pid_t r = ::waitpid(pid_, &status, WNOHANG | WUNTRACED);
    if (r == pid_ && WIFSTOPPED(status)) return true;
    if (r == pid_) {
      status_ = decode_status(status);
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return false;
}

std::optional<int> RunningProcess::wait_for_exit(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // The child is checked before the clock, so even a zero timeout looks once.
    if (!running()) return *status_;
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::optional<int> RunningProcess::wait_for_exit_while_working(std::chrono::milliseconds idle) {
  using Clock = std::chrono::steady_clock;
  const auto give_up = Clock::now() + 20 * idle;
  // No real reading is negative, so the first one counts as work.
  double cpu = -1.0;
  auto worked = Clock::now();
  for (;;) {
    if (!running()) return *status_;
    const auto now = Clock::now();
    if (now >= give_up) return std::nullopt;
    // Any change in processor time restarts the idle span. With an idle of 10 seconds, a child
    // that keeps working is given up after 200.
    if (const std::optional<ProcStats> stats = proc_stats(pid_); stats && stats->cpu_seconds != cpu) {
      cpu = stats->cpu_seconds;
      worked = now;
    } else if (now - worked >= idle) {
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

int RunningProcess::terminate(std::chrono::milliseconds grace) {
  if (!running()) return *status_;
  ::kill(pid_, SIGTERM);
  if (const std::optional<int> status = wait_for_exit_while_working(grace)) return *status;
  ::kill(pid_, SIGKILL);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  // Records the end, so that the destructor and later calls don't wait for the child again.
  status_ = -1;
  return -1;
}

}  // namespace q::kit
