#include "game/play/play_launch_meter.hpp"

#include "game/scene_input.hpp"

namespace q {

namespace play {

// The arrow's swing and the meter's looks come with the launch meter's own
// work; until then the gate alone is kept, which the pointer dispatch reads.
void start_launch_meter(Game& game) {
  play_scene(game).release_gate = false;
}

void start_power_bar(Game& game) {
  play_scene(game).release_gate = true;
}

void reset_launch_meter(Game& game) {
  (void)play_scene(game);
}

}  // namespace play

void press_in_play(Game& game, float x, float y) {
  PlayScene& run = play_scene(game);
  if (!run.tutorial) {
    if (run.play_state.kind == PlayStateKind::Start && !run.release_gate) play::start_power_bar(game);
    return;
  }
  if (run.tutorial->step == 2 && !run.release_gate) play::start_power_bar(game);
  Tutorial& tutorial = *play_scene(game).tutorial;
  tutorial.tap_cancelled = false;
  tutorial.press_point = Vec2{x, y};
}

// Stores nothing yet: chosen_angle and chosen_power stay as they are, and the
// gate stays set (the state has left the start state by then).
void finish_launch_meter(Game& game) {
  (void)play_scene(game);
}

}  // namespace q
