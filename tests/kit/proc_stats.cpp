/*
 * Reads a process's figures from the text files under /proc, and gets its stacks by running gdb
 * through run_process.
 */
#include "kit/proc_stats.hpp"

#include <unistd.h>

#include <fstream>
#include <sstream>

#include "kit/process.hpp"

namespace q::kit {

std::optional<ProcStats> proc_stats(int pid) {
  const std::string dir = "/proc/" + std::to_string(pid);
  std::ifstream stat(dir + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return std::nullopt;
  // The command name in parentheses may hold spaces: fields count from the
  // last ')'. utime and stime are fields 14 and 15, the state field 3.
  const auto close = line.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  // Skips the ')' and the space after it, so that the next word is the state.
  std::istringstream rest(line.substr(close + 2));
  std::string field;
  std::string state;
  rest >> state;
  // A zombie keeps its /proc entry until its parent waits for it; it counts as gone.
  if (state == "Z" || state == "X") return std::nullopt;
  for (int i = 4; i <= 13; ++i) rest >> field;
  unsigned long long utime = 0, stime = 0;
  rest >> utime >> stime;
  ProcStats s;
  // The times are in clock ticks: at 100 ticks a second, 150 + 50 ticks are 2.0 seconds.
  s.cpu_seconds = static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
  s.rss_megabytes = status_megabytes(pid, "VmRSS");
  return s;
}

double status_megabytes(int pid, std::string_view field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  const std::string prefix = std::string(field) + ":";
  std::string line;
  while (std::getline(status, line)) {
    // stod skips the blanks before the number and stops at the unit: "2048 kB" gives 2.0.
    if (line.rfind(prefix, 0) == 0) return std::stod(line.substr(prefix.size())) / 1024.0;
  }
  return 0.0;
}

std::string thread_backtraces(int pid) {
  ProcessOptions o;
  o.args = {"-p", std::to_string(pid), "-batch", "-nx", "-ex", "thread apply all bt 30"};
  o.timeout = std::chrono::milliseconds(60000);
  const ProcessResult r = run_process("/usr/bin/gdb", o);
  // Output is returned even after a failure or timeout, since part of the stacks may be in it.
  if (r.exit_status != 0 && r.out.empty()) return "gdb could not be run: " + r.err;
  return r.out;
}

}  // namespace q::kit
