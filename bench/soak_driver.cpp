// Plays the real binary for a long time under an X display, as a player
// would, through XTest: START on the title, then run after run (the launch,
// the flight to its rest, the result, AGAIN), every few runs QUIT to the
// title and START again. Meanwhile it samples the game's resident memory
// and its peak (/proc), and watches the save file: a write that leaves its
// text as it was is counted as needless. Prints one line per run and a
// summary; fails when the game dies or stops reaching results.
//
//   soak_driver [--minutes N] [--small-package]
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "data/save_store.hpp"
#include "game/game.hpp"
#include "kit/full_size_package.hpp"
#include "kit/game_package.hpp"
#include "kit/portable_folder.hpp"
#include "kit/proc_stats.hpp"
#include "kit/process.hpp"
#include "kit/screen_map.hpp"
#include "kit/xtest_input.hpp"
#include "kit/xwd_reader.hpp"
#include "platform/files.hpp"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct Options {
  double minutes = 60.0;
  bool small_package = false;
};

Options parse_options(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--minutes" && i + 1 < argc) {
      o.minutes = std::atof(argv[++i]);
    } else if (a == "--small-package") {
      o.small_package = true;
    } else {
      std::fprintf(stderr, "usage: soak_driver [--minutes N] [--small-package]\n");
      std::exit(2);
    }
  }
  return o;
}

// Watches the save file: its modification time and text.
class SaveWatch {
 public:
  explicit SaveWatch(std::filesystem::path path) : path_(std::move(path)) { poll(); }
  void poll() {
    struct stat st {};
    if (::stat(path_.c_str(), &st) != 0) return;
    const std::int64_t mtime = std::int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
    if (mtime == mtime_) return;
    const std::string text = q::kit::read_text_file(path_);
    if (mtime_ != 0) {
      ++writes_;
      if (text == text_) ++needless_writes_;
    }
    mtime_ = mtime;
    text_ = text;
  }
  int writes() const { return writes_; }
  int needless_writes() const { return needless_writes_; }
  std::optional<double> number(std::string_view key) const {
    const q::SaveStore store = q::load_save_store(q::system_files(), path_);
    return q::save_number(store, key);
  }

 private:
  std::filesystem::path path_;
  std::int64_t mtime_ = 0;
  std::string text_;
  int writes_ = 0;
  int needless_writes_ = 0;
};

class Soak {
 public:
  Soak(const q::kit::PortableFolder& folder, q::kit::RunningProcess& game, q::kit::XTestInput& input,
       const q::kit::XTestInput::WindowRect& window)
      : game_(game), input_(input), map_{window}, save_(folder.save_file()) {}

  // Waits, polling the save file and the process; false when the game died.
  bool wait(std::chrono::milliseconds span) {
    for (const auto end = Clock::now() + span; Clock::now() < end;) {
      save_.poll();
      if (!game_.running()) return false;
      std::this_thread::sleep_for(100ms);
    }
    return true;
  }

  bool title_shows() {
    const std::optional<q::kit::Screenshot> shot = q::kit::take_root_screenshot();
    if (!shot) return false;
    // Two points that neither the menu (longer after a run) nor the heroine
    // cover.
    const auto background = q::kit::title_background_colours()[2].second;
    for (const auto [x, y] :
         {std::pair{q::kLogicalWidth / 2.0f, 20.0f}, std::pair{q::kLogicalWidth * 0.75f, q::kLogicalHeight / 2.0f}}) {
      const auto [sx, sy] = map_(x, y);
      if (!q::kit::near_colour(shot->pixel(sx, sy), background, 12)) return false;
    }
    return true;
  }

  // Says what failed, whether the game still draws and runs (its screen and
  // its processor time over two seconds), and keeps a screenshot of it.
  bool failed(const char* what) {
    ++failures_;
    const std::string name = "soak_failure_" + std::to_string(failures_) + ".png";
    const std::optional<q::kit::Screenshot> first = q::kit::take_root_screenshot();
    const std::optional<q::kit::ProcStats> before = q::kit::proc_stats(game_.pid());
    std::this_thread::sleep_for(2s);
    const std::optional<q::kit::Screenshot> second = q::kit::take_root_screenshot();
    const std::optional<q::kit::ProcStats> after = q::kit::proc_stats(game_.pid());
    const bool moving = first && second && first->rgba != second->rgba;
    const double cpu = before && after ? after->cpu_seconds - before->cpu_seconds : 0.0;
    std::printf("failed: %s (screenshot %s; the screen %s over 2 s, the game used %.2f s of processor time)\n", what,
                name.c_str(), moving ? "changed" : "stood still", cpu);
    if (first) q::kit::save_png(*first, name);
    return false;
  }

  // From the title (its menu up) into a run whose meter swings.
  bool start_from_title() {
    for (const auto end = Clock::now() + 90s; !title_shows();) {
      if (Clock::now() > end) return failed("no title");
      if (!wait(250ms)) return false;
    }
    if (!wait(1500ms)) return false;
    input_.focus_window_of(game_.pid());
    const auto [sx, sy] = map_(50.0f, 186.0f);
    input_.click(sx, sy);
    for (const auto end = Clock::now() + 60s; title_shows();) {
      if (Clock::now() > end) return failed("START did not leave the title");
      if (!wait(250ms)) return false;
    }
    // The run's loading and its opening.
    return wait(12s);
  }

  // A launch and the flight to its result; false when no result came.
  bool one_run() {
    const std::optional<double> before = save_.number("stat_total_distance");
    input_.focus_window_of(game_.pid());
    const auto [x, y] = map_(100.0f, 250.0f);
    input_.move_pointer(x, y);
    input_.button(1, true);
    std::this_thread::sleep_for(150ms);
    input_.button(1, false);
    for (const auto end = Clock::now() + 120s;;) {
      if (!wait(200ms)) return false;
      const std::optional<double> now = save_.number("stat_total_distance");
      if (now && now != before) break;
      if (Clock::now() > end) return failed("no result");
    }
    return wait(1500ms);
  }

  bool again() {
    const auto [ax, ay] = map_(75.0f, 293.0f);
    input_.click(ax, ay);
    return wait(6s);
  }

  bool quit_to_title() {
    const auto [qx, qy] = map_(75.0f, 253.0f);
    input_.click(qx, qy);
    return wait(3s);
  }

  void sample(int run, double seconds) {
    const std::optional<q::kit::ProcStats> s = q::kit::proc_stats(game_.pid());
    const double rss = s ? s->rss_megabytes : 0.0;
    rss_.push_back(rss);
    peak_ = std::max(peak_, q::kit::status_megabytes(game_.pid(), "VmHWM"));
    anonymous_ = q::kit::status_megabytes(game_.pid(), "RssAnon");
    file_backed_ = q::kit::status_megabytes(game_.pid(), "RssFile");
    shared_ = q::kit::status_megabytes(game_.pid(), "RssShmem");
    std::printf("run %3d  %7.0f s  rss %7.1f MiB  peak %7.1f MiB  cpu %7.1f s  save writes %d (needless %d)\n", run,
                seconds, rss, peak_, s ? s->cpu_seconds : 0.0, save_.writes(), save_.needless_writes());
    std::fflush(stdout);
  }

  int summary(double package_mib, bool ok) {
    std::printf("\n== soak summary\n");
    std::printf("package            %.1f MiB\n", package_mib);
    std::printf("runs               %zu\n", rss_.size());
    if (!rss_.empty()) {
      std::printf("rss after run 1    %.1f MiB\n", rss_.front());
      std::printf("rss after last run %.1f MiB: anonymous %.1f, mapped files %.1f, shared %.1f\n", rss_.back(),
                  anonymous_, file_backed_, shared_);
      std::printf("rss min/max (2..)  %.1f / %.1f MiB\n",
                  rss_.size() > 1 ? *std::min_element(rss_.begin() + 1, rss_.end()) : rss_.front(),
                  rss_.size() > 1 ? *std::max_element(rss_.begin() + 1, rss_.end()) : rss_.front());
    }
    // Least-squares slope of the resident size over runs 2 to N.
    if (rss_.size() > 3) {
      double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
      for (std::size_t i = 1; i < rss_.size(); ++i) {
        const double x = static_cast<double>(i);
        n += 1;
        sx += x;
        sy += rss_[i];
        sxx += x * x;
        sxy += x * rss_[i];
      }
      std::printf("rss growth per run %.3f MiB (runs 2 to %zu)\n", (n * sxy - sx * sy) / (n * sxx - sx * sx),
                  rss_.size());
    }
    std::printf("peak rss           %.1f MiB (package + %.1f MiB)\n", peak_, peak_ - package_mib);
    std::printf("save writes        %d, needless %d\n", save_.writes(), save_.needless_writes());
    std::printf("result             %s\n", ok ? "ok" : "FAILED");
    return ok && save_.needless_writes() == 0 ? 0 : 1;
  }

 private:
  q::kit::RunningProcess& game_;
  q::kit::XTestInput& input_;
  q::kit::ScreenMap map_;
  SaveWatch save_;
  std::vector<double> rss_;
  int failures_ = 0;
  double peak_ = 0.0;
  double anonymous_ = 0.0;
  double file_backed_ = 0.0;
  double shared_ = 0.0;
};

}  // namespace

int main(int argc, char** argv) {
  const Options options = parse_options(argc, argv);
  if (std::getenv("DISPLAY") == nullptr) {
    std::fprintf(stderr, "soak_driver: needs an X display (run it under xvfb-run)\n");
    return 2;
  }
  q::kit::XTestInput input;
  if (!input.ok()) {
    std::fprintf(stderr, "soak_driver: no XTest on the display\n");
    return 2;
  }
  const q::kit::Bytes package = options.small_package ? q::kit::game_package() : q::kit::full_size_package();
  const double package_mib = static_cast<double>(package.size()) / (1 << 20);
  q::kit::PortableFolder folder(package);
  {
    // Not a first game: START enters a run, not the tutorial.
    q::SaveStore store = q::load_save_store(q::system_files(), folder.save_file());
    store.values["is_first_game"] = q::SaveValue::of_bool(false);
    q::write_save_file(store);
  }
  q::kit::ProcessOptions process;
  process.env = {"TAVISA_SEED=7", "SDL_AUDIODRIVER=dummy"};
  q::kit::RunningProcess game(folder.exe(), process);
  const std::optional<q::kit::XTestInput::WindowRect> window = input.wait_for_window_rect(game.pid(), 60s);
  if (!window) {
    std::fprintf(stderr, "soak_driver: the game window did not appear\n");
    return 1;
  }
  Soak soak(folder, game, input, *window);
  const auto start = Clock::now();
  const auto end = start + std::chrono::duration<double, std::ratio<60>>(options.minutes);
  bool ok = soak.start_from_title();
  int run = 0;
  int failures = 0;
  while (ok && Clock::now() < end) {
    if (!soak.one_run()) {
      // No result: back to the title and on, unless it keeps failing.
      ok = game.running() && ++failures < 3;
      std::printf("run %3d  no result (%d)\n", run + 1, failures);
      if (ok) ok = soak.quit_to_title() && soak.start_from_title();
      continue;
    }
    failures = 0;
    ++run;
    soak.sample(run, std::chrono::duration<double>(Clock::now() - start).count());
    if (Clock::now() >= end) break;
    ok = run % 5 == 0 ? soak.quit_to_title() && soak.start_from_title() : soak.again();
  }
  if (!game.running()) std::printf("the game ended by itself\n");
  ok = ok && game.running();
  const int status = soak.summary(package_mib, ok);
  game.terminate();
  return status;
}
