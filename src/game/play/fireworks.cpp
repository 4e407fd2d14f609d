/*
 * Simulates the fireworks and turns them into a triangle list each step. launch_firework adds a
 * Firework whose particles already wait at the burst point; update_fireworks steps it through
 * climb until the rocket reaches burst_height, then through burn until its life runs out. Both
 * phases draw from the current position back to the oldest one in the trail. Random numbers come
 * from the Game's single generator state, so the order of draws affects everything drawn after
 * them.
 */
#include "game/play/fireworks.hpp"

#include <cmath>
#include <utility>

#include "base/game_step.hpp"
#include "game/play/nodes.hpp"
#include "node/action_pass.hpp"

namespace q::play {

namespace {

// 2^-31: the upper 31 bits of the generator's state as a value in [0, 1).
constexpr float kUnitScale = 4.656612873077393e-10f;
// The speed factor of the rockets and of the particles' x.
constexpr float kSpeedFactor = 62.499996f;
constexpr ColorF kRocketColor{1.0f, 1.0f, 0.0f, 1.0f};

// The Game's xorshift64 generator (next_random) on its bare state, so that
// one firework can be stepped without the Game.
std::uint64_t next_state(std::uint64_t& state) {
  // A state of zero would stay zero for good.
  std::uint64_t x = state;
  x ^= x << 13;
  x ^= x >> 7;
  x ^= x << 17;
  state = x;
  return x;
}

float upper_bits(std::uint64_t state) {
  return static_cast<float>(state >> 33);
}

float uniform(Game& game) {
  return upper_bits(next_random(game)) * kUnitScale;
}

// Colours run from the inner ring outwards, a quarter of the draws for each palette. The returned
// reference is to a static, so it stays valid.
const std::vector<ColorF>& palette_by_draw(float u) {
  static const std::vector<ColorF> kOrange = {
      {1.0f, 1.0f, 0.2f, 1.0f}, {1.0f, 0.8f, 0.0f, 1.0f}, {1.0f, 0.4f, 0.0f, 1.0f}, {1.0f, 0.1f, 0.0f, 1.0f}};
  static const std::vector<ColorF> kGreen = {
      {1.0f, 1.0f, 0.2f, 1.0f}, {0.8f, 1.0f, 0.0f, 1.0f}, {0.0f, 0.8f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f}};
  static const std::vector<ColorF> kPale = {
      {1.0f, 1.0f, 0.8f, 1.0f}, {0.8f, 1.0f, 0.6f, 1.0f}, {0.5f, 0.8f, 0.8f, 1.0f}};
  static const std::vector<ColorF> kYellow = {
      {1.0f, 1.0f, 0.4f, 1.0f}, {1.0f, 1.0f, 0.2f, 1.0f}, {1.0f, 1.0f, 0.0f, 1.0f}};
  if (u >= 0.75f) return kOrange;
  if (u >= 0.5f) return kGreen;
  if (u >= 0.25f) return kPale;
  return kYellow;
}

// Positive vy points down, so adding dt is gravity. The 2% drag is per call, not per unit of time:
// vy = -8 with dt = 0.016 becomes about -7.82.
void damp(float& vx, float& vy, float dt) {
  vx = vx * 0.98f;
  vy = (vy + dt) * 0.98f;
}

bool climb(float dt, std::vector<Triangle>& triangles, std::uint32_t& strong_bursts, Firework& f) {
  // Copied before the rocket moves, because p below refers to the same field. The trail keeps two
  // positions, so later segments reach two steps back.
  Vec2 far_end = f.rocket_position;
  if (!f.trail.empty() && !f.trail.front().empty()) far_end = f.trail.front().front();
  Vec2& p = f.rocket_position;
  Vec2& v = f.rocket_velocity;
  damp(v.x, v.y, dt);
  p.x = p.x + dt * kSpeedFactor * v.x;
  p.y = p.y - dt * kSpeedFactor * v.y;
  push_thick_segment(triangles, p, far_end, 1.0f, kRocketColor);
  f.trail.push_back({p});
  if (f.trail.size() >= 3) f.trail.pop_front();
  if (p.y >= f.burst_height) {
    if (f.strength >= 1.8f) ++strong_bursts;
    f.burst = true;
    // Without this, the first burning step would take the rocket's old position as particle 0's
    // earlier one. Life is not spent while climbing, so the burn starts with all of it.
    f.trail.clear();
  }
  return f.life > 0.0f;
}

bool burn(float dt, std::vector<Triangle>& triangles, std::uint64_t& random_state, Firework& f) {
  ColorF color{1.0f, 1.0f, 1.0f, 1.0f};
  if (!f.palette.empty()) color = f.palette.front();
  float ring = 1.0f;
  // Mirrors the layout of new_firework, where ring k holds k x ring_size particles: with ring_size
  // 20, particles 0 to 19 take the first colour, 20 to 59 the second. Rings beyond the palette
  // keep its last colour.
  float left_in_ring = static_cast<float>(f.ring_size);
  const float fraction = f.life / f.total_life;
  const std::vector<Vec2>* oldest = f.trail.empty() ? nullptr : &f.trail.front();
  std::vector<Vec2> snapshot;
  snapshot.reserve(f.particles.size());
  for (std::size_t i = 0; i < f.particles.size(); ++i) {
    FireworkParticle& p = f.particles[i];
    damp(p.vx, p.vy, dt);
    p.x = p.x + dt * kSpeedFactor * p.vx;
    p.y = static_cast<float>(static_cast<double>(p.y) + static_cast<double>(p.vy) * (static_cast<double>(dt) * -62.5));
    // Flickers between 0.5 and 1.5 times the remaining share of life, so it can exceed 1 early on.
    const float alpha = (upper_bits(next_state(random_state)) * kUnitScale + 0.5f) * fraction;
    const Vec2 here{p.x, p.y};
    // With no earlier snapshot the segment has no length and is drawn as a 3 by 3 square.
    const Vec2 back = oldest && oldest->size() > i ? (*oldest)[i] : here;
    push_thick_segment(triangles, here, back, 1.5f, ColorF{color.r, color.g, color.b, alpha});
    snapshot.push_back(here);
    left_in_ring = left_in_ring - 1.0f;
    if (left_in_ring <= 0.0f) {
      ring = ring + 1.0f;
      left_in_ring = static_cast<float>(f.ring_size) * ring;
      if (ring <= static_cast<float>(f.palette.size())) color = f.palette[static_cast<std::size_t>(ring) - 1];
    }
  }
  f.life = f.life - dt;
  f.trail.push_back(std::move(snapshot));
  // Keeps trail_length - 1 snapshots: 8 gives streaks seven steps long, 1 leaves the trail empty
  // and draws dots.
  if (f.trail.size() >= f.trail_length) f.trail.pop_front();
  return f.life > 0.0f;
}

// The white flash over the screen, restarted: full opacity, fading out in
// 0.25 s and hidden.
void restart_flash(Game& game, NodeHandle flash) {
  if (!game.nodes.alive(flash)) return;
  // An earlier fade still running would otherwise hide the restarted flash too soon.
  stop_all_actions(game.nodes, flash);
  set_opacity(game.nodes, flash, 255);
  std::vector<Action> fade;
  fade.push_back(make_fade_out(0.25f));
  fade.push_back(make_hide());
  run_action(game.nodes, flash, make_sequence(std::move(fade)));
  set_visible(game, flash, true);
}

}  // namespace

Firework new_firework(Game& game, Vec2 burst_point, float strength, float life, std::uint32_t rings,
                      std::int32_t ring_size) {
  (void)play_scene(game);
  Firework f;
  // The count wraps as 32-bit arithmetic does; a count that is not positive
  // makes no particles.
  const auto product = static_cast<std::int32_t>(static_cast<std::uint32_t>(ring_size) * rings * (rings + 1u));
  // The sum of ring_size x ring over the rings: 20 with 4 rings gives 20 x 4 x 5 / 2 = 200.
  const std::int32_t count = product / 2;
  if (count > 0 && ring_size > 0) {
    f.particles.reserve(static_cast<std::size_t>(count));
    const float rings_f = static_cast<float>(rings);
    std::int32_t j = 0;
    for (std::uint32_t ring = 1; j < count; ++ring) {
      const std::int64_t in_ring = static_cast<std::int64_t>(ring) * ring_size;
      const float step = 6.28318f / static_cast<float>(in_ring);
      const float share = static_cast<float>(ring);
      for (std::int64_t n = 0; n < in_ring && j < count; ++n, ++j) {
        // j counts across rings, so even rings start half a turn round: ring 2 of size 20 begins
        // at j = 20 with 40 steps per turn. Each ring is still evenly filled.
        const float a = static_cast<float>(j) * step;
        const float jx = (uniform(game) - 0.5f) * 0.05f;
        const float jy = (uniform(game) - 0.5f) * 0.05f;
        // Speed grows with the ring, so the outermost moves at about strength and the first of
        // four at a quarter of it.
        f.particles.push_back(FireworkParticle{burst_point.x, burst_point.y,
                                               strength * (std::sin(a) * share / rings_f + jx),
                                               strength * (std::cos(a) * share / rings_f + jy)});
      }
    }
  }
  f.trail_length = 5;
  f.strength = strength;
  f.rocket_position = Vec2{burst_point.x, burst_point.y - 200.0f};
  f.rocket_velocity = Vec2{0.0f, -8.0f};
  f.ring_size = ring_size;
  f.life = life;
  f.total_life = life;
  f.burst_height = burst_point.y;
  f.burst = false;
  return f;
}

void launch_firework(Game& game) {
  PlayScene& run = play_scene(game);
  if (!run.fireworks_show || run.fireworks_show->fireworks.size() >= run.fireworks_show->max_fireworks) return;
  const float place = upper_bits(next_random(game));
  const float u2 = uniform(game);
  const float u3 = uniform(game);
  const float u4 = uniform(game);
  // The scale maps the 31-bit draw to 0 to 200, placing x within 100 of the screen's centre.
  const float x = game.logical_size[0] * 0.5f - 100.0f + place * 9.313225746154785e-08f;
  const float y = game.logical_size[1] * 0.5f + 100.0f;
  const FireworksShow& show = *run.fireworks_show;
  // max_fireworks also serves as the ring size, so four rings give ten times that many particles.
  Firework f =
      new_firework(game, Vec2{x, y}, 1.0f + u2, show.firework_life, 4, static_cast<std::int32_t>(show.max_fireworks));
  f.palette = palette_by_draw(u3);
  f.trail_length = u4 < 0.2f ? 8 : 1;
  FireworksShow& live = *play_scene(game).fireworks_show;
  live.fireworks.push_back(std::move(f));
  // update_fireworks hides this node when the list runs empty and skips hidden nodes, so without
  // this the new firework would never move.
  set_visible(game, live.firework_triangles, true);
}

void update_fireworks(Game& game) {
  PlayScene& run = play_scene(game);
  if (!run.fireworks_show) return;
  FireworksShow& show = *run.fireworks_show;
  Node* node = game.nodes.resolve(show.firework_triangles);
  if (!node || !node->visible) return;
  if (show.fireworks.empty()) {
    node->visible = false;
    return;
  }
  std::vector<Triangle> triangles;
  std::size_t segments = 0;
  for (const Firework& f : show.fireworks) segments += f.burst ? f.particles.size() : 1;
  triangles.reserve(2 * segments);
  std::uint32_t strong_bursts = 0;
  std::size_t kept = 0;
  // The show runs at the fixed step, whatever the flight's slow motion does.
  for (std::size_t i = 0; i < show.fireworks.size(); ++i) {
    if (!step_firework(kGameStep, triangles, strong_bursts, game.rng, show.fireworks[i])) continue;
    // Survivors slide forward over finished fireworks in their old order; the check avoids moving
    // an element onto itself.
    if (kept != i) show.fireworks[kept] = std::move(show.fireworks[i]);
    ++kept;
  }
  show.fireworks.erase(show.fireworks.begin() + static_cast<std::ptrdiff_t>(kept), show.fireworks.end());
  if (auto* list = std::get_if<TriangleListContent>(&node->node_content)) list->triangles = std::move(triangles);
  if (!run.firework_flash) return;
  for (std::uint32_t i = 0; i < strong_bursts; ++i) restart_flash(game, *run.firework_flash);
}

bool step_firework(float dt, std::vector<Triangle>& triangles, std::uint32_t& strong_bursts,
                   std::uint64_t& random_state, Firework& firework) {
  return firework.burst ? burn(dt, triangles, random_state, firework) : climb(dt, triangles, strong_bursts, firework);
}

void push_thick_segment(std::vector<Triangle>& triangles, Vec2 p1, Vec2 p2, float w, ColorF color) {
  const float dx = p2.x - p1.x;
  const float dy = p2.y - p1.y;
  // Points that coincide (or lie too close for a length) point along x.
  Vec2 u{1.0f, 0.0f};
  if (const float length = std::sqrt(dx * dx + dy * dy); length > 0.0f) u = Vec2{dx / length, dy / length};
  // Both ends are extended by w and the sides offset by w: (0,0) to (10,0) with w = 1 covers x
  // from -1 to 11 and y from -1 to 1.
  const Vec2 a{p1.x - w * u.x, p1.y - w * u.y};
  const Vec2 b{p2.x + w * u.x, p2.y + w * u.y};
  const Vec2 n{-u.y * w, u.x * w};
  triangles.push_back(
      Triangle{{Vec2{a.x + n.x, a.y + n.y}, Vec2{a.x - n.x, a.y - n.y}, Vec2{b.x + n.x, b.y + n.y}}, color});
  triangles.push_back(
      Triangle{{Vec2{a.x - n.x, a.y - n.y}, Vec2{b.x - n.x, b.y - n.y}, Vec2{b.x + n.x, b.y + n.y}}, color});
}

}  // namespace q::play
