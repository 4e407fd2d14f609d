// The real binary under Xvfb in the skin "firework_show": a run launched
// from the title, whose taps in flight launch fireworks; screenshots of the
// flight show the rockets' yellow streaks and their bursts' colours, which
// the launch meter's screen lacks; and a launch straight up at full power,
// whose special result sets off the result's firework ("fireworks_*.png"
// beside the test). The game's clock is held while the test looks (a burst
// is opaque only in its first moments, the arrow points straight up for one
// step in 60): each step is drawn and looked at before the next runs.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "data/save_store.hpp"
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

using namespace std::chrono_literals;
using kit::colour_pixels;
using kit::MeterReading;
using kit::read_meter;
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
    options.env = {"TAVISA_SEED=7", "SDL_AUDIODRIVER=dummy", "QUISTRAL_TEST_CLOCK_HOLD=1"};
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

  // Steps of the held run, each looked at, up to `steps` of them or until
  // one shows more than `enough` firework pixels or `over` holds; `between`
  // runs before each step. The count of the one that shows the most, which
  // is written to `name`.
  int most_fireworks(
      kit::HeldClock& clock, int steps, int enough, const std::function<void(int)>& between, const std::string& name,
      const std::function<bool()>& over = [] { return false; }) {
    int most = 0;
    std::optional<kit::Screenshot> best;
    for (int i = 0; i < steps && most <= enough && !over(); ++i) {
      between(i);
      if (!clock.step()) break;
      std::optional<kit::Screenshot> s = input_.grab_screen();
      if (!s) break;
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
  // A long press and release (24 steps of the game: the bar at full
  // length), a strong launch; then taps in flight, each launching a
  // firework, and screenshots while they climb and burst.
  const auto [px, py] = map_(100.0f, 250.0f);
  // A burst is opaque only in its first moments, and a flight that went on
  // unwatched could end before the first tap: the clock is held from before
  // the press (the arrow at 45 degrees, the same flight every time) through
  // the flight, and every step of it looked at, a tap each half second of
  // game time, until its result reaches the save file.
  int most = 0;
  {
    kit::HeldClock clock(*game_);
    ASSERT_TRUE(clock) << "the game's clock was not held";
    ASSERT_TRUE(kit::launch_from_meter_held(input_, *game_, clock, map_, 24, kit::LaunchAim{42.0, 48.0}))
        << "the launch meter took no press (launch_meter_stays.png)";
    const std::optional<double> before = total_distance();
    most = most_fireworks(
        clock, 60 * 120, meter_fireworks_ + 200,
        [&, x = px, y = py](int i) {
          if (i % 30 == 0) input_.click(x, y);
        },
        "fireworks_flight.png", [&] { return total_distance() != before; });
  }
  EXPECT_GT(most, meter_fireworks_ + 200) << "no fireworks in flight (fireworks_flight.png, fireworks_meter.png)";
}

// Straight up at full power: the arrow swings between 0 and 90 degrees, 3
// degrees a step, so it points straight up for one step in 60, and the bar
// is near full for a few steps in each pulse; neither is met by timing a
// press from here. The clock is held and the run stepped, each step's frame
// read; when it reads right, the press (or the release) is read in the next
// frame, before another step.
TEST_F(FireworksE2E, AVerticalLaunchAtFullPowerEndsInTheResultsFirework) {
  kit::XTestInput& input = input_;
  const ScreenMap& map = map_;
  const double scale = static_cast<double>(map(400.0f, 0.0f)[0] - map(0.0f, 0.0f)[0]) / 400.0;
  ASSERT_TRUE(input.focus_window_of(game_->pid()));
  // A point of the run clear of every button.
  const auto [px, py] = map(450.0f, 170.0f);
  input.move_pointer(px, py);

  const std::optional<double> before = total_distance();
  std::optional<double> total = before;
  int most = 0;
  {
    kit::HeldClock clock(*game_);
    ASSERT_TRUE(clock) << "the game's clock was not held";
    std::optional<kit::Screenshot> shown;
    // Steps the held run until `done` holds for the meter its frame shows:
    // false when that does not come within `steps`.
    const auto step_until = [&](const std::function<bool(const MeterReading&)>& done, int steps) {
      for (int i = 0;; ++i) {
        shown = input.grab_screen();
        if (!shown) return false;
        if (done(read_meter(*shown, map))) return true;
        if (i == steps || !clock.step()) return false;
      }
    };

    // The angle: the arrow straight up (a step earlier or later it leans 3
    // degrees off); a whole swing is 60 steps.
    ASSERT_TRUE(step_until([](const MeterReading& r) { return r.arrow_pixels > 200 && r.angle > 88.5; }, 2 * 60))
        << "the arrow was never seen straight up";
    save_png(*shown, "fireworks_vertical_angle.png");
    input.button(1, true);
    ASSERT_TRUE(clock.frame());
    // The power: the bar 95% of its full length or more; it starts by the
    // arrow's foot (1 right of the pivot, 2 right of the arrow's centre) and
    // is 90 long at full power. A pulse is 54 steps.
    const auto power = [scale](const MeterReading& r) {
      return r.bar_pixels == 0 ? 0.0 : ((r.bar_right - r.arrow_x) / scale - 2.0) / 90.0;
    };
    ASSERT_TRUE(step_until([&](const MeterReading& r) { return r.bar_pixels > 200 && power(r) >= 0.95; }, 2 * 54))
        << "the power bar was never seen near full";
    save_png(*shown, "fireworks_vertical_power.png");
    input.button(1, false);
    ASSERT_TRUE(clock.frame());

    // Up and down again: the flight lands where it left (within two minutes
    // of game time), and that special result launches the result's
    // firework: its rocket climbs, then bursts.
    for (int i = 0; i < 60 * 120 && total == before; ++i) {
      ASSERT_TRUE(clock.step());
      total = total_distance();
    }
    ASSERT_TRUE(total != before) << "no result: the save file's total distance did not change";
    ASSERT_TRUE(total);
    EXPECT_LE(*total - before.value_or(0.0), 5.0);
    most = most_fireworks(
        clock, 60 * 45, meter_fireworks_ + 200, [](int) {}, "fireworks_special_result.png");
  }
  EXPECT_GT(most, meter_fireworks_ + 200) << "no firework at the special result (fireworks_special_result.png)";
}

}  // namespace
}  // namespace q
