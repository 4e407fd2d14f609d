#include "game/play/play_fireworks.hpp"

namespace q::play {

// The particles and their draws come with the fireworks show; the record
// keeps what it was made with.
Firework new_firework(Game& game, Vec2 position, float strength, float life, std::uint32_t rings,
                      std::uint32_t ring_size) {
  (void)play_scene(game);
  Firework f;
  f.position = position;
  f.strength = strength;
  f.life = life;
  f.rings = rings;
  f.ring_size = ring_size;
  return f;
}

void step_speed_lines(Game& game) {
  (void)play_scene(game);
}

void step_fireworks(Game& game) {
  (void)play_scene(game);
}

}  // namespace q::play
