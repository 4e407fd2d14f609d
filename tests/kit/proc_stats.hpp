#pragma once
// What a running process uses, read from /proc.
#include <optional>
#include <string>
#include <string_view>

namespace q::kit {

struct ProcStats {
  double cpu_seconds = 0.0;  // user and system time of all its threads
  double rss_megabytes = 0.0;
};

// None when the process is gone.
std::optional<ProcStats> proc_stats(int pid);

// A size in the process's status, in MiB: "VmRSS", "VmHWM" (the peak
// resident size so far), "RssAnon", "RssFile" (pages of mapped files: the
// libraries' code), "RssShmem"; 0 when the field or the process is missing.
double status_megabytes(int pid, std::string_view field);

// "thread apply all bt" of gdb attached to the process, for the message of a
// test that found it stuck; the reason when gdb cannot be run.
std::string thread_backtraces(int pid);

}  // namespace q::kit
