#pragma once
// The speed lines: a fan of thin orange wedges around the screen centre,
// redrawn with new random lengths and gaps every 0.08 s while shown.
#include "game/game.hpp"
#include "game/play/state.hpp"

namespace q::play {

// One game step: the timer advances; a shown node (the effect layer's first
// child tagged kTagSpeedLines) whose timer reached 0.08 s gets a new fan.
void update_speed_lines(Game& game);

}  // namespace q::play
