#pragma once
// The character demonstrations shown behind a gallery page.
#include "game/game.hpp"

namespace q::play {

// Starts the demonstration named by the run once its scene is built.
void start_demonstration(Game& game);
// The demonstration's timeline of one flight step.
void step_demonstration(Game& game);

}  // namespace q::play
