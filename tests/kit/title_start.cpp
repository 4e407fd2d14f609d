#include "kit/title_start.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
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

MeterReading read_meter(const Screenshot& shot, const ScreenMap& map) {
  const auto arrow = run_asset_colour("meter1.png");
  const auto bar = run_asset_colour("meter2.png");
  const auto [left, top] = map(175.0f, 200.0f);
  const auto [right, bottom] = map(300.0f, 115.0f);
  MeterReading r;
  double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
  for (int y = std::max(top, 0); y < std::min(bottom, static_cast<int>(shot.height)); ++y) {
    for (int x = std::max(left, 0); x < std::min(right, static_cast<int>(shot.width)); ++x) {
      const auto p = shot.pixel(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
      if (near_colour(p, {arrow[0], arrow[1], arrow[2]}, 6)) {
        ++r.arrow_pixels;
        sx += x;
        sy += y;
        sxx += static_cast<double>(x) * x;
        syy += static_cast<double>(y) * y;
        sxy += static_cast<double>(x) * y;
      } else if (near_colour(p, {bar[0], bar[1], bar[2]}, 6)) {
        ++r.bar_pixels;
        r.bar_right = std::max(r.bar_right, x);
      }
    }
  }
  if (r.arrow_pixels == 0) return r;
  const double n = r.arrow_pixels;
  const double cxx = sxx / n - (sx / n) * (sx / n);
  const double cyy = syy / n - (sy / n) * (sy / n);
  const double cxy = sxy / n - (sx / n) * (sy / n);
  // Screen rows grow downwards: the angle upwards is the axis's negated.
  double degrees = -0.5 * std::atan2(2.0 * cxy, cxx - cyy) * 180.0 / 3.141592653589793;
  if (degrees < 0.0) degrees += 180.0;
  r.angle = degrees;
  r.arrow_x = sx / n;
  return r;
}

namespace {

// The press and release of one launch on a held clock: the arrow waited
// for inside `aim` (when given), the press, the steps until the meter shows
// that it took it (the release sign, shown from the frame that took the
// press until the frame that takes the release), `hold_steps` steps of it
// in all, the release and the frame that reads it. Nothing when the clock could not go on or the arrow never came
// inside the aim; else whether the meter took the press.
std::optional<bool> press_and_release(XTestInput& input, RunningProcess& game, HeldClock& clock, const ScreenMap& map,
                                      int hold_steps, const std::optional<LaunchAim>& aim) {
  constexpr int kPressSteps = 60;
  constexpr int kAimSteps = 2 * 60;
  const auto [x, y] = map(100.0f, 250.0f);
  if (!input.focus_window_of(game.pid())) return std::nullopt;
  input.move_pointer(x, y);
  if (aim) {
    const auto inside = [&] {
      const std::optional<Screenshot> shot = input.grab_screen();
      if (!shot) return false;
      const MeterReading r = read_meter(*shot, map);
      return r.arrow_pixels > 200 && r.angle >= aim->min_degrees && r.angle <= aim->max_degrees;
    };
    for (int step = 0; !inside(); ++step) {
      if (step == kAimSteps || !clock.step()) return std::nullopt;
    }
  }
  const std::array<std::uint8_t, 3> release_sign = run_asset_rgb("t_release.png");
  const auto sign_shows = [&] {
    const std::optional<Screenshot> shot = input.grab_screen();
    return shot && colour_pixels(*shot, map.window, release_sign, 8) > 20;
  };
  input.button(1, true);
  bool taken = false;
  // The frame after the press reads it before its step.
  for (int step = 0; step < kPressSteps && !taken; ++step) {
    if (!clock.step()) return std::nullopt;
    taken = sign_shows();
  }
  for (int step = 1; taken && step < hold_steps; ++step) {
    if (!clock.step()) return std::nullopt;
  }
  input.button(1, false);
  if (!clock.frame()) return std::nullopt;
  return taken;
}

bool meter_gone(const Screenshot& shot, const ScreenMap& map) {
  return colour_pixels(shot, map.window, run_asset_rgb("meter3.png"), 8) == 0;
}

constexpr int kLaunchAttempts = 5;

}  // namespace

bool launch_from_meter(XTestInput& input, RunningProcess& game, const ScreenMap& map, int hold_steps) {
  for (int attempt = 0; attempt < kLaunchAttempts; ++attempt) {
    std::optional<bool> taken;
    {
      HeldClock clock(game);
      if (!clock) return false;
      taken = press_and_release(input, game, clock, map, hold_steps, std::nullopt);
      if (!taken) return false;
    }
    if (*taken && wait_for_screen([&](const Screenshot& s) { return meter_gone(s, map); }, 60s, &game,
                                  "launch_meter_stays.png")) {
      return true;
    }
    if (!game.running()) return false;
  }
  return false;
}

bool launch_from_meter_held(XTestInput& input, RunningProcess& game, HeldClock& clock, const ScreenMap& map,
                            int hold_steps, std::optional<LaunchAim> aim) {
  // Ten seconds of the game's time for the meter to go, looked at every
  // sixth of a second.
  constexpr int kGoneSteps = 600;
  constexpr int kLookEvery = 10;
  for (int attempt = 0; attempt < kLaunchAttempts; ++attempt) {
    const std::optional<bool> taken = press_and_release(input, game, clock, map, hold_steps, aim);
    if (!taken) return false;
    if (!*taken) continue;
    for (int step = 0; step < kGoneSteps; ++step) {
      if (step % kLookEvery == 0) {
        const std::optional<Screenshot> shot = input.grab_screen();
        if (!shot) return false;
        if (meter_gone(*shot, map)) return true;
      }
      if (!clock.step()) return false;
    }
    if (const std::optional<Screenshot> shot = input.grab_screen()) save_png(*shot, "launch_meter_stays.png");
    return false;
  }
  return false;
}

}  // namespace q::kit
