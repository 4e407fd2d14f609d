#include "game/play/play_flight.hpp"

#include "game/play/play_nodes.hpp"

namespace q::play {

// The rest of the flight block, the zoom and the cast queue come with the
// flight itself.
void start_flight(Game& game) {
  PlayScene& run = play_scene(game);
  set_visible(game, run.flyer_node, true);
  run.launch_power = run.chosen_power;
  run.launch_angle = run.chosen_angle;
}

void play_step(Game& game) {
  (void)play_scene(game);
}

void apply_kick(Game& game, float, float) {
  (void)play_scene(game);
}

}  // namespace q::play
