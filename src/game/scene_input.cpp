#include "game/scene_input.hpp"

#include "base/fatal.hpp"
#include "ui/pointer_targets.hpp"

namespace q {

// ---- Run ----

void press_in_play(Game& game, float, float) {
  PlayScene& run = play_scene(game);
  if (!run.tutorial && run.play_state.kind == PlayStateKind::Start && !run.meter_release_armed)
    run.meter_release_armed = true;
}

void mark_tutorial_drag(Game& game, float, float) {
  (void)play_scene(game);
}

void release_in_tutorial(Game& game) {
  (void)play_scene(game);
}

void finish_launch_meter(Game& game) {
  play_scene(game).meter_release_armed = false;
}

void tap_in_flight(Game& game) {
  (void)play_scene(game);
}

void set_play_state(Game& game, PlayState state) {
  play_scene(game).play_state = state;
  enter_play_state(game);
}

void enter_play_state(Game& game) {
  (void)play_scene(game);
}

void pause_game(Game& game) {
  PlayScene& run = play_scene(game);
  if (run.play_state.kind != PlayStateKind::Start && run.play_state.kind != PlayStateKind::Flight) return;
  run.saved_play_state = run.play_state;
  run.play_state = PlayState{PlayStateKind::Pause};
  enter_play_state(game);
  game.paused = true;
  show_pause_menu(game);
}

void resume_game(Game& game) {
  PlayScene& run = play_scene(game);
  if (run.saved_play_state.kind != PlayStateKind::None) {
    run.play_state = run.saved_play_state;
    run.saved_play_state = PlayState{PlayStateKind::None};
  }
  game.paused = false;
}

void show_pause_menu(Game&) {}

}  // namespace q
