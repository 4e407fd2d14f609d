#pragma once
// Runs a program for end-to-end tests and collects what it printed.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace q::kit {

struct ProcessResult {
  int exit_status = -1;  // -1 when killed or timed out
  bool timed_out = false;
  std::string out;
  std::string err;
};

struct ProcessOptions {
  std::vector<std::string> args;
  // Environment changes: "NAME=value" sets, "NAME" alone removes.
  std::vector<std::string> env;
  std::filesystem::path cwd;
  std::chrono::milliseconds timeout{30000};
};

ProcessResult run_process(const std::filesystem::path& program, const ProcessOptions& options);

// A running child that the test ends itself.
class RunningProcess {
 public:
  RunningProcess(const std::filesystem::path& program, const ProcessOptions& options);
  ~RunningProcess();
  RunningProcess(const RunningProcess&) = delete;
  RunningProcess& operator=(const RunningProcess&) = delete;
  bool running();
  // Sends SIGTERM and waits as wait_for_exit_while_working(grace); returns
  // the exit status (-1 when it had to be killed).
  int terminate(std::chrono::milliseconds grace = std::chrono::milliseconds(10000));
  // The exit status once the child has ended (-1 when a signal ended it);
  // none when it still runs after `timeout`, and then it is left running.
  std::optional<int> wait_for_exit(std::chrono::milliseconds timeout);
  // As wait_for_exit, for an end that takes work (a sanitized build checks
  // for leaks at exit, which a loaded machine makes slow): none only once
  // the child has used no processor time for `idle`, or has still not ended
  // after twenty times `idle`.
  std::optional<int> wait_for_exit_while_working(std::chrono::milliseconds idle);
  int pid() const { return pid_; }
  // Sends the signal to the child's main thread (none once it has ended);
  // SIGSTOP and SIGCONT stop and continue all its threads.
  void signal(int number);
  // Waits until the child has stopped (SIGSTOP, all its threads): true then;
  // false when it ended or still runs after `timeout`. Each stop is seen
  // once.
  bool wait_for_stop(std::chrono::milliseconds timeout);

 private:
  int pid_ = -1;
  std::optional<int> status_;
};

}  // namespace q::kit
