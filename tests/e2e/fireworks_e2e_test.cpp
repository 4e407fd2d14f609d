// The real binary under Xvfb in the skin "firework_show": a run launched
// from the title, whose taps in flight launch fireworks; screenshots of the
// flight show the rockets' yellow streaks and their bursts' colours, which
// the launch meter's screen lacks; and a launch straight up at full power,
// whose special result sets off the result's firework ("fireworks_*.png"
// beside the test).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "data/save_store.hpp"
#include "game/game.hpp"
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

using namespace std::chrono_literals;
using kit::colour_pixels;
using kit::save_png;
using kit::ScreenMap;

// The rockets' streak and the colours of the four palettes of a launched
// firework (opaque where a particle's alpha reaches 1).
constexpr std::array<std::array<std::uint8_t, 3>, 12> kFireworkColours{{{255, 255, 0},
                                                                        {255, 255, 51},
                                                                        {255, 204, 0},
                                                                        {255, 102, 0},
                                                                        {255, 26, 0},
                                                                        {204, 255, 0},
                                                                        {0, 204, 0},
                                                                        {0, 255, 0},
                                                                        {255, 255, 204},
                                                                        {204, 255, 153},
                                                                        {128, 204, 204},
                                                                        {255, 255, 102}}};

int firework_pixels(const kit::Screenshot& shot, const kit::XTestInput::WindowRect& window) {
  return kit::colours_pixels(shot, window, kFireworkColours, 4);
}

// The real binary on a save file past the first start with the skin
// "firework_show", started from the title into a run whose launch meter
// swings; the meter's screenshot holds no fireworks yet.
class FireworksE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display (run under xvfb-run)";
    ASSERT_TRUE(input_.ok()) << "no XTest on the display";
    SaveStore store = load_save_store(system_files(), folder_.save_file());
    store.values["is_first_game"] = SaveValue::of_bool(false);
    store.values["game_version"] = SaveValue::of_number(12);
    store.values["skin_selected"] = SaveValue::of_number(2);
    ASSERT_TRUE(write_save_file(store));
    kit::ProcessOptions options;
    options.env = {"TAVISA_SEED=7", "SDL_AUDIODRIVER=dummy"};
    game_ = std::make_unique<kit::RunningProcess>(folder_.exe(), options);
    const std::optional<kit::XTestInput::WindowRect> window = input_.wait_for_window_rect(game_->pid(), 120s);
    ASSERT_TRUE(window) << "the game window did not appear";
    window_ = *window;
    map_ = ScreenMap{window_};
    ASSERT_TRUE(kit::start_run_from_title(input_, *game_, map_)) << "the title's menu did not show or did not go";
    const std::optional<kit::Screenshot> meter = kit::take_root_screenshot();
    ASSERT_TRUE(meter);
    save_png(*meter, "fireworks_meter.png");
    meter_fireworks_ = firework_pixels(*meter, window_);
  }

  // Screenshots for up to `limit`, `between` run before each, until one
  // shows more than `enough` firework pixels or `over` holds; the count of
  // the one that shows the most, which is written to `name`.
  int most_fireworks(
      std::chrono::seconds limit, int enough, const std::function<void()>& between, const std::string& name,
      const std::function<bool()>& over = [] { return false; }) {
    int most = 0;
    std::optional<kit::Screenshot> best;
    for (const auto give_up = std::chrono::steady_clock::now() + limit;
         most <= enough && std::chrono::steady_clock::now() < give_up && !over();) {
      between();
      std::optional<kit::Screenshot> s = kit::take_root_screenshot();
      if (!s) continue;
      const int seen = firework_pixels(*s, window_);
      if (!best || seen > most) {
        most = seen;
        best = std::move(s);
      }
    }
    if (best) save_png(*best, name);
    return most;
  }

  std::optional<double> total_distance() const {
    return save_number(load_save_store(system_files(), folder_.save_file()), "stat_total_distance");
  }

  // Once the result's menu has dropped in (the pause button goes with it),
  // AGAIN, until the next run's launch meter shows; `run` names the run in
  // the messages.
  void play_again(int run) {
    const auto pause_button = kit::run_asset_colour("pause.png");
    ASSERT_TRUE(kit::wait_for_screen(
        [&](const kit::Screenshot& s) {
          return colour_pixels(s, window_, {pause_button[0], pause_button[1], pause_button[2]}, 8) == 0;
        },
        60s, game_.get(), "fireworks_no_result.png"))
        << "run " << run - 1 << ": the result kept the pause button";
    std::this_thread::sleep_for(1500ms);
    const auto [ax, ay] = map_(75.0f, 293.0f);
    ASSERT_TRUE(input_.focus_window_of(game_->pid()));
    input_.click(ax, ay);
    ASSERT_TRUE(kit::wait_for_screen([&](const kit::Screenshot& s) { return kit::launch_meter_shows(s, map_); }, 180s,
                                     game_.get(), "fireworks_again.png"))
        << "run " << run << ": AGAIN did not lead to the launch meter";
  }

  void TearDown() override {
    if (!game_) return;
    EXPECT_TRUE(game_->running());
    EXPECT_EQ(game_->terminate(), 0);
  }

  kit::XTestInput input_;
  kit::PortableFolder folder_{kit::game_package()};
  std::unique_ptr<kit::RunningProcess> game_;
  kit::XTestInput::WindowRect window_;
  ScreenMap map_{};
  int meter_fireworks_ = 0;
};

TEST_F(FireworksE2E, TapsInFlightLaunchFireworksOfTheirColours) {
  // A long press and release: a strong launch; then taps in flight, each
  // launching a firework, and screenshots while they climb and burst.
  // A press the meter did not take (it was still opening) is made again:
  // the meter goes once the launch is under way.
  const auto [px, py] = map_(100.0f, 250.0f);
  const auto meter = kit::run_asset_colour("meter3.png");
  const auto launch = [&] {
    for (int attempt = 0; attempt < 4; ++attempt) {
      if (!input_.focus_window_of(game_->pid())) return false;
      input_.move_pointer(px, py);
      input_.button(1, true);
      std::this_thread::sleep_for(400ms);
      input_.button(1, false);
      const bool gone = kit::wait_for_screen(
          [&](const kit::Screenshot& s) {
            return colour_pixels(s, window_, {meter[0], meter[1], meter[2]}, 8) == 0;
          },
          20s, game_.get(), "fireworks_meter_stays.png");
      if (gone) return true;
    }
    return false;
  };
  // A burst is opaque only in its first moments, which a slow machine draws
  // in few frames; a flight whose screenshots caught none is followed by
  // another (AGAIN once the result's menu has dropped in), until one shows
  // the fireworks or the time is up.
  int most = 0;
  const auto give_up = std::chrono::steady_clock::now() + 600s;
  for (int run = 1; most <= meter_fireworks_ + 200 && std::chrono::steady_clock::now() < give_up; ++run) {
    if (run > 1) {
      ASSERT_NO_FATAL_FAILURE(play_again(run));
    }
    ASSERT_TRUE(launch()) << "run " << run << ": the launch meter took no press (fireworks_meter_stays.png)";
    std::this_thread::sleep_for(1500ms);
    // Taps all through the flight, until its result reaches the save file.
    const std::optional<double> before = total_distance();
    most = std::max(most, most_fireworks(
                              120s, meter_fireworks_ + 200,
                              [&, x = px, y = py] {
                                input_.click(x, y);
                                std::this_thread::sleep_for(250ms);
                              },
                              "fireworks_flight.png", [&] { return total_distance() != before; }));
  }
  EXPECT_GT(most, meter_fireworks_ + 200) << "no fireworks in flight (fireworks_flight.png, fireworks_meter.png)";
}

// Where the launch meter's arrow and power bar are seen: their pixels'
// spread within the meter (logical 175-300 by 115-200), through the frame's
// clear part.
struct MeterReading {
  int arrow_pixels = 0;
  // The arrow's direction in degrees from the horizontal, its long axis
  // being the main axis of its pixels.
  double angle = 0.0;
  double arrow_x = 0.0;
  int bar_pixels = 0;
  int bar_right = 0;
};

MeterReading read_meter(const kit::Screenshot& shot, const ScreenMap& map) {
  const auto arrow = kit::run_asset_colour("meter1.png");
  const auto bar = kit::run_asset_colour("meter2.png");
  const auto [left, top] = map(175.0f, 200.0f);
  const auto [right, bottom] = map(300.0f, 115.0f);
  MeterReading r;
  double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
  for (int y = std::max(top, 0); y < std::min(bottom, static_cast<int>(shot.height)); ++y) {
    for (int x = std::max(left, 0); x < std::min(right, static_cast<int>(shot.width)); ++x) {
      const auto p = shot.pixel(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
      if (kit::near_colour(p, {arrow[0], arrow[1], arrow[2]}, 6)) {
        ++r.arrow_pixels;
        sx += x;
        sy += y;
        sxx += static_cast<double>(x) * x;
        syy += static_cast<double>(y) * y;
        sxy += static_cast<double>(x) * y;
      } else if (kit::near_colour(p, {bar[0], bar[1], bar[2]}, 6)) {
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

// Straight up at full power: the arrow swings between 0 and 90 degrees, 3
// degrees a step, so it points straight up for one step in 60, and the bar
// is near full for a few steps in each pulse; neither is met by timing a
// press from here. The run is paused with P and stepped: P twice, a moment
// apart, lets one step or two run (the second P is sent sooner after a step
// that jumped, later after one that did not move); the meter is read from a
// screenshot of the paused run. When it reads right, P and the press (or
// the release) go in one request: the run resumes and the press lands in
// the same frame, before another step moves the arrow.
TEST_F(FireworksE2E, AVerticalLaunchAtFullPowerEndsInTheResultsFirework) {
  kit::XTestInput& input = input_;
  const ScreenMap& map = map_;
  const double scale = static_cast<double>(map(400.0f, 0.0f)[0] - map(0.0f, 0.0f)[0]) / 400.0;
  ASSERT_TRUE(input.focus_window_of(game_->pid()));
  // A point of the run clear of every button.
  const auto [px, py] = map(450.0f, 170.0f);
  input.move_pointer(px, py);

  using Stroke = kit::XTestInput::Stroke;
  const std::vector<Stroke> tap_p{{"p", 1, true}, {"p", 1, false}};
  std::optional<kit::Screenshot> paused;
  // The pause shows its menu at the left, clear of the meter, in the frame
  // colour of its buttons.
  const auto shows_pause = [&](const kit::Screenshot& s) {
    return colour_pixels(s, window_, kit::kMenuButtonFrame, 8) > 200;
  };
  // The meter of the paused run, once its menu shows and two screenshots in
  // a row agree (a loaded machine may not have drawn the pause yet). A P
  // that the run did not take (a scene switch still under way drops it)
  // leaves the run going without its menu: P again pauses it.
  const auto read_paused = [&]() -> std::optional<MeterReading> {
    std::this_thread::sleep_for(150ms);
    paused = kit::take_root_screenshot();
    auto repause = std::chrono::steady_clock::now() + 10s;
    for (auto give_up = std::chrono::steady_clock::now() + 60s; paused && std::chrono::steady_clock::now() < give_up;) {
      std::this_thread::sleep_for(100ms);
      std::optional<kit::Screenshot> again = kit::take_root_screenshot();
      if (!again) break;
      const bool same = kit::changed_window_pixels(*paused, *again, window_) == 0;
      paused = std::move(again);
      if (shows_pause(*paused)) {
        if (same) break;
      } else if (std::chrono::steady_clock::now() > repause) {
        input.send_together(tap_p);
        repause = std::chrono::steady_clock::now() + 10s;
      }
    }
    if (!paused || !shows_pause(*paused)) return std::nullopt;
    return read_meter(*paused, map);
  };
  // Steps the paused run until `done` holds for a reading, then sends P with
  // `then` in one request. False when that did not come before `deadline`.
  // On a loaded machine a frame runs several steps, and which of them a
  // pause stops at is then a matter of luck: the search goes on while the
  // time allows.
  const auto step_until = [&](const std::function<bool(const MeterReading&)>& done,
                              const std::function<double(const MeterReading&)>& position, Stroke then,
                              std::chrono::steady_clock::time_point deadline) {
    input.send_together(tap_p);
    std::optional<MeterReading> r = read_paused();
    auto gap = 12ms;
    while (r && std::chrono::steady_clock::now() < deadline) {
      if (done(*r)) {
        std::vector<Stroke> go = tap_p;
        go.push_back(then);
        input.send_together(go);
        return true;
      }
      if (!game_->running()) return false;
      const double was = position(*r);
      input.send_together(tap_p);
      std::this_thread::sleep_for(gap);
      input.send_together(tap_p);
      r = read_paused();
      if (!r) return false;
      const double moved = std::abs(position(*r) - was);
      if (moved < 0.5 && gap < 300ms) gap += 4ms;
      if (moved > 1.5 && gap > 0ms) gap -= 4ms;
    }
    return false;
  };

  // A result's burst is opaque only in its first moments, which a slow
  // machine draws in few frames: a launch whose screenshots caught none is
  // followed by another (AGAIN), until one shows it or the time is up.
  int most = 0;
  const auto give_up = std::chrono::steady_clock::now() + 900s;
  for (int run = 1; most <= meter_fireworks_ + 200 && std::chrono::steady_clock::now() < give_up; ++run) {
    if (run > 1) {
      ASSERT_NO_FATAL_FAILURE(play_again(run));
      input.move_pointer(px, py);
    }
    const std::optional<double> before = total_distance();
    // The angle: the arrow straight up (a step earlier or later it leans 3
    // degrees off).
    const bool pressed = step_until([](const MeterReading& r) { return r.arrow_pixels > 200 && r.angle > 88.5; },
                                    [](const MeterReading& r) { return r.angle / 3.0; }, Stroke{"", 1, true},
                                    std::max(give_up, std::chrono::steady_clock::now() + 240s));
    ASSERT_TRUE(pressed) << "run " << run << ": the arrow was never seen straight up";
    ASSERT_TRUE(paused);
    save_png(*paused, "fireworks_vertical_angle.png");
    std::this_thread::sleep_for(300ms);
    // The power: the bar 95% of its full length or more; it starts by the
    // arrow's foot (1 right of the pivot, 2 right of the arrow's centre) and
    // is 90 long at full power.
    const auto power = [scale](const MeterReading& r) {
      return r.bar_pixels == 0 ? 0.0 : ((r.bar_right - r.arrow_x) / scale - 2.0) / 90.0;
    };
    const bool released = step_until([&](const MeterReading& r) { return r.bar_pixels > 200 && power(r) >= 0.95; },
                                     [&](const MeterReading& r) { return power(r) * 24.0; }, Stroke{"", 1, false},
                                     std::chrono::steady_clock::now() + 240s);
    ASSERT_TRUE(released) << "run " << run << ": the power bar was never seen near full";
    ASSERT_TRUE(paused);
    save_png(*paused, "fireworks_vertical_power.png");

    // Up and down again: the flight lands where it left, and that special
    // result launches the result's firework.
    // The flight goes on while the window moves (slower on a loaded machine).
    std::optional<double> total = before;
    kit::wait_while_moving(
        [&] {
          total = total_distance();
          return total != before;
        },
        window_, 60s, 900s, game_.get(), "fireworks_vertical_stopped.png");
    ASSERT_TRUE(game_->running());
    ASSERT_TRUE(total != before) << "run " << run
                                 << ": no result: the save file's total distance did not change "
                                    "(fireworks_vertical_stopped.png)";
    ASSERT_TRUE(total);
    EXPECT_LE(*total - before.value_or(0.0), 5.0) << "run " << run;
    // The result's rocket climbs, then bursts (later in a slow build).
    most = std::max(most, most_fireworks(
                              45s, meter_fireworks_ + 200, [] { std::this_thread::sleep_for(50ms); },
                              "fireworks_special_result.png"));
  }
  EXPECT_GT(most, meter_fireworks_ + 200) << "no firework at the special result (fireworks_special_result.png)";
}

}  // namespace
}  // namespace q
