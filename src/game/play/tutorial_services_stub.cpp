// Minimal bodies of the cast's and the aerial crash's services that the
// tutorial calls, until those parts of the run land: the restart keeps only
// the flight's start and the queue, the crash does nothing.
#include "game/play/play_aerial_crash.hpp"
#include "game/play/play_cast.hpp"
#include "game/play/play_flight.hpp"
#include "game/play/play_nodes.hpp"

namespace q::play {

void restrict_cast_queue(Game& game, Vec2 start, Vec2 velocity, std::span<const std::uint32_t> ids) {
  start_flight(game);
  PlayScene& run = play_scene(game);
  run.cast_queue.clear();
  for (const std::uint32_t id : ids) {
    for (std::size_t i = 0; i < run.cast.size(); ++i) {
      if (run.cast[i].id == id) run.cast_queue.push_back(i);
    }
  }
  run.velocity = velocity;
  run.distance = start.x;
  run.height = start.y;
}

std::uint32_t update_crash_gauge(Game& game, bool, bool falling, float) {
  (void)play_scene(game);
  return falling ? 1 : 3;
}

void perform_aerial_crash(Game& game, bool) {
  (void)play_scene(game);
}

void show_crash_gauge(Game& game) {
  const NodeHandle group = play_scene(game).crash_gauge_group;
  for (const std::int32_t tag : {0, 1, 2}) {
    const NodeHandle dagger = child_or_null(game, group, tag);
    set_opacity(game.nodes, dagger, 255);
    edit(game, dagger, [](Node& n) { n.visible = true; });
  }
}

}  // namespace q::play
