#include "kit/title_start.hpp"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <thread>

#include "game/game.hpp"
#include "kit/game_clock.hpp"
#include "kit/game_package.hpp"
#include "kit/run_package.hpp"
#include "kit/screen_wait.hpp"
#include "kit/xwd_reader.hpp"

namespace q::kit {

using namespace std::chrono_literals;

namespace {

// The colour of the run package's picture, without its alpha.
std::array<std::uint8_t, 3> run_asset_rgb(std::string_view name) {
  const std::array<std::uint8_t, 4> c = run_asset_colour(name);
  return {c[0], c[1], c[2]};
}

}  // namespace

bool title_background_shows(const Screenshot& shot, const ScreenMap& map) {
  const auto [cx, cy] = map(kTitleBackgroundPoint[0], kTitleBackgroundPoint[1]);
  return near_colour(shot.pixel(cx, cy), title_background_colours()[2].second, 12);
}

bool title_shows(const ScreenMap& map) {
  const std::optional<Screenshot> shot = take_root_screenshot();
  return shot && title_background_shows(*shot, map);
}

bool launch_meter_shows(const Screenshot& shot, const ScreenMap& map) {
  if (colour_pixels(shot, map.window, run_asset_rgb("meter3.png"), 8) <= 20) return false;
  if (colour_pixels(shot, map.window, run_asset_rgb("pause.png"), 8) <= 20) return false;
  const auto [x, y] = map(kLogicalWidth - 12.0f, 8.0f);
  const bool inside = x >= 0 && y >= 0 && x < static_cast<int>(shot.width) && y < static_cast<int>(shot.height);
  return !(inside && near_colour(shot.pixel(x, y), kSeeYouColour, 12));
}

bool leave_title(XTestInput& input, RunningProcess& game, const ScreenMap& map) {
  if (!wait_for_screen([&](const Screenshot& s) { return title_background_shows(s, map); }, 120s, &game,
                       "title_start_missing.png")) {
    return false;
  }
  // The menu's own animations settle; a click they swallow is made again
  // below.
  std::this_thread::sleep_for(1500ms);
  // START, again while the title stays. Each click is given long enough to
  // take the title away on a loaded machine, so that a click the game takes
  // late cannot come after the title has gone and land on the next screen.
  const auto [sx, sy] = map(50.0f, 186.0f);
  for (int attempt = 0; attempt < 4; ++attempt) {
    if (!input.focus_window_of(game.pid())) return false;
    input.click(sx, sy);
    if (wait_for_screen([&](const Screenshot& s) { return !title_background_shows(s, map); }, 30s, &game,
                        "title_start_stays.png")) {
      return true;
    }
    if (!game.running()) return false;
  }
  return false;
}

bool start_run_from_title(XTestInput& input, RunningProcess& game, const ScreenMap& map) {
  if (!leave_title(input, game, map)) return false;
  // The run loads (for long in a slow sanitizer build) and opens its launch
  // meter.
  return wait_for_screen([&](const Screenshot& s) { return launch_meter_shows(s, map); }, 180s, &game,
                         "title_start_no_meter.png") &&
         game.running();
}

bool launch_from_meter(XTestInput& input, RunningProcess& game, const ScreenMap& map, int hold_steps) {
  const std::array<std::uint8_t, 3> meter = run_asset_rgb("meter3.png");
  // The meter shows its release sign from the frame that took the press
  // until the frame that takes the release.
  const std::array<std::uint8_t, 3> release_sign = run_asset_rgb("t_release.png");
  const auto sign_shows = [&] {
    const std::optional<Screenshot> shot = take_root_screenshot();
    return shot && colour_pixels(*shot, map.window, release_sign, 8) > 20;
  };
  constexpr int kPressSteps = 60;
  const auto [x, y] = map(100.0f, 250.0f);
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (!input.focus_window_of(game.pid())) return false;
    input.move_pointer(x, y);
    bool taken = false;
    {
      HeldClock clock(game);
      if (!clock) return false;
      input.button(1, true);
      // The frame after the press reads it before its step.
      for (int step = 0; step < kPressSteps && !taken; ++step) {
        if (!clock.step()) return false;
        taken = sign_shows();
      }
      for (int step = 1; taken && step < hold_steps; ++step) {
        if (!clock.step()) return false;
      }
      input.button(1, false);
      if (!clock.frame()) return false;
    }
    if (taken && wait_for_screen([&](const Screenshot& s) { return colour_pixels(s, map.window, meter, 8) == 0; }, 60s,
                                 &game, "launch_meter_stays.png")) {
      return true;
    }
    if (!game.running()) return false;
  }
  return false;
}

}  // namespace q::kit
