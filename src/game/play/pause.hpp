#pragma once
// The pause and the pause/result menu. pause_game and resume_game are in the
// run's entry header (play/entry.hpp).
#include "game/game.hpp"
#include "game/play/state.hpp"

namespace q::play {

// Lays out and shows the pause or result menu for the current state.
void show_pause_menu(Game& game);

// AGAIN: a new run after the interlude.
void on_pause_again(Game& game, NodeHandle node);
// QUIT: back to the title.
void on_pause_quit(Game& game, NodeHandle node);

}  // namespace q::play
