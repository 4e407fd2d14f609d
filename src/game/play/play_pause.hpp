#pragma once
// The pause and the pause/result menu. pause_game, resume_game and
// show_pause_menu are declared with the other scene input services
// (game/scene_input.hpp).
#include "game/game.hpp"

namespace q::play {

// AGAIN: a new run after the interlude.
void on_pause_again(Game& game, NodeHandle node);
// QUIT: back to the title.
void on_pause_quit(Game& game, NodeHandle node);

}  // namespace q::play
