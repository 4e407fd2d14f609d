// The fireworks show and the speed lines. Expected values are worked out by
// hand in single precision from the seeds given (the generator is the
// Game's xorshift64; a draw u is the state's upper 31 bits times 2^-31).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "fixture.hpp"
#include "game/play/entry.hpp"
#include "game/play/fireworks.hpp"
#include "game/play/nodes.hpp"
#include "game/play/speed_lines.hpp"
#include "game/play/states.hpp"
#include "game/play/tags.hpp"
#include "game/scene_services.hpp"

namespace q {
namespace {

// The step handed straight to step_firework: 1/60 s in single precision. The expected positions
// and lives below are compared bit for bit in many places, so another rounding of this value would
// break them.
constexpr float kDt = 0.016666668f;
constexpr ColorF kYellow{1.0f, 1.0f, 0.0f, 1.0f};

// Replays the generator for a given number of draws; with 0 draws the state comes back unchanged.
// Comparing g.rng with advanced(seed, n) checks how many numbers a call consumed as well as their
// sequence, so one draw too many or too few fails the test even when the visible result looks
// right.
std::uint64_t advanced(std::uint64_t state, int draws) {
  for (int i = 0; i < draws; ++i) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
  }
  return state;
}

// Compares corner by corner in order, so a triangle with the same shape but another starting
// corner or winding fails. The tolerance is that of EXPECT_FLOAT_EQ, 4 units in the last place,
// which leaves room for the hand-worked decimals.
void expect_points(const Triangle& t, std::array<Vec2, 3> expected) {
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(t.points[i].x, expected[i].x);
    EXPECT_FLOAT_EQ(t.points[i].y, expected[i].y);
  }
}

// Returns a reference into the node's own content, not a copy, so it shows the list as it stands
// when read. std::get throws if the node holds another kind of content.
const std::vector<Triangle>& triangles_of(const Game& g, NodeHandle node) {
  return std::get<TriangleListContent>(test::node_of(g, node).node_content).triangles;
}

// A burst firework of K = 1 whose particles all start at (50, 60) with the
// velocity (2, -3): rings of 1, 2, 3 and 4 particles.
play::Firework burning_firework(std::size_t trail_length, std::vector<ColorF> palette) {
  play::Firework f;
  // With ring_size 1 the rings hold 1 + 2 + 3 + 4 = 10 particles: index 0, then 1 to 2, 3 to 5 and
  // 6 to 9. The colour checks rely on this grouping.
  f.particles.assign(10, play::FireworkParticle{50.0f, 60.0f, 2.0f, -3.0f});
  f.palette = std::move(palette);
  f.trail_length = trail_length;
  f.strength = 1.0f;
  f.ring_size = 1;
  // Half the life is gone, so the fade factor life / total_life starts at 0.5 and a mix-up of the
  // two fields would show in the alphas.
  f.life = 1.0f;
  f.total_life = 2.0f;
  f.burst = true;
  return f;
}

// A rocket one step below its burst point.
play::Firework bursting_rocket(float strength) {
  play::Firework f;
  f.strength = strength;
  f.rocket_position = Vec2{100.0f, 100.0f};
  // Velocities count downwards: -8 raises y. One step lifts the rocket by about 8.15, from 100 to
  // 108.15, past the burst height of 105. It carries no particles, so after the burst it adds no
  // triangles to a list.
  f.rocket_velocity = Vec2{0.0f, -8.0f};
  f.burst_height = 105.0f;
  f.life = 2.0f;
  f.total_life = 2.0f;
  return f;
}

TEST(PushThickSegment, TwoTrianglesLengthenedByTheHalfWidth) {
  struct Case {
    Vec2 p1, p2;
    float w;
    std::array<Vec2, 3> first, second;
  };
  // Each segment p1 to p2 has direction u and normal n = (-u.y, u.x). The first triangle is p1 -
  // wu + wn, p1 - wu - wn, p2 + wu + wn; the second is p1 - wu - wn, p2 + wu - wn, p2 + wu + wn.
  // In the last case p1 - u is (-0.6, -0.8), and adding n gives (-1.4, -0.2). Coinciding points
  // have no direction of their own, and the expected corners are those of u = (1, 0).
  const Case cases[] = {
      // Along x.
      {{0, 0}, {4, 0}, 1.0f, {{{-1, 1}, {-1, -1}, {5, 1}}}, {{{-1, -1}, {5, -1}, {5, 1}}}},
      // Coinciding points: a square of side 2w around the point.
      {{2, 3},
       {2, 3},
       1.5f,
       {{{0.5f, 4.5f}, {0.5f, 1.5f}, {3.5f, 4.5f}}},
       {{{0.5f, 1.5f}, {3.5f, 1.5f}, {3.5f, 4.5f}}}},
      // u = (0.6, 0.8), n = (-0.8, 0.6).
      {{0, 0},
       {3, 4},
       1.0f,
       {{{-1.4f, -0.2f}, {0.2f, -1.4f}, {2.8f, 5.4f}}},
       {{{0.2f, -1.4f}, {4.4f, 4.2f}, {2.8f, 5.4f}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.p2.x);
    // The list starts with one triangle, so that a call which cleared or overwrote it would be
    // noticed. The alpha of 1.5 below checks that the colour is passed on unclamped.
    std::vector<Triangle> list{Triangle{}};
    play::push_thick_segment(list, c.p1, c.p2, c.w, ColorF{0.1f, 0.2f, 0.3f, 1.5f});
    ASSERT_EQ(list.size(), 3u);  // appended after what was there
    expect_points(list[1], c.first);
    expect_points(list[2], c.second);
    EXPECT_EQ(list[1].color, (ColorF{0.1f, 0.2f, 0.3f, 1.5f}));
    EXPECT_EQ(list[2].color, list[1].color);
  }
}

TEST(NewFirework, RingsOfParticlesWithTwoDrawsEach) {
  auto run = test::built_run(Skin::FireworkShow);
  Game& g = run->game();
  struct Count {
    std::uint32_t rings;
    std::int32_t ring_size;
    std::size_t particles;
  };
  // Ring k holds k x ring_size particles: 4 rings of 8 give 8 x (1 + 2 + 3 + 4) = 80, and 8 rings
  // give 8 x 36 = 288. No rings, or a ring size of zero or less, must give an empty list and leave
  // the generator untouched.
  for (const Count& c :
       {Count{4, 8, 80}, Count{8, 8, 288}, Count{1, 8, 8}, Count{0, 8, 0}, Count{3, 0, 0}, Count{2, -1, 0}}) {
    SCOPED_TRACE(c.rings * 100 + c.ring_size);
    g.rng = 77;
    const play::Firework f = play::new_firework(g, Vec2{0, 0}, 1.0f, 1.0f, c.rings, c.ring_size);
    EXPECT_EQ(f.particles.size(), c.particles);
    EXPECT_EQ(g.rng, advanced(77, static_cast<int>(2 * c.particles)));
  }

  // Two rings of 2 and 4 particles; the angle counts the particle in the
  // whole list: 0, pi | pi, 3/2 pi, 2 pi, 5/2 pi; ring 1 at half speed.
  g.rng = 0x9E3779B97F4A7C15;
  const play::Firework f = play::new_firework(g, Vec2{100.0f, 200.0f}, 1.5f, 2.0f, 2, 2);
  // Each pair is vx, vy. The angle is measured from straight up, so angle 0 gives a velocity
  // almost wholly in y and 3/2 pi one almost wholly in x. The lengths lie near 0.75 for the first
  // ring and 1.5, the strength, for the second; the draws account for the small deviations.
  const float expected[6][2] = {{0.0269845612f, 0.742072582f},  {-0.00145400839f, -0.773328781f},
                                {-0.0243365355f, -1.49324322f}, {-1.49214149f, 0.0262636039f},
                                {0.0274333917f, 1.50455785f},   {1.46512353f, -0.0238153525f}};
  ASSERT_EQ(f.particles.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(f.particles[i].x, 100.0f);
    EXPECT_EQ(f.particles[i].y, 200.0f);
    EXPECT_FLOAT_EQ(f.particles[i].vx, expected[i][0]);
    EXPECT_FLOAT_EQ(f.particles[i].vy, expected[i][1]);
  }
  // The rocket starts 200 units straight below the point where it is to burst, here 200 - 200 = 0.
  EXPECT_EQ(f.rocket_position, (Vec2{100.0f, 0.0f}));
  EXPECT_EQ(f.rocket_velocity, (Vec2{0.0f, -8.0f}));
  EXPECT_EQ(f.burst_height, 200.0f);
  // The trail length of 5 and the empty palette are what a new firework has before launch_firework
  // puts its own drawn values in their place.
  EXPECT_EQ(f.trail_length, 5u);
  EXPECT_EQ(f.strength, 1.5f);
  EXPECT_EQ(f.ring_size, 2);
  EXPECT_EQ(f.life, 2.0f);
  EXPECT_EQ(f.total_life, 2.0f);
  EXPECT_FALSE(f.burst);
  EXPECT_TRUE(f.trail.empty());
  EXPECT_TRUE(f.palette.empty());
}

TEST(LaunchFirework, PlaceStrengthPaletteAndTrailFromTheDraws) {
  const std::vector<ColorF> yellow = {{1, 1, 0.4f, 1}, {1, 1, 0.2f, 1}, {1, 1, 0, 1}};
  const std::vector<ColorF> pale = {{1, 1, 0.8f, 1}, {0.8f, 1, 0.6f, 1}, {0.5f, 0.8f, 0.8f, 1}};
  const std::vector<ColorF> green = {{1, 1, 0.2f, 1}, {0.8f, 1, 0, 1}, {0, 0.8f, 0, 1}, {0, 1, 0, 1}};
  const std::vector<ColorF> orange = {{1, 1, 0.2f, 1}, {1, 0.8f, 0, 1}, {1, 0.4f, 0, 1}, {1, 0.1f, 0, 1}};
  struct Case {
    std::uint64_t seed;
    float x;
    float strength;
    // u3 and u4 in the comments.
    const std::vector<ColorF>* palette;
    std::size_t trail_length;
  };
  // The third draw picks the palette by quarters: 0.2494 is still yellow and 0.2515 pale, 0.4998
  // pale and 0.5074 green, 0.7419 green and 0.7562 orange. The fourth picks the trail: 0.1968
  // gives 8 and 0.2007 gives 1, so that bound lies between them.
  const Case cases[] = {
      {0xaa66d2c7ddf743f0, 355.177673f, 1.86064887f, &yellow, 8},  // 0.0134, 0.196
      {0x78dde6e5fd29f054, 273.842255f, 1.58507895f, &pale, 1},    // 0.473, 0.939
      {0xbe1e08c47287358f, 266.316833f, 1.2321564f, &green, 8},    // 0.631, 0.166
      {0x454021de755d453b, 272.479889f, 1.98420882f, &orange, 1},  // 0.803, 0.792
      // u3 and u4 on either side of their bounds.
      {0x54547604715b5f4e, 278.680756f, 1.10207629f, &orange, 1},  // 0.7562, 0.2007
      {0x1ac41f9638438a8a, 373.782715f, 1.81425834f, &green, 8},   // 0.7419, 0.1968
      {0x05bab26334996c04, 210.917831f, 1.45222569f, &green, 1},   // 0.5074, 0.382
      {0xf366bdebfce4f4a1, 346.521545f, 1.85540974f, &pale, 8},    // 0.4998, 0.102
      {0x34eaa28767e141a9, 201.400894f, 1.93238187f, &pale, 1},    // 0.2515, 0.848
      {0x868b3ddacc72d755, 367.093628f, 1.18194294f, &yellow, 1},  // 0.2494, 0.933
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    // A fresh run for each case keeps the show at a single firework, so index 0 is the one just
    // launched.
    auto run = test::built_run(Skin::FireworkShow);
    Game& g = run->game();
    const play::FireworksShow& show = *play_scene(g).fireworks_show;
    g.rng = c.seed;
    play::launch_firework(g);
    ASSERT_EQ(show.fireworks.size(), 1u);
    const play::Firework& f = show.fireworks[0];
    EXPECT_EQ(f.burst_height, 260.0f);
    EXPECT_EQ(f.rocket_position, (Vec2{c.x, 60.0f}));
    EXPECT_EQ(f.strength, c.strength);
    EXPECT_EQ(f.life, 2.0f);
    EXPECT_EQ(f.particles.size(), 80u);
    EXPECT_EQ(f.palette, *c.palette);
    EXPECT_EQ(f.trail_length, c.trail_length);
    // Four draws settle place, strength, palette and trail; the 80 particles then take two each,
    // 160 in all.
    EXPECT_EQ(g.rng, advanced(c.seed, 4 + 160));
    EXPECT_TRUE(test::node_of(g, show.firework_triangles).visible);
  }
}

TEST(LaunchFirework, EightLiveFireworksFillTheShowButTheResultAddsANinth) {
  auto run = test::built_run(Skin::FireworkShow);
  Game& g = run->game();
  for (int i = 0; i < 8; ++i) play::launch_firework(g);
  ASSERT_EQ(play_scene(g).fireworks_show->fireworks.size(), 8u);
  // The refused launch must leave the generator alone: the limit is checked before the first draw,
  // otherwise a full show would shift every later random number of the run.
  const std::uint64_t before = g.rng;
  play::launch_firework(g);
  EXPECT_EQ(play_scene(g).fireworks_show->fireworks.size(), 8u);
  EXPECT_EQ(g.rng, before);
  // The run is put into flight by hand so that the result state is entered from there; its
  // firework is added without regard to the limit of eight.
  play_scene(g).play_state.kind = play::PlayStateKind::Flight;
  play::set_play_state(g, play::PlayState{play::PlayStateKind::Result, 5.0f, 89.0f, 90.0f});
  EXPECT_EQ(play_scene(g).fireworks_show->fireworks.size(), 9u);
}

TEST(LaunchFirework, OtherSkinsHaveNoShowAndDrawNothing) {
  for (const Skin skin : {Skin::WayToSchool, Skin::LastSummer}) {
    auto run = test::built_run(skin);
    Game& g = run->game();
    const std::uint64_t before = g.rng;
    play::launch_firework(g);
    play::update_fireworks(g);
    EXPECT_FALSE(play_scene(g).fireworks_show);
    EXPECT_EQ(g.rng, before);
  }
}

TEST(StepFirework, TheRocketClimbsWithAShortStreakAndBurstsAtItsHeight) {
  auto run = test::built_run(Skin::FireworkShow);
  Game& g = run->game();
  play::Firework f = play::new_firework(g, Vec2{100.0f, 60.0f}, 1.85f, 2.0f, 1, 8);
  // step_firework takes the generator state as an argument, so a local one serves here and the
  // Game's own stays out of the expected values.
  std::uint64_t state = 5;
  std::uint32_t bursts = 0;
  std::vector<Triangle> t;
  ASSERT_TRUE(play::step_firework(kDt, t, bursts, state, f));
  // The rocket starts at 60 - 200 = -140. The step first adds 1/60 to the velocity, -8 to
  // -7.98333, moves by 1.0208333 times that, 8.14966 upwards, and then damps it by 0.98 to
  // -7.82367. Changing the order of these three changes all later positions.
  EXPECT_EQ(f.rocket_position, (Vec2{100.0f, -131.850342f}));
  EXPECT_EQ(f.rocket_velocity, (Vec2{0.0f, -7.82366657f}));
  // From the new position back to the start, half width 1, yellow.
  ASSERT_EQ(t.size(), 2u);
  expect_points(t[0], {{{101.0f, -130.850342f}, {99.0f, -130.850342f}, {101.0f, -141.0f}}});
  expect_points(t[1], {{{99.0f, -130.850342f}, {99.0f, -141.0f}, {101.0f, -141.0f}}});
  EXPECT_EQ(t[0].color, kYellow);
  EXPECT_EQ(f.trail.size(), 1u);

  t.clear();
  play::step_firework(kDt, t, bursts, state, f);
  EXPECT_EQ(f.rocket_position.y, -123.880699f);
  EXPECT_EQ(f.trail.size(), 2u);
  // The third step reaches back two steps, to the first step's position.
  t.clear();
  play::step_firework(kDt, t, bursts, state, f);
  EXPECT_EQ(f.rocket_position.y, -116.087463f);
  EXPECT_FLOAT_EQ(t[0].points[2].y, -132.850342f);
  // The climb keeps at most two earlier positions, whatever trail_length says (5 here), so the
  // streak stays short.
  EXPECT_EQ(f.trail.size(), 2u);

  // After 35 steps the rocket is at 58.35, just under its burst height of 60; the 36th takes it to
  // 61.94. It is left at that overshoot and not pulled back to 60.
  for (int step = 4; step <= 35; ++step) play::step_firework(kDt, t, bursts, state, f);
  EXPECT_FALSE(f.burst);
  EXPECT_EQ(f.rocket_position.y, 58.3508492f);
  play::step_firework(kDt, t, bursts, state, f);
  EXPECT_TRUE(f.burst);
  EXPECT_EQ(f.rocket_position.y, 61.9379959f);
  // The climb's positions are dropped at the burst, so the particles begin with a trail of their
  // own. The life is still the full 2 s: climbing does not use it up.
  EXPECT_TRUE(f.trail.empty());
  EXPECT_EQ(bursts, 1u);
  EXPECT_EQ(f.life, 2.0f);
  // The climb draws nothing.
  EXPECT_EQ(state, 5u);
}

TEST(StepFirework, OnlyAStrongBurstCountsForTheFlash) {
  // The bound of 1.8 is inclusive and has to be compared in single precision: 1.8f is slightly
  // less than the double 1.8, so a comparison in double would reject the second case.
  for (const auto& [strength, counted] :
       {std::pair{1.85f, 1u}, std::pair{1.8f, 1u}, std::pair{1.79f, 0u}, std::pair{1.75f, 0u}}) {
    SCOPED_TRACE(strength);
    play::Firework f = bursting_rocket(strength);
    std::uint64_t state = 1;
    std::uint32_t bursts = 0;
    std::vector<Triangle> t;
    play::step_firework(kDt, t, bursts, state, f);
    EXPECT_TRUE(f.burst);
    EXPECT_EQ(bursts, counted);
  }
}

TEST(StepFirework, TheBurstMovesFlickersAndColoursItsRings) {
  const ColorF a{0.9f, 0.1f, 0.1f, 1}, b{0.1f, 0.9f, 0.1f, 1}, c{0.1f, 0.1f, 0.9f, 1};
  play::Firework f = burning_firework(8, {a, b, c});
  std::uint64_t state = 12345;
  std::uint32_t bursts = 0;
  std::vector<Triangle> t;
  ASSERT_TRUE(play::step_firework(kDt, t, bursts, state, f));
  EXPECT_EQ(f.life, 0.983333349f);
  // The particles move by the same rule as the rocket: x gains 2 x 1.0208333 and vx is then damped
  // to 2 x 0.98 = 1.96. For y, 1/60 is added to vy first, so (-3 + 0.0166667) x 1.0208333 lifts it
  // by 3.04549.
  EXPECT_EQ(f.particles[0].x, 52.0416679f);
  EXPECT_EQ(f.particles[0].y, 63.0454865f);
  EXPECT_EQ(f.particles[0].vx, 1.96f);
  EXPECT_EQ(f.particles[0].vy, -2.92366672f);
  // First step after the burst: the trail is empty, every particle a 3 x 3
  // square around its new position.
  ASSERT_EQ(t.size(), 20u);
  expect_points(t[0], {{{50.5416679f, 64.5454865f}, {50.5416679f, 61.5454865f}, {53.5416679f, 64.5454865f}}});
  expect_points(t[1], {{{50.5416679f, 61.5454865f}, {53.5416679f, 61.5454865f}, {53.5416679f, 64.5454865f}}});
  // alpha = (u + 0.5) x life / total life, one draw per particle; rings 3
  // and 4 both take the third colour.
  const float alpha[10] = {0.250000358f, 0.554799795f, 0.566711664f, 0.314372808f, 0.491141796f,
                           0.735993147f, 0.468423367f, 0.255967587f, 0.361978918f, 0.727738142f};
  const ColorF* ring[10] = {&a, &b, &b, &c, &c, &c, &c, &c, &c, &c};
  for (std::size_t i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(t[2 * i].color, (ColorF{ring[i]->r, ring[i]->g, ring[i]->b, alpha[i]}));
    EXPECT_EQ(t[2 * i + 1].color, t[2 * i].color);
  }
  EXPECT_EQ(state, advanced(12345, 10));
  EXPECT_EQ(f.trail.size(), 1u);

  // Without a palette the burst is white.
  play::Firework white = burning_firework(8, {});
  t.clear();
  play::step_firework(kDt, t, bursts, state, white);
  EXPECT_EQ(t[19].color.r + t[19].color.g + t[19].color.b, 3.0f);
  // The count is raised only on the step in which a rocket bursts; steps of a firework already
  // burning leave it alone.
  EXPECT_EQ(bursts, 0u);
}

TEST(StepFirework, TheParticlesFallInDoublePrecision) {
  play::Firework f = burning_firework(1, {});
  f.particles = {play::FireworkParticle{0.0f, 115.912643f, 0.0f, -4.78510284f}};
  std::uint64_t state = 3;
  std::uint32_t bursts = 0;
  std::vector<Triangle> t;
  play::step_firework(kDt, t, bursts, state, f);
  // In single precision throughout it would be 120.780426.
  EXPECT_EQ(f.particles[0].y, 120.780418f);
}

TEST(StepFirework, TrailsReachBackTrailLengthMinusOneSteps) {
  // Particle 3 after 9 steps stands at (66.9715805, 84.7311859); with a trail
  // of 8 its streak reaches back to where it stood after step 2, (54.0424995,
  // 66.0130463), lengthened by 1.5 at both ends; with 1 it is a 3 x 3 dot.
  struct Case {
    std::size_t length;
    std::array<Vec2, 3> first, second;
  };
  const Case cases[] = {
      {8,
       {{{69.0582733f, 85.1128922f}, {66.5898743f, 86.8178787f}, {54.4242096f, 63.9263535f}}},
       {{{66.5898743f, 86.8178787f}, {51.9558029f, 65.63134f}, {54.4242096f, 63.9263535f}}}},
      {1,
       {{{65.4715805f, 86.2311859f}, {65.4715805f, 83.2311859f}, {68.4715805f, 86.2311859f}}},
       {{{65.4715805f, 83.2311859f}, {68.4715805f, 83.2311859f}, {68.4715805f, 86.2311859f}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    play::Firework f = burning_firework(c.length, {});
    std::uint64_t state = 9;
    std::uint32_t bursts = 0;
    std::vector<Triangle> t;
    for (int step = 1; step <= 9; ++step) {
      // A step appends its triangles, so without clearing the list indices 6 and 7 would stay
      // those of the first step.
      t.clear();
      play::step_firework(kDt, t, bursts, state, f);
    }
    EXPECT_EQ(f.particles[3].x, 66.9715805f);
    EXPECT_EQ(f.particles[3].y, 84.7311859f);
    // The trail holds the earlier positions only, the current one not included: 7 for a length of
    // 8, which reaches from step 9 back to step 2, and none for a length of 1.
    EXPECT_EQ(f.trail.size(), c.length - 1);
    // Each particle adds two triangles in list order, so particle 3 owns indices 6 and 7.
    expect_points(t[6], c.first);
    expect_points(t[7], c.second);
  }
}

TEST(UpdateFireworks, TheLastStepStillShowsItsTrianglesTheNextHidesThem) {
  auto run = test::built_run(Skin::FireworkShow);
  Game& g = run->game();
  play::FireworksShow& show = play_scene(g).fireworks_show.value();
  play::Firework f = burning_firework(1, {});
  // Enough for one step but not for two: 0.03 - 0.0166667 leaves 0.0133333, and the next step
  // takes it below zero.
  f.life = 0.03f;
  show.fireworks.push_back(f);
  show.fireworks.push_back(bursting_rocket(1.0f));
  // A rocket whose life is over ends in its climb, after drawing its streak.
  play::Firework spent = bursting_rocket(1.0f);
  spent.life = 0.0f;
  show.fireworks.push_back(spent);
  play::set_visible(g, show.firework_triangles, true);

  play::update_fireworks(g);
  ASSERT_EQ(show.fireworks.size(), 2u);
  EXPECT_EQ(show.fireworks[0].life, 0.0133333318f);
  // Ten particles give 20 triangles and the two rockets 2 each. The spent rocket is gone from the
  // show, but its streak is still in the list.
  EXPECT_EQ(triangles_of(g, show.firework_triangles).size(), 24u);
  // The burning one ends; the rocket burst in the step before and now burns
  // as well (no particles of its own), its life down to exactly 0.
  show.fireworks[1].life = kDt;
  play::update_fireworks(g);
  // A life of exactly 0 ends a firework too, just as a negative one does.
  EXPECT_TRUE(show.fireworks.empty());
  EXPECT_EQ(triangles_of(g, show.firework_triangles).size(), 20u);
  EXPECT_TRUE(test::node_of(g, show.firework_triangles).visible);
  play::update_fireworks(g);
  EXPECT_FALSE(test::node_of(g, show.firework_triangles).visible);
  // Hiding the node does not empty its list; the old triangles stay until a later step replaces
  // them.
  EXPECT_EQ(triangles_of(g, show.firework_triangles).size(), 20u);
  // Hidden, the show does nothing until a launch shows it again.
  show.fireworks.push_back(bursting_rocket(1.0f));
  // The rocket was pushed straight into the list, without launch_firework, so the node is still
  // hidden and the update must return before moving it from 100.
  play::update_fireworks(g);
  EXPECT_EQ(show.fireworks[0].rocket_position.y, 100.0f);
}

TEST(UpdateFireworks, StrongBurstsRestartTheFlashThatFadesOnce) {
  struct Case {
    std::vector<float> strengths;
    bool flash;
  };
  for (const Case& c : {Case{{1.85f, 1.9f}, true}, Case{{1.75f}, false}}) {
    SCOPED_TRACE(c.strengths.size());
    auto run = test::built_run(Skin::FireworkShow);
    Game& g = run->game();
    play::PlayScene& r = play_scene(g);
    for (float s : c.strengths) r.fireworks_show->fireworks.push_back(bursting_rocket(s));
    play::set_visible(g, r.fireworks_show->firework_triangles, true);
    play::update_fireworks(g);
    const Node& flash = test::node_of(g, *r.firework_flash);
    EXPECT_EQ(flash.visible, c.flash);
    EXPECT_EQ(flash.opacity, c.flash ? 255 : 0);
    // Two strong bursts in the same update still leave a single fade on the node; two running at
    // once would both write its opacity.
    EXPECT_EQ(flash.actions.size(), c.flash ? 1u : 0u);
    if (!c.flash) continue;
    for (int i = 0; i < 8; ++i) run->tick();
    EXPECT_TRUE(test::node_of(g, *r.firework_flash).visible);
    EXPECT_LT(test::node_of(g, *r.firework_flash).opacity, 255);
    // 0.25 s: the first pass starts the fade, 15 more end it and hide.
    EXPECT_NEAR(test::node_of(g, *r.firework_flash).opacity, 255 * 8 / 15, 1);
    // By now 15 passes have run, 14 of them advancing the fade, so 255 / 15 = 17 is left. The next
    // one brings it to 0 and hides the node.
    for (int i = 0; i < 7; ++i) run->tick();
    EXPECT_TRUE(test::node_of(g, *r.firework_flash).visible);
    EXPECT_NEAR(test::node_of(g, *r.firework_flash).opacity, 17, 1);
    run->tick();
    EXPECT_FALSE(test::node_of(g, *r.firework_flash).visible);
    run->tick();
    EXPECT_FALSE(test::node_of(g, *r.firework_flash).visible);
    EXPECT_EQ(test::node_of(g, *r.firework_flash).opacity, 0);
  }
}

TEST(UpdateFireworks, APausedGameHoldsTheShowStill) {
  auto run = test::built_run(Skin::FireworkShow);
  Game& g = run->game();
  play::PlayScene& r = play_scene(g);
  r.play_state.kind = play::PlayStateKind::Flight;
  // High and fast: still flying when the pause comes.
  r.height = 5.0f;
  r.velocity = Vec2{10.0f, 4.0f};
  play::launch_firework(g);
  for (int i = 0; i < 3; ++i) run->tick();
  // A copy, not a reference, since the live position has to be compared with it after the pause.
  const Vec2 climbing = r.fireworks_show->fireworks.at(0).rocket_position;
  EXPECT_GT(climbing.y, 60.0f);
  ASSERT_EQ(r.play_state.kind, play::PlayStateKind::Flight);
  play::pause_game(g);
  ASSERT_TRUE(g.paused);
  // The generator is checked as well as the positions: a show or a set of speed lines still
  // running behind the pause would give itself away by its draws.
  const std::uint64_t rng = g.rng;
  const float timer = r.speed_lines_timer;
  const float distance = r.distance;
  for (int i = 0; i < 20; ++i) run->tick();
  EXPECT_EQ(r.distance, distance);
  EXPECT_EQ(r.fireworks_show->fireworks.at(0).rocket_position, climbing);
  EXPECT_EQ(r.speed_lines_timer, timer);
  EXPECT_EQ(g.rng, rng);
  play::resume_game(g);
  run->tick();
  EXPECT_GT(r.fireworks_show->fireworks.at(0).rocket_position.y, climbing.y);
}

TEST(SpeedLines, AFanOfWedgesFromStraightUpAroundTheCentre) {
  auto run = test::built_run(Skin::WayToSchool);
  Game& g = run->game();
  play::PlayScene& r = play_scene(g);
  const NodeHandle lines = test::child(g, r.effect_layer, play::kTagSpeedLines);
  play::set_visible(g, lines, true);
  // One step brings the timer to about 0.0867, past the 0.08 s at which the lines are redrawn, and
  // the redraw sets it back to 0.
  r.speed_lines_timer = 0.07f;
  g.rng = 0x9E3779B97F4A7C15;
  play::update_speed_lines(g);
  EXPECT_EQ(r.speed_lines_timer, 0.0f);
  const std::vector<Triangle>& fan = triangles_of(g, lines);
  // Two draws per wedge; the angle goes from 6.28318 down past 0.
  ASSERT_EQ(fan.size(), 52u);
  EXPECT_EQ(g.rng, advanced(0x9E3779B97F4A7C15, 104));
  // The first corner of a wedge lies at a varying distance from the centre, 131.96 here and about
  // 162.5 in the next; the other two lie on the outer circle of radius 402.265, 0.05 radians
  // apart.
  expect_points(fan[0], {{{-0.00066908286f, 131.959549f}, {-0.00203963066f, 402.265198f}, {20.1029205f, 401.762573f}}});
  expect_points(fan[1], {{{-15.6297264f, 161.714294f}, {-38.6987038f, 400.399445f}, {-18.6386299f, 401.83316f}}});
  expect_points(fan[51], {{{3.27042389f, 180.075684f}, {7.30448866f, 402.198883f}, {27.3969231f, 401.331146f}}});
  for (const Triangle& t : fan) {
    EXPECT_EQ(t.color, (ColorF{0.75f, 0.5f, 0.0f, 1.0f}));
    // Corner 1 is on the outer circle in every wedge, so its distance is the same whatever was
    // drawn; the inner corner's is not and cannot be tested this way.
    EXPECT_NEAR(std::hypot(t.points[1].x, t.points[1].y), 402.265198f, 0.001f);
  }
}

TEST(SpeedLines, RedrawnEveryFifthStepWhileShown) {
  auto run = test::built_run(Skin::WayToSchool);
  Game& g = run->game();
  play::PlayScene& r = play_scene(g);
  const NodeHandle lines = test::child(g, r.effect_layer, play::kTagSpeedLines);
  r.speed_lines_timer = 0.0f;
  // Hidden: the timer runs on, nothing is drawn.
  std::uint64_t rng = g.rng;
  // Ten hidden steps take the timer to about 0.1667. It is not set back while nothing is drawn,
  // which is why the first step after showing the node draws straight away.
  for (int i = 0; i < 10; ++i) play::update_speed_lines(g);
  EXPECT_EQ(g.rng, rng);
  EXPECT_GT(r.speed_lines_timer, 0.16f);
  EXPECT_TRUE(triangles_of(g, lines).empty());
  // Shown after 0.08 s or more: drawn at once, then on every fifth step.
  play::set_visible(g, lines, true);
  std::vector<int> drawn;
  for (int step = 1; step <= 11; ++step) {
    rng = g.rng;
    play::update_speed_lines(g);
    // A redraw consumes random numbers, so a changed generator state marks a step that drew. After
    // a redraw four steps reach only 0.0667 s and the fifth 0.0833 s, which gives steps 1, 6 and
    // 11.
    if (g.rng != rng) drawn.push_back(step);
  }
  EXPECT_EQ(drawn, (std::vector<int>{1, 6, 11}));
}

}  // namespace
}  // namespace q
