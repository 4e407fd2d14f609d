#pragma once
// The fireworks show of the skin "firework_show" and the speed lines.
#include <cstdint>

#include "game/game.hpp"

namespace q::play {

// A firework at the position with its strength, life, number of rings and
// ring size; the caller appends it to the show.
Firework new_firework(Game& game, Vec2 position, float strength, float life, std::uint32_t rings,
                      std::uint32_t ring_size);
// One game step of the speed lines and of the fireworks.
void step_speed_lines(Game& game);
void step_fireworks(Game& game);
// Launches one firework when the show is present and not full.
void launch_firework(Game& game);

}  // namespace q::play
