// Minimal bodies of the cast's services that the demonstrations call until
// the cast brings its own: the flight restarts at the given point, with no
// member queued, and the aerial crash does nothing.
#include "game/play/play_cast.hpp"
#include "game/play/play_flight.hpp"

namespace q::play {

void restrict_cast_queue(Game& game, float x, float y, float vx, float vy, std::span<const std::uint32_t>) {
  start_flight(game);
  PlayScene& run = play_scene(game);
  run.cast_queue.clear();
  run.velocity = Vec2{vx, vy};
  run.distance = x;
  run.height = y;
}

void perform_aerial_crash(Game& game, bool) {
  (void)play_scene(game);
}

}  // namespace q::play
