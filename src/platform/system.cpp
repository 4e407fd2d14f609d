/*
 * Reads the system clocks, shows error messages, tunes glibc's allocator and picks the UI language
 * from the locale variables. An error message goes to the installed sink if there is one, else to
 * an SDL box, and to standard error when no box appears. That sink is the one piece of state the
 * functions share.
 */
#include "platform/system.hpp"

#include <SDL.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/files.hpp"

namespace q {

namespace {

// Built on first use, so it exists however early it is set or read. It starts empty, which selects
// the box or standard error.
std::function<void(std::string_view, std::string_view)>& message_sink() {
  static std::function<void(std::string_view, std::string_view)> sink;
  return sink;
}

}  // namespace

double precise_wall_time() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double monotonic_time() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

std::uint64_t wall_time_nanoseconds() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  // A negative count of seconds would wrap to a huge unsigned value.
  if (ts.tv_sec < 0) return 0;
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<std::uint64_t>(ts.tv_nsec);
}

void set_error_message_sink(std::function<void(std::string_view, std::string_view)> sink) {
  message_sink() = std::move(sink);
}

void show_error_message(std::string_view caption, std::string_view text) {
  if (message_sink()) {
    message_sink()(caption, text);
    return;
  }
  // SDL and fprintf need NUL-terminated text, which a string_view does not promise.
  const std::string c(caption);
  const std::string t(text);
  // A box needs a display; without one SDL fails and the text goes to stderr.
  const bool have_display =
      environment_variable("DISPLAY").has_value() || environment_variable("WAYLAND_DISPLAY").has_value();
  if (have_display && SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, c.c_str(), t.c_str(), nullptr) == 0) return;
  std::fprintf(stderr, "%s\n\n%s\n", c.c_str(), t.c_str());
  std::fflush(stderr);
}

void give_large_blocks_back() {
#if defined(__GLIBC__)
  // Blocks from 1 MiB up: a sheet's rows or a sound's samples, never the
  // small records that make up most allocations.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
}

std::string ui_language() {
  std::string value;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    // An empty variable counts as unset: LC_ALL="" with LANG=ja_JP.UTF-8 gives "ja".
    const auto v = environment_variable(name);
    if (v && !v->empty()) {
      value = *v;
      break;
    }
  }
  // Searching back from position 0 tests the beginning alone. "zh_CN.UTF-8" matches no prefix
  // below and gives "en".
  const auto starts = [&](std::string_view p) { return value.rfind(p, 0) == 0; };
  if (starts("zh_TW") || starts("zh_HK") || starts("zh_MO")) return "zh-tw";
  if (starts("ja")) return "ja";
  return "en";
}

}  // namespace q
