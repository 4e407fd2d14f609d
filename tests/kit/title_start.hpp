#pragma once
// The way from the real binary's title into a run for the end-to-end tests:
// the title's menu recognised by its background, START, and the wait for
// the run's launch meter.
#include "kit/process.hpp"
#include "kit/screen_map.hpp"
#include "kit/xtest_input.hpp"

namespace q::kit {

// Whether a point of the screen below the menu shows the title background of the skin
// "firework_show" (the skin of a fresh save file).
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

}  // namespace q::kit
