#pragma once
// The launch meter: the swinging arrow fixes the angle, the pulsing bar the
// power. press_in_play and finish_launch_meter are declared with the other
// scene input services (game/scene_input.hpp).
#include "game/game.hpp"

namespace q::play {

// Starts the arrow's swing and clears the release gate.
void start_launch_meter(Game& game);
// The press's effect: the arrow stops, the bar pulses, the release is armed.
void start_power_bar(Game& game);
// The meter's starting look again (used by the tutorial).
void reset_launch_meter(Game& game);

}  // namespace q::play
