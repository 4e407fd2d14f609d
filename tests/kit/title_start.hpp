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

// Waits up to a minute for the title's menu, presses START and waits for
// the title to go and the launch meter to start (a slow sanitizer build
// loads for long). False when the title did not show or did not go.
bool start_run_from_title(XTestInput& input, RunningProcess& game, const ScreenMap& map);

}  // namespace q::kit
