#include "game/play/play_demo.hpp"

#include "base/fatal.hpp"

namespace q::play {

// The demonstration's record is made when it starts; its timeline comes with
// the demonstrations.
void start_demonstration(Game& game) {
  (void)play_scene(game);
}

void step_demonstration(Game& game) {
  if (!play_scene(game).demonstration) fatal_error("pas de démonstration en cours");
}

}  // namespace q::play
