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

namespace q::play {

// Creates the PlayScene under a new play_root in its loading state and
// restarts the loader; a demonstration's name comes with a gallery page.
void enter_play_scene(Game& game, NodeHandle root, std::optional<std::string> demonstration);
// Makes the run's tutorial present at its start.
void init_tutorial(PlayScene& scene, bool came_from_options);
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
void tap_in_flight(Game& game);
// Replaces the play state and runs its entry actions; leaving the start or
// ready state stops play_root's Actions.
void set_play_state(Game& game, PlayState state);
// The pause button's steps, which the pause toggle repeats: in the start or
// flight state the state saved, the pause state entered, the game paused and
// the pause menu shown.
void pause_game(Game& game);
// Back from the pause: the panel hidden, the saved state restored.
void resume_game(Game& game);

}  // namespace q::play
