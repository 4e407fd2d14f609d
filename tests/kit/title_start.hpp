#pragma once
// The way from the real binary's title into a run for the end-to-end tests:
// the title's menu recognised by its background, START, and the wait for
// the run's launch meter, and the launch from it.
#include <array>
#include <optional>

#include "kit/game_clock.hpp"
#include "kit/process.hpp"
#include "kit/screen_map.hpp"
#include "kit/xtest_input.hpp"

namespace q::kit {

// A logical point of the title below its menu and left of its heroine: the
// top background whatever the menu's items are. (The menu's items cover the
// centre once they have flown in.)
inline constexpr std::array<float, 2> kTitleBackgroundPoint{422.0f, 30.0f};

// Whether the screenshot shows, at kTitleBackgroundPoint, the title
// background of the skin "firework_show" (the skin of a fresh save file).
bool title_background_shows(const Screenshot& shot, const ScreenMap& map);

// title_background_shows for a screenshot taken now; false when none can be
// taken.
bool title_shows(const ScreenMap& map);

// Waits for the title's menu and presses START, again while the title
// stays (a click during its animations may be lost). False when the title
// did not show or did not go.
bool leave_title(XTestInput& input, RunningProcess& game, const ScreenMap& map);

// Waits for the title's menu, presses START (again while the title stays)
// and waits for the title to go and the run's launch meter to show (a slow
// sanitizer build loads for long). False when the title did not show or did
// not go, or no launch meter followed.
bool start_run_from_title(XTestInput& input, RunningProcess& game, const ScreenMap& map);

// True when the screenshot shows a run waiting for its launch: more than 20
// pixels each of the launch meter and the pause button in the window, and
// the interlude's picture gone from the top right corner.
bool launch_meter_shows(const Screenshot& shot, const ScreenMap& map);

// Where a screenshot shows the launch meter's arrow and power bar: their
// pixels' spread within the meter (logical 175-300 by 115-200).
struct MeterReading {
  int arrow_pixels = 0;
  // The arrow's direction in degrees from the horizontal, its long axis
  // being the main axis of its pixels.
  double angle = 0.0;
  double arrow_x = 0.0;
  int bar_pixels = 0;
  int bar_right = 0;
};

MeterReading read_meter(const Screenshot& shot, const ScreenMap& map);

// The arrow's directions, in degrees from the horizontal, that a launch
// waits for before its press (the arrow swings from 0 to 90 degrees and
// back, 3 degrees a step, once in 60 steps).
struct LaunchAim {
  double min_degrees = 0.0;
  double max_degrees = 90.0;
};

// A press on the launch meter and its release `hold_steps` steps of the
// game later, with the game's clock held (the game started with
// "QUISTRAL_TEST_CLOCK_HOLD" set): the press fixes the angle, and the power
// bar grows for exactly those steps, however slow the machine (a press and
// a release read in one frame would launch at no power, a flight that ends
// where it starts). A press the meter did not take within a second of the
// game's time (it was still opening) is made again; each launch is given
// 60 s for the meter to go, the clock going on as before. False when the
// meter stayed after five, or the clock could not be held.
bool launch_from_meter(XTestInput& input, RunningProcess& game, const ScreenMap& map, int hold_steps);

// launch_from_meter on a clock that the caller holds and goes on holding:
// the flight starts on it, stepped until the meter has gone (within ten
// seconds of the game's time), so that nothing of the flight passes while
// the test is not looking. With an `aim`, the held run is first stepped
// until the arrow is seen inside it (within two swings), and the press
// follows before another step: the angle, and with it the flight, does not
// depend on when the meter was reached. False also when the arrow never
// came inside the aim.
bool launch_from_meter_held(XTestInput& input, RunningProcess& game, HeldClock& clock, const ScreenMap& map,
                            int hold_steps, std::optional<LaunchAim> aim = std::nullopt);

}  // namespace q::kit
