// A whole run of the real binary under Xvfb, played with synthetic mouse
// and key events (XTest): START on the title (not a first game, so no
// tutorial), P pausing and resuming the launch meter, a press and release
// for the angle and the power, the flight to its rest and the result with
// the records in the save file, AGAIN for a second run and QUIT back to the
// title.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "data/save_store.hpp"
#include "game/game.hpp"
#include "kit/game_package.hpp"
#include "kit/image_writer.hpp"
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

using namespace std::chrono_literals;
using kit::near_colour;
using kit::save_png;
using kit::ScreenMap;

// From the launch to the result: the cast can carry even a short launch a
// long way, a flight of two minutes or more, and a loaded machine plays it
// slower. A flight goes on while the window moves; one that stood still
// for a minute has ended without its result.
constexpr auto kFlightLimit = 900s;
constexpr auto kFlightStandStill = 60s;

std::optional<double> saved_number(const kit::PortableFolder& folder, std::string_view key) {
  const SaveStore store = load_save_store(system_files(), folder.save_file());
  return save_number(store, key);
}

// Polls the save file until the number under the key differs from `old`.
std::optional<double> wait_for_number(const kit::PortableFolder& folder, std::string_view key,
                                      std::optional<double> old, std::chrono::seconds limit,
                                      kit::RunningProcess& game) {
  for (auto give_up = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < give_up;) {
    const std::optional<double> v = saved_number(folder, key);
    if (v && v != old) return v;
    if (!game.running()) return std::nullopt;
    std::this_thread::sleep_for(200ms);
  }
  return std::nullopt;
}

// The flight's result under the key: a number other than `old`, waited for
// while the run moves on screen.
std::optional<double> wait_for_flight_number(const kit::PortableFolder& folder, std::string_view key,
                                             std::optional<double> old, const kit::XTestInput::WindowRect& window,
                                             kit::RunningProcess& game) {
  std::optional<double> v;
  kit::wait_while_moving(
      [&] {
        v = saved_number(folder, key);
        return v && v != old;
      },
      window, kFlightStandStill, kFlightLimit, &game, "run_flight_stopped.png");
  return v && v != old ? v : std::nullopt;
}

TEST(RunE2E, AWholeRunFromTheTitleToTheResultAgainAndQuit) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display (run under xvfb-run)";
  kit::XTestInput input;
  ASSERT_TRUE(input.ok()) << "no XTest on the display";
  kit::PortableFolder folder(kit::game_package());
  {
    // Not a first game: START enters a normal run.
    SaveStore store = load_save_store(system_files(), folder.save_file());
    ASSERT_TRUE(store.asset_values.contains("checked"));
    store.values["is_first_game"] = SaveValue::of_bool(false);
    ASSERT_TRUE(write_save_file(store));
  }
  kit::ProcessOptions options;
  options.env = {"TAVISA_SEED=7", "SDL_AUDIODRIVER=dummy", "QUISTRAL_TEST_CLOCK_HOLD=1"};
  kit::RunningProcess game(folder.exe(), options);

  const std::optional<kit::XTestInput::WindowRect> window = input.wait_for_window_rect(game.pid(), 30s);
  ASSERT_TRUE(window) << "the game window did not appear";
  const ScreenMap map{*window};
  const auto title_shows = [&] { return kit::title_shows(map); };
  ASSERT_TRUE(kit::wait_for_screen([&](const kit::Screenshot& s) { return kit::title_background_shows(s, map); }, 120s,
                                   &game, "run_no_title.png"))
      << "the title's menu did not show";
  const auto wait_for_launch_meter = [&](std::chrono::seconds limit) {
    return kit::wait_for_screen([&](const kit::Screenshot& s) { return kit::launch_meter_shows(s, map); }, limit, &game,
                                "run_no_meter.png");
  };

  // START; the run loads, opens and starts its launch meter within a few
  // seconds.
  ASSERT_TRUE(kit::leave_title(input, game, map)) << "START did not leave the title";
  // The title goes; the run's loading takes longer in a slow (sanitizer)
  // build, so the meter is given ample time to start.
  const auto title_deadline = std::chrono::steady_clock::now() + 60s;
  while (title_shows() && std::chrono::steady_clock::now() < title_deadline) std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(title_shows());
  ASSERT_TRUE(wait_for_launch_meter(180s)) << "the run's launch meter did not show";
  EXPECT_TRUE(kit::wait_moving(*window, 60s, &game, 300ms, "run_start.png")) << "the launch meter does not swing";

  // P pauses: nothing moves; P again: the arrow swings on.
  ASSERT_TRUE(input.focus_window_of(game.pid()));
  input.tap_key("p");
  EXPECT_TRUE(kit::wait_still(*window, 30s)) << "the paused run still moves";
  EXPECT_EQ(kit::window_changes(*window, 1000ms, "run_paused.png"), 0) << "the paused run still moves (run_paused.png)";
  input.tap_key("p");
  EXPECT_TRUE(kit::wait_moving(*window, 60s, &game, 300ms, "run_resumed.png"))
      << "the run stands still after the resume";

  // The result hides the pause button, and its menu drops in at the left.
  const auto wait_for_result_menu = [&] {
    const std::array<std::uint8_t, 3> pause_button = [] {
      const auto c = kit::run_asset_colour("pause.png");
      return std::array<std::uint8_t, 3>{c[0], c[1], c[2]};
    }();
    EXPECT_TRUE(kit::wait_for_screen(
        [&](const kit::Screenshot& s) { return kit::colour_pixels(s, map.window, pause_button, 8) == 0; }, 60s, &game,
        "run_no_result.png"))
        << "the result kept the pause button";
    kit::wait_still(kit::screen_rect(map, 0.0f, 220.0f, 160.0f, kLogicalHeight), 20s);
    std::this_thread::sleep_for(500ms);
  };

  // Angle and power; the flight ends at rest and the result stores the
  // records.
  // The press fixes the angle; held for 9 steps of the game, the bar grows
  // to 37.5 %, and the release fixes the power: a short flight.
  ASSERT_TRUE(kit::launch_from_meter(input, game, map, 9)) << "the launch meter took no press";
  const std::optional<double> best = wait_for_flight_number(folder, "best_record", std::nullopt, *window, game);
  ASSERT_TRUE(best) << "no result: the save file holds no best distance (run_flight_stopped.png)";
  EXPECT_GT(*best, 0.0);
  // The result may store the total in a later write than the best.
  const std::optional<double> total = wait_for_number(folder, "stat_total_distance", std::nullopt, 60s, game);
  ASSERT_TRUE(total) << "the result stored no total distance";
  EXPECT_EQ(*total, *best);
  wait_for_result_menu();
  const std::optional<kit::Screenshot> result = kit::take_root_screenshot();
  ASSERT_TRUE(result);
  save_png(*result, "run_result.png");

  // AGAIN: the interlude, a new run, a second launch; its result adds to
  // the total.
  const auto [ax, ay] = map(75.0f, 293.0f);
  input.click(ax, ay);
  ASSERT_TRUE(kit::wait_for_screen(
      [&](const kit::Screenshot& s) {
        const auto [x, y] = map(kLogicalWidth - 12.0f, 8.0f);
        return near_colour(s.pixel(x, y), kit::kSeeYouColour, 12) || kit::launch_meter_shows(s, map);
      },
      60s, &game, "run_again.png"))
      << "AGAIN did not leave the run";
  ASSERT_TRUE(wait_for_launch_meter(180s)) << "the second run's launch meter did not show";
  EXPECT_TRUE(kit::wait_moving(*window, 60s, &game, 300ms, "run_second_start.png"))
      << "the second run's launch meter does not swing";
  // The press fixes the angle; held for 9 steps of the game, the bar grows
  // to 37.5 %, and the release fixes the power: a short flight.
  ASSERT_TRUE(kit::launch_from_meter(input, game, map, 9)) << "the launch meter took no press";
  const std::optional<double> second_total =
      wait_for_flight_number(folder, "stat_total_distance", total, *window, game);
  ASSERT_TRUE(second_total) << "AGAIN did not lead to a second result";
  EXPECT_GT(*second_total, *total);
  wait_for_result_menu();

  // QUIT: back to the title.
  const auto [qx, qy] = map(75.0f, 253.0f);
  input.click(qx, qy);
  bool back = false;
  for (auto give_up = std::chrono::steady_clock::now() + 60s; !back && std::chrono::steady_clock::now() < give_up;) {
    std::this_thread::sleep_for(250ms);
    ASSERT_TRUE(game.running());
    back = title_shows();
  }
  EXPECT_TRUE(back) << "QUIT did not return to the title";
  EXPECT_TRUE(game.running());
  EXPECT_EQ(game.terminate(), 0);
}

}  // namespace
}  // namespace q
