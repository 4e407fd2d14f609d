#pragma once
// The fireworks show of the skin "firework_show": rockets that climb, burst
// into rings of particles with fading trails and flash the screen when
// strong. Every step rebuilds the show's triangles into one new list.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/game.hpp"
#include "game/play/state.hpp"
#include "node/node_content.hpp"

namespace q::play {

// A firework whose rocket will burst at the point: rings of ring_size,
// 2 x ring_size, ... particles (none unless their count is positive), two
// draws per particle, the rocket 200 below the point.
Firework new_firework(Game& game, Vec2 burst_point, float strength, float life, std::uint32_t rings,
                      std::int32_t ring_size);
// One firework at a random place with a random strength, palette and trail
// when the show is present and not full; otherwise nothing, and no draw.
void launch_firework(Game& game);
// One step of the whole show: the fireworks stepped oldest first, the ended
// ones dropped, the triangles replaced and the flash restarted once per
// strong burst. The show hides itself the step after its last firework.
void update_fireworks(Game& game);
// One step of one firework: its streaks appended to the triangles, the
// burst counted when strong; draws from the generator state one value per
// particle after the burst. Whether it lives on.
bool step_firework(float dt, std::vector<Triangle>& triangles, std::uint32_t& strong_bursts,
                   std::uint64_t& random_state, Firework& firework);
// Appends the segment from p1 to p2, lengthened by w at both ends, with
// thickness 2 w as two triangles; a point gives a square of side 2 w.
void push_thick_segment(std::vector<Triangle>& triangles, Vec2 p1, Vec2 p2, float w, ColorF color);

}  // namespace q::play
