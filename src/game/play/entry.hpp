#pragma once
// The run: the play scene with its states, the launch meter, the flight, the
// cast and its specials, the backgrounds, the HUD, the pause, the tutorial,
// the demonstrations and the fireworks.
//
// This header is what the scene shell (and the gallery's pages, which open a
// demonstration over a run) call of the run: entering it, its step, the
// touches, the play state and the pause.
#include <optional>
#include <string>

#include "game/game.hpp"
#include "game/pointer_dispatch.hpp"

namespace q::play {

// Creates the PlayScene under a new play_root in its loading state and
// restarts the loader; a demonstration's name comes with a gallery page.
void enter_play_scene(Game& game, NodeHandle root, std::optional<std::string> demonstration);
// Makes the run's tutorial present at its start.
void init_tutorial(Game& game, bool came_from_options);
// The run is left: its looping cruise sound ends with it.
void leave_play_scene(Game& game);
// The run's play_root, which a gallery page over the run builds on.
NodeHandle run_root(Game& game);
// The run's part of an unpaused game step.
void update_play_scene(Game& game);
// The gallery page over a demonstration is left: the demonstration's
// looping cruise sound stops with it.
void leave_demonstration_page(Game& game);

// ---- Touches, the play state and the pause ----

// The run's press handler: in the start state it starts the launch meter's
// power phase (arming the release); in a tutorial run it also stores the
// press point.
void press_in_play(Game& game, float x, float y);
void mark_tutorial_drag(Game& game, float x, float y);
void release_in_tutorial(Game& game);
// Stops the launch meter and stores its angle and power.
void finish_launch_meter(Game& game);
// The release that the start state armed: the launch meter finished, then the
// ready state.
void release_launch_meter(Game& game);
void tap_in_flight(Game& game);
// The pause button's steps, which the pause toggle repeats: in the start or
// flight state the state saved, the pause state entered, the game paused and
// the pause menu shown.
void pause_game(Game& game);
// Back from the pause: the panel hidden, the saved state restored.
void resume_game(Game& game);
// The pause keys in a run (not in a tutorial run): back from the pause, or
// the pause from the start or flight state.
void toggle_run_pause(Game& game);

// ---- Where the run's touches go (with no gallery page over the run) ----

bool run_has_tutorial(Game& game);
// A release: to the tutorial in a tutorial run, else to the launch meter in
// the start state once its release is armed, to the flight in the flight
// state, and nowhere otherwise.
SceneTouchRoute run_release_route(Game& game);

}  // namespace q::play
