// The tap in flight: the aerial crash and the cast's tap window.
#include "game/play/play_cast.hpp"
#include "game/scene_input.hpp"

namespace q {

void tap_in_flight(Game& game) {
  (void)play_scene(game);
}

}  // namespace q

namespace q::play {

// The gauge fills and offers crashes with the aerial crash; until then no
// crash is offered: the state of a falling or a rising character without one.
std::uint32_t update_crash_gauge(Game& game, bool, bool falling, float) {
  PlayScene& run = play_scene(game);
  run.aerial_crash_available = false;
  return falling ? 1u : 3u;
}

}  // namespace q::play
