#pragma once
// The tutorial run: its start once loading is complete, its steps and its
// message box. mark_tutorial_drag and release_in_tutorial are in the run's
// entry header (play/entry.hpp).
#include <cstdint>

#include "game/game.hpp"

namespace q::play {

// Starts the tutorial once the run's scene is built.
void start_tutorial(Game& game);
void tutorial_set_step(Game& game, std::uint8_t step);
// The tutorial's step logic of one game step.
void step_tutorial(Game& game);
// The message box's typing step.
void step_message_box(Game& game);

}  // namespace q::play
