// The recorded whole run with the cast (the replay harness's START, launch,
// flight through the cast and result) played by the determinism program in
// separate processes, and its last hashes compared across builds. Then the
// real binary under Xvfb: runs that meet the cast with taps all through
// their flights, until a special prompt is answered and a crash statistic
// reaches the save file.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "data/save_store.hpp"
#include "determinism/build_files.hpp"
#include "determinism/cast_run.hpp"
#include "determinism/expected_hashes.hpp"
#include "determinism/replay.hpp"
#include "game/game.hpp"
#include "kit/game_clock.hpp"
#include "kit/game_package.hpp"
#include "kit/portable_folder.hpp"
#include "kit/process.hpp"
#include "kit/run_package.hpp"
#include "kit/screen_map.hpp"
#include "kit/screen_wait.hpp"
#include "kit/title_start.hpp"
#include "kit/xtest_input.hpp"
#include "kit/xwd_reader.hpp"
#include "platform/files.hpp"

namespace q {
namespace {

using determinism::first_different_line;

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Rgb = std::array<std::uint8_t, 3>;

// The hash lines of the recorded cast run by the determinism program.
std::string program_cast_lines() {
  kit::ProcessOptions options;
  options.args = {"cast"};
  options.timeout = std::chrono::minutes(4);
  const kit::ProcessResult r = kit::run_process(QUISTRAL_DETERMINISM_RUN, options);
  EXPECT_EQ(r.exit_status, 0) << r.err;
  return r.out;
}

// The text's last `count` lines.
std::string last_lines(const std::string& text, std::size_t count) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::string out;
  for (std::size_t i = lines.size() > count ? lines.size() - count : 0; i < lines.size(); ++i) out += lines[i] + "\n";
  return out;
}

// Two processes play the recorded whole run with the cast to this test's own
// hashes and save file, which are the kept ones; its last hash and save hash
// go to build/cast-determinism-<build>.txt and must equal those the other
// builds left there (and, with QUISTRAL_DETERMINISM_REFERENCE naming a
// build's determinism file, the cast file beside it).
TEST(CastE2E, RecordedWholeRunAgreesAcrossProcessesAndBuilds) {
  const determinism::CastWholeRun in_process = determinism::play_cast_whole_run(std::nullopt);
  ASSERT_GT(in_process.result_tick, 0);
  EXPECT_TRUE(determinism::matches_pinned(determinism::expected::kCastWholeRun, in_process.hashes));
  EXPECT_TRUE(determinism::matches_pinned(determinism::expected::kCastWholeRunSave, in_process.save_file));
  std::string expected;
  for (std::size_t i = 0; i < in_process.hashes.size(); ++i) {
    expected += determinism::format_hash_line(i + 1, in_process.hashes[i]) + "\n";
  }
  char save_line[32];
  std::snprintf(save_line, sizeof save_line, "save %016llx\n",
                static_cast<unsigned long long>(determinism::save_file_hash(in_process.save_file)));
  expected += save_line;
  const std::string first = program_cast_lines();
  const std::string second = program_cast_lines();
  ASSERT_TRUE(first == expected) << "the program differs from the test's own run at line "
                                 << first_different_line(first, expected);
  ASSERT_TRUE(second == first) << "the second process differs at line " << first_different_line(second, first);

  const std::string summary = last_lines(first, 2);
  const determinism::BuildFiles files =
      determinism::write_build_file(QUISTRAL_BUILDS_FOLDER, "cast-determinism-", QUISTRAL_BUILD_NAME, summary);
  ASSERT_TRUE(files.reference_error.empty()) << files.reference_error;
  const fs::path& own = files.own;
  for (const fs::path& other : files.others) {
    EXPECT_EQ(kit::read_text_file(other), summary)
        << other << " differs from " << own << " (a stale file goes away when that build's tests run again)";
  }
}

// ---- The real binary: runs with taps all through the flight ----

constexpr float kW = kLogicalWidth;
constexpr float kH = kLogicalHeight;
// Where the title's START and the result's AGAIN stand and where the flight
// is tapped (clear of the result's menu at the left and of the pause
// button), in logical units.
constexpr std::array<float, 2> kStart{50.0f, 186.0f};
constexpr std::array<float, 2> kAgain{75.0f, 293.0f};
constexpr std::array<float, 2> kFlightPoint{kW / 2.0f, kH / 2.0f};

constexpr const char* kCrashKeys[] = {"stat_misato_crash", "stat_kiri_crash", "stat_miki_crash", "stat_touko_crash"};

Rgb rgb(std::array<std::uint8_t, 4> c) {
  return {c[0], c[1], c[2]};
}

class CastRunE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display (run under xvfb-run)";
    ASSERT_TRUE(input_.ok()) << "no XTest on the display";
    started_ = Clock::now();
  }

  std::array<int, 2> at(std::array<float, 2> p) const { return (*map_)(p[0], p[1]); }

  // Pixels of the window near the colour.
  int count(const kit::Screenshot& s, Rgb colour) const {
    int n = 0;
    const int x1 = std::min<int>(window_.x + window_.width, static_cast<int>(s.width));
    const int y1 = std::min<int>(window_.y + window_.height, static_cast<int>(s.height));
    for (int y = std::max(window_.y, 0); y < y1; ++y) {
      for (int x = std::max(window_.x, 0); x < x1; ++x) n += kit::near_colour(s.pixel(x, y), colour, 6) ? 1 : 0;
    }
    return n;
  }

  // Polls screenshots until the test holds; the last one is saved under the
  // name.
  bool wait_for(const std::function<bool(const kit::Screenshot&)>& test, const std::string& name,
                std::chrono::seconds limit) {
    std::optional<kit::Screenshot> shot;
    for (const auto give_up = Clock::now() + limit; Clock::now() < give_up;) {
      if (!game_->running()) break;
      shot = kit::take_root_screenshot();
      if (!shot) break;
      if (test(*shot)) return true;
      std::this_thread::sleep_for(150ms);
    }
    if (shot) kit::save_png(*shot, "cast_" + name + ".png");
    return false;
  }

  void click(std::array<float, 2> p) {
    ASSERT_TRUE(input_.focus_window_of(game_->pid()));
    const auto [x, y] = at(p);
    input_.click(x, y);
  }

  SaveStore saved() const { return load_save_store(system_files(), folder_.save_file()); }
  int crash_count(const SaveStore& store) const {
    int n = 0;
    for (const char* key : kCrashKeys) n += save_number_to_i32(save_number(store, key).value_or(0.0));
    return n;
  }

  double seconds() const { return std::chrono::duration<double>(Clock::now() - started_).count(); }

  kit::XTestInput input_;
  kit::PortableFolder folder_{kit::game_package()};
  std::unique_ptr<kit::RunningProcess> game_;
  kit::XTestInput::WindowRect window_{};
  std::optional<kit::ScreenMap> map_;
  Clock::time_point started_;
};

// Which members a flight meets, and whether one of them opens the special
// prompt, changes with the launch angle, which the press takes wherever the
// swinging arrow is; so runs follow each other (AGAIN) until one counts a
// crash (about one run in four did, so up to 16 runs or 20 minutes keep a
// miss of every run near one in a hundred). A tap every 120 ms answers any
// prompt within its second's window, and the taps between perform aerial
// crashes whenever the gauge allows.
TEST_F(CastRunE2E, TapsInFlightAnswerTheCastAndACrashStatisticReachesTheSaveFile) {
  {
    // Not a first game (no tutorial), the first skin.
    SaveStore store = saved();
    for (auto& [key, value] : determinism::pinned_skin(Skin::WayToSchool)) store.values[key] = value;
    store.values["is_first_game"] = SaveValue::of_bool(false);
    ASSERT_TRUE(write_save_file(store));
  }
  kit::ProcessOptions options;
  options.env = {"TAVISA_SEED=7", "SDL_AUDIODRIVER=dummy", "QUISTRAL_TEST_CLOCK_HOLD=1"};
  game_ = std::make_unique<kit::RunningProcess>(folder_.exe(), options);
  const std::optional<kit::XTestInput::WindowRect> window = input_.wait_for_window_rect(game_->pid(), 120s);
  ASSERT_TRUE(window) << "the game window did not appear";
  window_ = *window;
  map_ = kit::ScreenMap{*window};

  const Rgb title = kit::title_background_colours()[0].second;
  const Rgb meter = rgb(kit::run_asset_colour("meter3.png"));
  const Rgb pause_button = rgb(kit::run_asset_colour("pause.png"));
  const auto title_shows = [&](const kit::Screenshot& s) {
    const auto [x, y] = at(kit::kTitleBackgroundPoint);
    return kit::near_colour(s.pixel(x, y), title, 12);
  };
  const auto meter_shows = [&](const kit::Screenshot& s) {
    return count(s, meter) > 20 && count(s, pause_button) > 20;
  };
  ASSERT_TRUE(wait_for(title_shows, "title", 120s)) << "the title did not show";
  std::this_thread::sleep_for(1500ms);
  // START, again while the title stays (a click during its animations may
  // be lost).
  bool left_title = false;
  for (int attempt = 0; attempt < 5 && !left_title; ++attempt) {
    click(kStart);
    left_title = wait_for([&](const kit::Screenshot& s) { return !title_shows(s); }, "start", 20s);
  }
  ASSERT_TRUE(left_title) << "START did not leave the title";

  int runs = 0;
  int taps = 0;
  bool crashed = false;
  std::optional<double> total = save_number(saved(), "stat_total_distance");
  for (const auto give_up = Clock::now() + 1200s; !crashed && runs < 16 && Clock::now() < give_up;) {
    ASSERT_TRUE(wait_for(meter_shows, "no_meter", 180s)) << "run " << runs + 1 << ": the launch meter did not show";
    ++runs;
    const double run_start = seconds();
    // The press fixes the angle wherever the arrow is; held for half a
    // second of the game's time, the release gives a launch that reaches the
    // cast.
    ASSERT_TRUE(kit::launch_from_meter(input_, *game_, *map_, 30))
        << "run " << runs << ": the launch meter took no press";
    // Taps until the result adds to the total; none once a crash counts,
    // and the flight is left once an earlier run has given a result. The
    // flight lasts as long as the machine takes to show it: the wait ends
    // when the window has stood still for a minute of the game's time (the
    // flight is over and no result came), at the latest after 15 minutes.
    std::optional<double> after = total;
    std::optional<kit::Screenshot> last_look;
    auto next_look = Clock::now();
    kit::StandStill still(game_.get(), 60s);
    for (const auto flight_limit = Clock::now() + 900s;
         after == total && Clock::now() < flight_limit && !still.over();) {
      ASSERT_TRUE(game_->running());
      if (!crashed) {
        click(kFlightPoint);
        ++taps;
      }
      std::this_thread::sleep_for(120ms);
      const SaveStore store = saved();
      crashed = crash_count(store) > 0;
      after = save_number(store, "stat_total_distance");
      if (crashed && total) break;
      if (Clock::now() >= next_look) {
        // Taken with the game stopped: a loaded machine's slow screenshot
        // would otherwise run a prompt's window out between two taps.
        std::optional<kit::Screenshot> look;
        {
          const kit::StoppedGame stopped(*game_);
          ASSERT_TRUE(stopped);
          look = kit::take_root_screenshot();
        }
        ASSERT_TRUE(look);
        if (last_look && kit::changed_window_pixels(*last_look, *look, window_) > 0) still.moved();
        last_look = std::move(look);
        next_look = Clock::now() + 1s;
      }
    }
    if (last_look && after == total && !(crashed && total)) kit::save_png(*last_look, "cast_flight.png");
    ASSERT_TRUE(after != total || (crashed && total))
        << "run " << runs << ": no result while the flight moved (" << seconds() - run_start << " s)";
    total = after;
    std::cout << "cast run " << runs << ": " << seconds() - run_start << " s, crash statistic "
              << (crashed ? "counted" : "none") << "\n";
    if (crashed) break;
    // AGAIN once the result's menu has dropped in (the pause button goes
    // with the result) and stands still, again while the result stays.
    const auto result_shows = [&](const kit::Screenshot& s) { return count(s, pause_button) == 0; };
    ASSERT_TRUE(wait_for(result_shows, "result", 120s));
    ASSERT_TRUE(kit::wait_still(window_, 60s));
    const auto interlude_or_run = [&](const kit::Screenshot& s) {
      const auto [x, y] = at({kW - 12.0f, 8.0f});
      return kit::near_colour(s.pixel(x, y), kit::kSeeYouColour, 12) || meter_shows(s);
    };
    ASSERT_TRUE(kit::click_until([&] { click(kAgain); }, result_shows, interlude_or_run, 180s, 10s, game_.get(),
                                 "cast_again.png"))
        << "run " << runs << ": AGAIN did not leave the result";
  }
  std::cout << "cast runs: " << runs << ", taps " << taps << ", " << seconds() << " s\n";
  RecordProperty("runs", runs);
  RecordProperty("taps", taps);
  EXPECT_TRUE(game_->running());
  EXPECT_EQ(game_->terminate(), 0);

  const SaveStore end = saved();
  EXPECT_GE(crash_count(end), 1) << "no crash statistic after " << runs << " runs: " << save_file_text(end);
  for (const char* key : kCrashKeys) {
    if (const std::optional<double> n = save_number(end, key)) {
      EXPECT_GE(*n, 1.0) << key;
    }
  }
  EXPECT_GT(save_number(end, "best_record").value_or(0.0), 0.0);
  EXPECT_GE(save_number(end, "stat_total_distance").value_or(0.0), save_number(end, "best_record").value_or(1.0));
  std::cout << save_file_text(end);
}
}  // namespace
}  // namespace q
