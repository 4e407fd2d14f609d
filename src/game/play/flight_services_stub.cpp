// Stand-ins for services that other parts of the run build; each does
// nothing harmful until its part lands.
#include "game/play/play_fireworks.hpp"

namespace q::play {

void launch_firework(Game& game) {
  (void)play_scene(game);
}

}  // namespace q::play
