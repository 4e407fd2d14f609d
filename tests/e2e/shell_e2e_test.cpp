// The real binary's window shell: every quit ends the process, no window
// means no run, and a windowless driver named on purpose runs paced.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>

#include "kit/audio_capture.hpp"
#include "kit/game_package.hpp"
#include "kit/portable_folder.hpp"
#include "kit/proc_stats.hpp"
#include "kit/process.hpp"
#include "kit/temp_folder.hpp"
#include "kit/x11_window.hpp"

namespace q {
namespace {

using namespace std::chrono_literals;

// A correctness bound on a quit, not a speed check: a stuck teardown never
// ends. The process counts as stuck once it has used no processor time for
// this long (or has worked twenty times as long without ending), so a
// loaded machine's slow teardown still ends in time.
constexpr auto kExitDeadline = 20s;

TEST(ShellE2E, EveryQuitDuringTheLoadingEndsTheProcess) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display (run under xvfb-run)";
  kit::PortableFolder folder(kit::game_package());
  const unsigned seed = std::random_device{}();
  std::mt19937 rng(seed);
  // The loading takes about 64 steps of 1/60 s after the window appears.
  std::uniform_int_distribution<int> delay_ms(0, 1300);
  constexpr int kRuns = 12;
  for (int run = 0; run < kRuns; ++run) {
    const int delay = delay_ms(rng);
    // Half the quits close the window as a window manager does, half are
    // SIGTERM, which SDL turns into the same quit event.
    const bool by_window = run % 2 == 0;
    SCOPED_TRACE(testing::Message() << "seed " << seed << ", run " << run << ", quit "
                                    << (by_window ? "by the window" : "by SIGTERM") << " after " << delay << " ms");
    kit::ProcessOptions options;
    options.env = {"TAVISA_SEED=7", "SDL_AUDIODRIVER=dummy"};
    kit::RunningProcess game(folder.exe(), options);
    const auto window = kit::wait_for_window_of(game.pid(), 30s);
    ASSERT_TRUE(window) << "the game window did not appear";
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    if (by_window)
      ASSERT_TRUE(kit::request_window_close(*window));
    else
      ASSERT_EQ(::kill(game.pid(), SIGTERM), 0);
    const auto status = game.wait_for_exit_while_working(kExitDeadline);
    if (!status) {
      ADD_FAILURE() << "the process did not end; its threads:\n" << kit::thread_backtraces(game.pid());
      game.terminate(1s);
      continue;
    }
    EXPECT_EQ(*status, 0);
  }
}

// The number of an X display that has no server.
std::string unused_display() {
  for (int n = 90;; ++n) {
    const std::string number = std::to_string(n);
    if (!std::filesystem::exists("/tmp/.X11-unix/X" + number)) return std::string(":").append(number);
  }
}

TEST(ShellE2E, WithoutADisplayTheStartEndsWithAMessage) {
  const std::string display = unused_display();
  struct Case {
    const char* name;
    std::vector<std::string> env;
    std::string display_text;
  };
  const Case cases[] = {
      {"unreachable DISPLAY", {"DISPLAY=" + display}, "DISPLAY is \"" + display + "\""},
      {"no DISPLAY", {"DISPLAY"}, "DISPLAY is not set"},
  };
  kit::PortableFolder folder(kit::game_package());
  for (const Case& c : cases) {
    kit::ProcessOptions options;
    options.env = c.env;
    options.env.insert(options.env.end(), {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "SDL_AUDIODRIVER=dummy"});
    options.timeout = 20s;
    const auto r = kit::run_process(folder.exe(), options);
    EXPECT_EQ(r.exit_status, 1) << c.name;
    const std::string message =
        "QUISTRAL!!\n\nThe game window cannot be shown: no display can be opened, and SDL's \"offscreen\" video "
        "driver shows none (" +
        c.display_text + ").\n\nTo run without a visible window, name a video driver in SDL_VIDEODRIVER.\n";
    EXPECT_NE(r.err.find(message), std::string::npos) << c.name << ": " << r.err;
  }
}

TEST(ShellE2E, ANamedWindowlessDriverRunsPacedWithBoundedMemory) {
  kit::PortableFolder folder(kit::game_package());
  kit::ProcessOptions options;
  // The mix goes to a capture file, which tells when the title's music plays.
  kit::TempFolder capture_dir;
  const std::filesystem::path capture = capture_dir.path() / "capture.raw";
  options.env = {
      "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + capture.string(), "DISPLAY",
      "WAYLAND_DISPLAY",           "TAVISA_SEED=7"};
  // Under AddressSanitizer freed memory waits in a quarantine, which would
  // look like growth.
  const char* asan = std::getenv("ASAN_OPTIONS");
  options.env.push_back(std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "quarantine_size_mb=0");
  kit::RunningProcess game(folder.exe(), options);
  // Past the loading and the title's intro, whose decoded sounds, pictures
  // and music legitimately add memory: the music is decoded whole before it
  // plays. The loader may still be at work behind the title (its sheets are
  // decoded on workers): then until the resident size has held within half
  // a megabyte while the game used three seconds of CPU (a loaded machine
  // gives it fewer in a second of wall time), at most 300 s.
  ASSERT_GE(kit::wait_for_loud_capture(capture, 0.05f, 0, 180s, [&] { return game.running(); }), 0.05f)
      << "the title's music was not heard";
  double settled = -1.0;
  double still_from_cpu = 0.0;
  for (const auto deadline = std::chrono::steady_clock::now() + 300s; std::chrono::steady_clock::now() < deadline;) {
    const auto s = kit::proc_stats(game.pid());
    ASSERT_TRUE(s) << "the game ended early";
    if (settled < 0.0 || std::abs(s->rss_megabytes - settled) >= 0.5) {
      settled = s->rss_megabytes;
      still_from_cpu = s->cpu_seconds;
    } else if (s->cpu_seconds - still_from_cpu >= 3.0) {
      break;
    }
    std::this_thread::sleep_for(250ms);
  }
  // Windows of two seconds, each its first second's resident peak against
  // its second's. Frames kept by the driver grow the memory by megabytes a
  // second even at 60 frames a second, in every window; a late one-off
  // allocation (a worker's arena, the rest of a sheet the loader decodes on
  // a loaded machine) grows one window only, so the growth that counts is
  // the least of up to four windows.
  constexpr int kWindows = 4;
  double least_growth = 0.0;
  double peak = 0.0;
  double cores = 0.0;
  for (int window = 0; window < kWindows; ++window) {
    const auto start = kit::proc_stats(game.pid());
    ASSERT_TRUE(start) << "the game ended early";
    const auto wall_start = std::chrono::steady_clock::now();
    std::vector<double> rss;
    for (int i = 0; i < 20; ++i) {
      std::this_thread::sleep_for(100ms);
      const auto s = kit::proc_stats(game.pid());
      ASSERT_TRUE(s) << "the game ended early";
      rss.push_back(s->rss_megabytes);
    }
    const auto end = kit::proc_stats(game.pid());
    ASSERT_TRUE(end);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
    const double first_half = *std::max_element(rss.begin(), rss.begin() + 10);
    const double second_half = *std::max_element(rss.begin() + 10, rss.end());
    const double growth = second_half - first_half;
    peak = std::max(peak, *std::max_element(rss.begin(), rss.end()));
    // The title's menu fills the screen with pictures, which a software
    // renderer draws at some cost at 60 frames a second; unpaced frames
    // take many more cores.
    if (window == 0) cores = (end->cpu_seconds - start->cpu_seconds) / wall;
    std::cout << "window " << window << ": resident " << first_half << " MB, then " << second_half << " MB\n";
    least_growth = window == 0 ? growth : std::min(least_growth, growth);
    if (least_growth < 2.0) break;
  }
  EXPECT_LT(peak, 400.0);
  EXPECT_LT(least_growth, 2.0) << "the resident size grew in each of " << kWindows << " windows of two seconds";
  EXPECT_LT(cores, 2.5);
  std::cout << cores << " cores\n";
  EXPECT_EQ(game.terminate(5s), 0);
}

}  // namespace
}  // namespace q
