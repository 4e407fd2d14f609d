#pragma once
// The launch meter: the swinging arrow fixes the angle, the pulsing bar the
// power. press_in_play and finish_launch_meter are in the run's entry header
// (play/entry.hpp).
#include <string>

#include "game/game.hpp"
#include "game/play/state.hpp"

namespace q::play {

// Starts the arrow's swing (after stopping what the arrow ran) and clears the
// release gate.
void start_launch_meter(Game& game);
// The press's effect: the arrow stops, the bar pulses, the release is armed.
void start_power_bar(Game& game);
// The meter's starting look again (used by the tutorial).
void reset_launch_meter(Game& game);

// The labels' texts: the value rounded to a whole number, halves away from
// zero, then "%" or a double quote. A value that rounds to zero shows "0",
// never "-0".
std::string power_label_text(float power);
std::string angle_label_text(float angle);

}  // namespace q::play
