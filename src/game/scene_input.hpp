#pragma once
// What the pointer dispatch, the focus navigation and the pause toggle call
// of the scenes: the run's services (defined by the run in game/play) and the
// headers of the options, the gallery grid and the gallery pages.
#include <cstdint>
#include <optional>
#include <vector>

#include "game/gallery/grid.hpp"
#include "game/gallery/page.hpp"
#include "game/game.hpp"
#include "game/options/input.hpp"

namespace q {

// ---- Run (defined in game/play) ----
// The run's press handler: in the start state it starts the launch meter's
// power phase (arming the release); in a tutorial run it also stores the
// press point.
void press_in_play(Game& game, float x, float y);
void mark_tutorial_drag(Game& game, float x, float y);
void release_in_tutorial(Game& game);
// Stops the launch meter and stores its angle and power.
void finish_launch_meter(Game& game);
void tap_in_flight(Game& game);
// Replaces the play state and runs its entry actions; leaving the start or
// ready state stops play_root's Actions.
void set_play_state(Game& game, PlayState state);
// The entry actions of the state alone (the pause calls it directly).
void enter_play_state(Game& game, PlayState state);
// The pause button's steps, which the pause toggle repeats: in the start or
// flight state the state saved, the pause state entered, the game paused and
// the pause menu shown.
void pause_game(Game& game);
// Back from the pause: the panel hidden, the saved state restored.
void resume_game(Game& game);
// Lays out and shows the pause or result menu for the current state.
void show_pause_menu(Game& game);

// of the run (the options, the gallery grid and the gallery pages have
// headers of their own). The scenes fill these in; until then each keeps to
// what its callers rely on (the fatal check of its scene, a refused press, no
// focusable items of a scene that has none yet).

}  // namespace q
