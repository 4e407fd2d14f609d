// The tap in flight: the aerial crash and the cast's tap window.
#include "game/scene_input.hpp"

namespace q {

void tap_in_flight(Game& game) {
  (void)play_scene(game);
}

}  // namespace q
