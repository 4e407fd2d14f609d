// The flight: launches from chosen angles and powers followed step by step,
// bounces and the rest, the step cap at every height (0 and -0 included),
// the zoom, kicks with the special modes, slow motion and hit-stop, and
// kiri's looping cruise sound. The expected values are the Part's formulas
// evaluated by hand in single precision.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "audio/audio_services.hpp"
#include "base/game_step.hpp"
#include "fixture.hpp"
#include "game/play/entry.hpp"
#include "game/play/flight.hpp"
#include "game/play/states.hpp"
#include "game/play/tags.hpp"
#include "game/scene_switch.hpp"
#include "node/action_pass.hpp"

namespace q {
namespace {

// A built run put into the flight through the entry actions, launched with
// the angle and power given.
std::unique_ptr<test::ReplayRun> launched(float angle, float power) {
  auto run = test::built_run(Skin::WayToSchool);
  Game& g = run->game();
  play::PlayScene& r = play_scene(g);
  stop_all_actions(g.nodes, r.play_root);
  // Without a cast nothing but the flight's own rules moves the character.
  r.cast.clear();
  r.chosen_angle = angle;
  r.chosen_power = power;
  play::set_play_state(g, play::PlayState{play::PlayStateKind::Flight});
  return run;
}

// The flight from a given state, high enough that the ground is far.
std::unique_ptr<test::ReplayRun> flying_at(float height, Vec2 velocity) {
  auto run = launched(45.0f, 50.0f);
  play::PlayScene& r = play_scene(run->game());
  r.height = height;
  r.velocity = velocity;
  return run;
}

struct StepValues {
  int step;
  float distance;
  float height;
  float vx;
  float vy;
};

TEST(PlayFlight, LaunchesFollowedToTheirRest) {
  struct Case {
    float angle;
    float power;
    std::vector<StepValues> steps;
    // The play_step call that finds the character at rest.
    int rest_call;
    float rest_distance;
  };
  const Case cases[] = {
      // Power 0: a fall from 0.75, bounces of 0.8 until both speeds vanish.
      {0.0f,
       0.0f,
       {{1, 0.0f, 0.7486388683319092f, 0.0f, -0.16333334147930145f},
        {23, 0.0f, 0.029972143471240997f, 0.0f, -3.756667375564575f},
        {24, 0.0f, 0.0f, 0.0f, 3.067246913909912f},
        {25, 0.0f, 0.049759671092033386f, 0.0f, 2.9039134979248047f}},
       250,
       0.0f},
      {45.0f,
       100.0f,
       {{1, 0.3535535931587219f, 1.1021921634674072f, 21.213214874267578f, 21.04985809326172f},
        {262, 92.6310806274414f, 0.0f, 16.970571517944336f, 17.245512008666992f}},
       1357,
       259.4228515625f},
      {30.0f,
       50.0f,
       {{1, 0.21650640666484833f, 0.8736388087272644f, 12.990384101867676f, 7.336661338806152f},
        {98, 21.217628479003906f, 0.0f, 10.39230728149414f, 6.738541603088379f}},
       549,
       61.40353012084961f},
      // Straight up: the converted angle leaves a trace of forward speed.
      {90.0f,
       100.0f,
       {{1, 5.74190778479533e-07f, 1.2486388683319092f, 3.44514446624089e-05f, 29.836666107177734f}},
       1892,
       0.0005913513596169651f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.angle << " degrees, power " << c.power);
    auto run = launched(c.angle, c.power);
    Game& g = run->game();
    const play::PlayScene& r = play_scene(g);
    EXPECT_EQ(r.height, 0.75f);
    EXPECT_EQ(r.launch_angle, c.angle);
    EXPECT_EQ(r.launch_power, c.power);
    std::size_t next = 0;
    for (int call = 1; call < c.rest_call; ++call) {
      play::play_step(g);
      ASSERT_EQ(r.play_state.kind, play::PlayStateKind::Flight) << "call " << call;
      if (next < c.steps.size() && c.steps[next].step == call) {
        const StepValues& v = c.steps[next++];
        EXPECT_EQ(r.distance, v.distance) << "step " << call;
        EXPECT_EQ(r.height, v.height) << "step " << call;
        EXPECT_EQ(r.velocity.x, v.vx) << "step " << call;
        EXPECT_EQ(r.velocity.y, v.vy) << "step " << call;
      }
    }
    EXPECT_EQ(next, c.steps.size());
    play::play_step(g);
    EXPECT_EQ(r.play_state.kind, play::PlayStateKind::Result);
    EXPECT_EQ(r.play_state.distance, c.rest_distance);
    EXPECT_EQ(r.play_state.angle, c.angle);
    EXPECT_EQ(r.play_state.power, c.power);
    EXPECT_EQ(r.velocity, (Vec2{0.0f, 0.0f}));
    // A distance beyond the stored best (none) becomes the best.
    if (c.rest_distance > 0.0f) {
      EXPECT_EQ(save_number(g.save_store, "best_record"), static_cast<double>(c.rest_distance));
    } else {
      EXPECT_FALSE(save_number(g.save_store, "best_record"));
    }
  }
}

TEST(PlayFlight, StepCapByHeightWithIeeeZeros) {
  constexpr float kNegativeZero = -0.0f;
  struct Case {
    float vx, vy, height, dt;
  };
  const Case cases[] = {
      {100.0f, 0.0f, 0.75f, 0.012799999676644802f},  // near the ground: 1.28 / 100
      {100.0f, 0.0f, 0.0f, 0.012799999676644802f},   // -8.2 / 0 is -inf: the near-ground cap
      {100.0f, 0.0f, kNegativeZero, kGameStep},      // -8.2 / -0 is +inf: an infinite cap
      {0.0f, 0.0f, 0.0f, kGameStep},
      {0.0f, 0.0f, kNegativeZero, kGameStep},
      {100.0f, 0.0f, 8.2f, kGameStep},  // k = -1: cap 2.304
      {200.0f, 0.0f, 8.2f, 0.011519999243319035f},
      {300.0f, 0.0f, 4.1f, 0.00426666671410203f},  // k = -2: cap 1.28
      {50.0f, 20.0f, 20.0f, kGameStep},
      // Either side of k = -1.8 (height 8.2 / 1.8 = 4.5556): just above it
      // the cap is 1.28 x (-1.7826087 + 2.8) = 1.3022608, just below 1.28.
      {300.0f, 0.0f, 4.6f, 0.004340869374573231f},
      {300.0f, 0.0f, 4.5f, 0.00426666671410203f},
      // The vertical speed counts by its size: 1.28 / (100 + 0.16333334).
      {0.0f, 100.0f, 0.75f, 0.012779127806425095f},
      {0.0f, -100.0f, 0.75f, 0.012779127806425095f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.vx << ", " << c.vy << " at " << c.height
                                    << (std::signbit(c.height) ? " (-0)" : ""));
    EXPECT_EQ(play::free_flight_step(c.vx, c.vy, c.height), c.dt);
  }
  // Through the step: at height -0 with vx 100 the character moves 100 / 60.
  for (const float h : {0.0f, kNegativeZero}) {
    auto run = flying_at(h, Vec2{100.0f, 5.0f});
    play::play_step(run->game());
    EXPECT_EQ(play_scene(run->game()).distance, std::signbit(h) ? 100.0f * kGameStep : 1.2799999713897705f);
  }
}

TEST(PlayFlight, ZoomByHeight) {
  struct Case {
    float height;
    bool touched;
    float scale_before;
    float zoom;
  };
  const Case cases[] = {
      {1.0f, false, 1.0f, 1.0f},
      {2.4999f, false, 1.0f, 1.0f},
      {2.5f, false, 1.0f, 1.0f},
      {3.7f, false, 1.0f, 0.6756756901741028f},
      {5.0f, false, 0.5f, 0.5f},
      {10.0f, false, 1.0f, 0.25f},
      {40.0f, false, 1.0f, 0.25f},
      {5.0f, true, 0.5f, 1.0f},
      {1.0f, false, 1.5f, 1.4900000095367432f},
      {5.0f, true, 1.0f, 1.0f},
      // From a scale above 1 the height alone decides: at 2.5 the zoom is
      // 1 / (0.4 x 2.5), just below it the scale shrinks by 0.01.
      {2.5f, false, 1.5f, 1.0f},
      {2.4999f, false, 1.5f, 1.4900000095367432f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    EXPECT_EQ(play::flight_zoom(c.height, c.touched, c.scale_before), c.zoom);
  }
  // Both zooming layers take it, around 30 % across the bottom; the far
  // background does not zoom.
  auto run = launched(45.0f, 100.0f);
  Game& g = run->game();
  const play::PlayScene& r = play_scene(g);
  for (int i = 0; i < 6; ++i) play::play_step(g);
  for (const NodeHandle layer : {r.world_layer, r.near_background}) {
    EXPECT_EQ(test::node_of(g, layer).scale, (Vec2{0.8857963681221008f, 0.8857963681221008f}));
    EXPECT_EQ(test::node_of(g, layer).anchor, (Vec2{0.3f, 0.0f}));
  }
  EXPECT_EQ(test::node_of(g, r.far_background).scale, (Vec2{1.0f, 1.0f}));
  // Six steps of 1/60 x 21.213215 x 30 degrees turn the picture.
  EXPECT_EQ(test::node_of(g, r.flyer_body_node).rotation, (Vec2{63.63964080810547f, 63.63964080810547f}));
}

TEST(PlayFlight, SpinOfThePicture) {
  // High up a step is 1/60 s: the picture turns by 1/60 x vx x 30 degrees,
  // at most 30, and stays within 0 to 360.
  struct Case {
    float spin;
    float vx;
    float spin_after;
  };
  const Case cases[] = {
      {0.0f, 50.0f, 25.0000019f},  // 1/60 x 50 x 30, below the cap
      {0.0f, 100.0f, 30.0f},       // 50 degrees capped at 30
      {350.0f, 100.0f, 20.0f},     // 380 wraps
      {0.0f, -5.0f, 357.5f},       // backwards: -2.5 + 360
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.spin << " at vx " << c.vx);
    auto run = flying_at(20.0f, Vec2{c.vx, 0.0f});
    play::PlayScene& r = play_scene(run->game());
    r.spin = c.spin;
    play::play_step(run->game());
    EXPECT_EQ(r.spin, c.spin_after);
  }
}

TEST(PlayFlight, TheCrashGaugeFollowsTheHeightAndTheIcon) {
  // Every step asks the gauge with height <= 10 and vy < 0; the aerial icon
  // takes the state's colour and tilt. Level flight keeps the height.
  struct Case {
    float height;
    float vy;
    std::int32_t state;
    bool available;
    Color3 icon;
    float rotation;
  };
  const Case cases[] = {
      {10.0f, 0.0f, 2, true, {102, 102, 255}, -10.0f},  // 10 is low; vy 0 is not falling
      {10.01f, 0.0f, 3, false, {204, 204, 204}, 0.0f},
      {5.0f, -1.0f, 0, true, {255, 102, 102}, 10.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.height << " vy " << c.vy);
    auto run = flying_at(c.height, Vec2{10.0f, c.vy});
    Game& g = run->game();
    play::PlayScene& r = play_scene(g);
    r.flat_flight = true;
    play::play_step(g);
    EXPECT_EQ(r.crash_gauge_state, c.state);
    EXPECT_EQ(r.aerial_crash_available, c.available);
    EXPECT_EQ(test::node_of(g, r.aerial_icon).color, c.icon);
    EXPECT_EQ(test::node_of(g, r.aerial_icon).rotation, (Vec2{c.rotation, c.rotation}));
  }
}

TEST(PlayFlight, KicksBySpecialMode) {
  struct Case {
    std::int32_t mode;
    float gauge;
    Vec2 velocity;
    float gauge_after;
    std::int32_t mode_after;
    float slow_steps;
  };
  // A kick of 20 at 45 degrees from (10, -5): the downward speed turns up.
  const Case cases[] = {
      {99, 0.0f, Vec2{24.14214324951172f, 19.142127990722656f}, 0.0f, 99, 0.0f},
      {0, 25.0f, Vec2{38.28428649902344f, 33.28425598144531f}, 15.0f, 0, 30.0f},   // misato: doubled
      {0, 10.0f, Vec2{38.28428649902344f, 33.28425598144531f}, 0.0f, 99, 30.0f},   // her gauge used up
      {1, 50.0f, Vec2{22.727928161621094f, 17.727914810180664f}, 54.0f, 1, 0.0f},  // touko charging: x 0.9
      {1, 60.0f, Vec2{24.14214324951172f, 19.142127990722656f}, 60.0f, 1, 0.0f},   // full: unchanged
      // 58 + 0.2 x 20 = 62 goes past the cap: the gauge stops at 60.
      {1, 58.0f, Vec2{22.727928161621094f, 17.727914810180664f}, 60.0f, 1, 0.0f},
      {1, 59.9f, Vec2{22.727928161621094f, 17.727914810180664f}, 60.0f, 1, 0.0f},  // just below full
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " gauge " << c.gauge);
    auto run = flying_at(5.0f, Vec2{10.0f, -5.0f});
    Game& g = run->game();
    play::PlayScene& r = play_scene(g);
    r.special_mode = static_cast<play::SpecialMode>(c.mode);
    r.mode_gauge = c.gauge;
    play::apply_kick(g, 20.0f, 45.0f);
    EXPECT_EQ(r.velocity, c.velocity);
    EXPECT_EQ(r.mode_gauge, c.gauge_after);
    EXPECT_EQ(r.special_mode, static_cast<play::SpecialMode>(c.mode_after));
    EXPECT_EQ(r.slow_steps, c.slow_steps);
    if (c.mode == 0) {
      EXPECT_EQ(r.slow_step, 1.0f);
    }
    EXPECT_EQ(r.kick_count, 1u);
  }
}

TEST(PlayFlight, ToukosChargeIsReleasedNearTheGround) {
  // Sinking slowly (vx < 2, vy <= 0) below vy^2 x 0.10204081: the charge of
  // 40 goes off as a kick at 45 degrees, itself charged (x 0.9).
  auto run = flying_at(0.001f, Vec2{1.0f, -0.1f});
  Game& g = run->game();
  play::PlayScene& r = play_scene(g);
  r.special_mode = play::SpecialMode::Touko;
  r.mode_gauge = 40.0f;
  play::play_step(g);
  EXPECT_EQ(r.special_mode, play::SpecialMode::None);
  EXPECT_EQ(r.mode_gauge, 0.0f);
  EXPECT_EQ(r.kick_count, 1u);
  EXPECT_EQ(r.velocity.x, 26.45585823059082f);
  // start_slow_motion's 60 steps, one of them spent in this step.
  EXPECT_EQ(r.slow_steps, 59.0f);
  EXPECT_GT(r.height, 0.2f);
  // 0.001 + 0.2, then one slow-motion step of dt = slow_step = 1 / (60 x
  // |(26.455858, 25.55583)|) = 0.00045310386 at vy 25.55583.
  EXPECT_EQ(r.height, 0.212578446f);
  const Node& fan = test::node_of(g, test::child(g, r.flyer_node, play::kTagLightFan));
  EXPECT_TRUE(fan.visible);
  EXPECT_EQ(fan.scale, (Vec2{0.5f, 0.5f}));
  const Node& ring = test::node_of(g, test::child(g, r.flyer_node, play::kTagKickRing));
  EXPECT_EQ(ring.position, (Vec2{0.0f, -10.0f}));
  EXPECT_EQ(ring.color, (Color3{255, 127, 0}));
  EXPECT_EQ(test::node_of(g, test::child(g, r.flyer_node, play::kTagSlashSign)).rotation, (Vec2{135.0f, 135.0f}));
  // The burst took the flyer's Actions off; the tint back to white runs.
  EXPECT_EQ(test::node_of(g, r.flyer_node).actions.size(), 1u);
  // Not while the aerial crash runs, nor in slow motion.
  for (const bool crash_running : {true, false}) {
    auto held = flying_at(0.001f, Vec2{1.0f, -0.1f});
    play::PlayScene& h = play_scene(held->game());
    h.special_mode = play::SpecialMode::Touko;
    h.mode_gauge = 40.0f;
    h.aerial_crash_idle = !crash_running;
    if (!crash_running) h.slow_steps = 1.0f;
    play::play_step(held->game());
    EXPECT_EQ(h.special_mode, play::SpecialMode::Touko);
    EXPECT_EQ(h.mode_gauge, 40.0f);
  }
  // Each condition on both sides of its bound.
  struct Condition {
    const char* name;
    Vec2 velocity;
    float height;
    float slow_steps;
    bool flat;
    bool released;
  };
  const Condition conditions[] = {
      {"vx just below 2", {1.99f, -0.1f}, 0.001f, 0.0f, false, true},
      {"vx 2", {2.0f, -0.1f}, 0.001f, 0.0f, false, false},
      {"level on the ground", {1.0f, 0.0f}, 0.0f, 0.0f, false, true},
      {"just rising", {1.0f, 0.001f}, 0.0f, 0.0f, false, false},
      // vy -10: vy^2 x 0.10204081 = 10.204081, so the height bound is 5.
      {"just below 5", {1.0f, -10.0f}, 4.99f, 0.0f, false, true},
      {"at 5", {1.0f, -10.0f}, 5.0f, 0.0f, false, false},
      // vy -1: the bound is 0.10204081.
      {"at the sinking bound", {1.0f, -1.0f}, 0.10204081f, 0.0f, false, true},
      {"above the sinking bound", {1.0f, -1.0f}, 0.1021f, 0.0f, false, false},
      {"less than one slow step left", {1.0f, -0.1f}, 0.001f, 0.99f, false, true},
      {"flat flight", {1.0f, -0.1f}, 0.001f, 0.0f, true, false},
  };
  for (const Condition& k : conditions) {
    SCOPED_TRACE(k.name);
    auto held = flying_at(k.height, k.velocity);
    play::PlayScene& h = play_scene(held->game());
    h.special_mode = play::SpecialMode::Touko;
    h.mode_gauge = 40.0f;
    h.slow_steps = k.slow_steps;
    h.slow_step = kGameStep;
    h.flat_flight = k.flat;
    play::play_step(held->game());
    EXPECT_EQ(h.special_mode, k.released ? play::SpecialMode::None : play::SpecialMode::Touko);
    EXPECT_EQ(h.mode_gauge, k.released ? 0.0f : 40.0f);
  }
}

TEST(PlayFlight, KicksWithoutTouchingTheGroundUnlockTheirAchievements) {
  for (const bool no_records : {false, true}) {
    auto run = flying_at(50.0f, Vec2{10.0f, 0.0f});
    Game& g = run->game();
    play_scene(g).no_records = no_records;
    std::vector<std::array<bool, 3>> seen;
    for (int kick = 1; kick <= 10; ++kick) {
      play::apply_kick(g, 1.0f, 120.0f);
      seen.push_back({test::unlocked(g, 26), test::unlocked(g, 27), test::unlocked(g, 28)});
    }
    const bool on = !no_records;
    EXPECT_EQ(seen[2], (std::array<bool, 3>{false, false, false}));
    EXPECT_EQ(seen[3], (std::array<bool, 3>{on, false, false}));
    EXPECT_EQ(seen[4], (std::array<bool, 3>{on, false, false}));
    EXPECT_EQ(seen[5], (std::array<bool, 3>{on, on, false}));
    EXPECT_EQ(seen[8], (std::array<bool, 3>{on, on, false}));
    EXPECT_EQ(seen[9], (std::array<bool, 3>{on, on, on}));
  }
  // A ground contact starts the count again.
  auto run = flying_at(0.01f, Vec2{10.0f, -5.0f});
  Game& g = run->game();
  play_scene(g).kick_count = 7;
  play::play_step(g);
  EXPECT_EQ(play_scene(g).kick_count, 0u);
  // A kick above 90 degrees leaves a negative vx.
  play::apply_kick(g, 20.0f, 120.0f);
  EXPECT_EQ(play_scene(g).velocity.x, 8.0f + -9.999972343444824f);
}

TEST(PlayFlight, SlowMotionAndHitStop) {
  // start_slow_motion at speed 5: slow_step 1/300, then a step of m =
  // max(3, 9.8/300 + 4).
  {
    auto run = flying_at(5.0f, Vec2{3.0f, 4.0f});
    Game& g = run->game();
    play::PlayScene& r = play_scene(g);
    play::start_slow_motion(g);
    EXPECT_EQ(r.slow_steps, 60.0f);
    EXPECT_EQ(r.slow_step, 0.0033333334140479565f);
    play::play_step(g);
    EXPECT_EQ(r.slow_steps, 59.0f);
    EXPECT_EQ(r.distance, 0.009999999776482582f);
    EXPECT_EQ(r.height, 5.013278961181641f);
    EXPECT_EQ(r.velocity.y, 3.9673333168029785f);
  }
  // At rest the quotient is infinite and slow_step is the base step.
  {
    auto run = flying_at(5.0f, Vec2{0.0f, 0.0f});
    play::start_slow_motion(run->game());
    EXPECT_EQ(play_scene(run->game()).slow_step, kGameStep);
  }
  // Hit-stop: nothing moves while the count runs down; the HUD still steps.
  {
    auto run = flying_at(3.0f, Vec2{10.0f, 2.0f});
    Game& g = run->game();
    play::PlayScene& r = play_scene(g);
    play::play_step(g);
    const float d = r.distance, h = r.height, spin = r.spin;
    const Vec2 v = r.velocity;
    const std::uint32_t hud = r.hud_counter;
    r.slow_steps = 45.0f;
    r.slow_step = 0.0f;
    for (int i = 0; i < 3; ++i) play::play_step(g);
    EXPECT_EQ(r.slow_steps, 42.0f);
    EXPECT_EQ((std::array<float, 3>{r.distance, r.height, r.spin}), (std::array<float, 3>{d, h, spin}));
    EXPECT_EQ(r.velocity, v);
    EXPECT_EQ(r.hud_counter, (hud + 3) % 5);
    // Through the last of the 45 steps nothing moves; the step after, the
    // flight goes on at 1/60 s (near the ground the cap is 1.28 / 10).
    for (int i = 0; i < 42; ++i) play::play_step(g);
    EXPECT_EQ(r.slow_steps, 0.0f);
    EXPECT_EQ(r.distance, d);
    play::play_step(g);
    EXPECT_EQ(r.distance, d + 10.0f * kGameStep);
  }
  // Slow motion led by vx: m = max(50, 9.8 x 1 + 0), dt = 0.08 / 50.
  {
    auto run = flying_at(5.0f, Vec2{50.0f, 0.0f});
    Game& g = run->game();
    play::PlayScene& r = play_scene(g);
    r.slow_steps = 10.0f;
    r.slow_step = 1.0f;
    play::play_step(g);
    EXPECT_EQ(r.distance, 50.0f * 0.0016f);
  }
  // A base step of 0 would divide by zero: one slow step per game step.
  {
    auto run = flying_at(5.0f, Vec2{10.0f, 2.0f});
    Game& g = run->game();
    play::PlayScene& r = play_scene(g);
    r.base_step = 0.0f;
    r.slow_steps = 10.0f;
    r.slow_step = 1.0f;
    play::play_step(g);
    EXPECT_EQ(r.slow_steps, 9.0f);
    EXPECT_TRUE(std::isfinite(r.distance));
    // misato's kick slow motion: dt = 0.08 / max(10, 9.8 + 2).
    EXPECT_EQ(r.distance, 10.0f * 0.006779660936444998f);
  }
}

TEST(PlayFlight, BouncesAndTheEndOfTheRun) {
  // A normal bounce keeps 0.8 of the speed, miki's 1.1 with 45 steps of
  // hit-stop and her squash.
  for (const bool miki : {false, true}) {
    SCOPED_TRACE(miki ? "miki" : "normal");
    auto run = flying_at(0.01f, Vec2{10.0f, -5.0f});
    Game& g = run->game();
    play::PlayScene& r = play_scene(g);
    r.special_flags = {true, true, true, true};
    if (miki) {
      r.special_mode = play::SpecialMode::Miki;
      r.mode_gauge = 10.0f;
    }
    play::play_step(g);
    EXPECT_EQ(r.height, 0.0f);
    EXPECT_EQ(r.distance, 0.1666666716337204f);
    EXPECT_FALSE(r.special_flags[1]);  // misato's flag
    EXPECT_TRUE(r.special_flags[0]);
    EXPECT_EQ(test::node_of(g, r.world_layer).scale, (Vec2{1.0f, 1.0f}));
    if (!miki) {
      EXPECT_EQ(r.velocity, (Vec2{8.0f, 4.015649318695068f}));
      EXPECT_EQ(r.slow_steps, 0.0f);
      continue;
    }
    EXPECT_EQ(r.velocity, (Vec2{11.0f, 5.521518230438232f}));
    EXPECT_EQ(r.mode_gauge, 4.0f);
    EXPECT_EQ(r.slow_steps, 45.0f);
    EXPECT_EQ(r.slow_step, 0.0f);
    EXPECT_EQ(r.squash_counter, 1);
    EXPECT_EQ(test::node_of(g, r.flyer_node).scale, (Vec2{1.0392295122146606f, 0.9607704877853394f}));
    EXPECT_EQ(test::node_of(g, r.flyer_body_node).position, (Vec2{0.0f, -20.0f}));
    const Node& boost = test::node_of(g, test::child(g, r.flyer_node, play::kTagBoostSign));
    EXPECT_TRUE(boost.visible);
    EXPECT_EQ(boost.position, (Vec2{-50.0f, 50.0f}));
    // The squash ends after 40 steps: scale 1, picture back, boost hidden.
    // At its 40th step a = 50 x sin(180 degrees) is all but 0.
    for (int i = 0; i < 39; ++i) play::play_step(g);
    EXPECT_EQ(r.squash_counter, 40);
    EXPECT_EQ(test::node_of(g, r.flyer_node).scale, (Vec2{1.00000131f, 0.999998689f}));
    EXPECT_TRUE(test::node_of(g, test::child(g, r.flyer_node, play::kTagBoostSign)).visible);
    play::play_step(g);
    EXPECT_EQ(r.squash_counter, -1);
    EXPECT_EQ(test::node_of(g, r.flyer_node).scale, (Vec2{1.0f, 1.0f}));
    EXPECT_EQ(test::node_of(g, r.flyer_body_node).position, (Vec2{0.0f, 0.0f}));
    EXPECT_FALSE(test::node_of(g, test::child(g, r.flyer_node, play::kTagBoostSign)).visible);
  }
  // The end test: height exactly 0 (either zero) and both speeds below
  // 0.0001, signed: a backward vx passes. The bound is compared in double:
  // the float 0.0001f lies below it.
  struct End {
    float height;
    Vec2 velocity;
    bool ends;
  };
  const End ends[] = {
      {0.0f, Vec2{-5.0f, 0.0f}, true},      {-0.0f, Vec2{0.00009f, 0.00009f}, true},
      {0.0f, Vec2{0.0001f, 0.0001f}, true}, {0.0f, Vec2{0.00011f, 0.0f}, false},
      {0.0f, Vec2{0.0f, 0.00011f}, false},  {1e-30f, Vec2{0.0f, 0.0f}, false},
      {0.0f, Vec2{-5.0f, -3.0f}, true},
  };
  for (const End& e : ends) {
    SCOPED_TRACE(testing::Message() << e.height << " " << e.velocity.x << " " << e.velocity.y);
    for (const bool no_records : {false, true}) {
      auto run = flying_at(e.height, e.velocity);
      Game& g = run->game();
      play::PlayScene& r = play_scene(g);
      r.no_records = no_records;
      play::play_step(g);
      EXPECT_EQ(r.play_state.kind, e.ends && !no_records ? play::PlayStateKind::Result : play::PlayStateKind::Flight);
      if (e.ends) {
        EXPECT_EQ(r.velocity, (Vec2{0.0f, 0.0f}));
      }
    }
  }
  // vx is cut to 128 at every step.
  auto run = flying_at(50.0f, Vec2{500.0f, 0.0f});
  play::play_step(run->game());
  EXPECT_EQ(play_scene(run->game()).velocity.x, 128.0f);
  EXPECT_EQ(play_scene(run->game()).distance, 2.133333444595337f);
}

// Stands for a started stream; the mixer's voice list is what the tests read.
class SilentOutput final : public AudioOutput {};

void give_audio_output(Game& g) {
  g.audio.mixer->set_output_format(2, 48000);
  g.audio.output = std::make_unique<SilentOutput>();
}

// The looping effects in the mixer (the music aside), by id.
std::vector<std::uint32_t> looping_voices(const Game& g) {
  std::vector<std::uint32_t> ids;
  for (const Voice& v : g.audio.mixer->voices()) {
    if (v.looping && !v.is_music) ids.push_back(v.voice_id);
  }
  return ids;
}

// The volumes of the voices of one sound in the mixer.
std::vector<float> volumes_of(Game& g, std::string_view path) {
  const std::shared_ptr<const Sound> sound = get_sound(g.audio, asset_reader(g.assets), path);
  EXPECT_TRUE(sound) << path << " is not in the package";
  std::vector<float> volumes;
  for (const Voice& v : g.audio.mixer->voices()) {
    if (sound && v.sound == sound) volumes.push_back(v.volume);
  }
  return volumes;
}

TEST(PlayFlight, BounceImpactSounds) {
  // From height 0 one step of 1/60 s reaches the ground; vy' is the speed
  // at ground level, |vy|, and a normal bounce keeps 0.8 of each component.
  // Each sound plays at 0.1 x component, at most 1, from 0.03 up.
  struct Case {
    const char* name;
    bool miki;
    Vec2 velocity;
    std::vector<float> se07;
    std::vector<float> se14;
  };
  const Case cases[] = {
      // 0.8 x 0.375 = 0.3 (0.30000001 in single precision): 0.03 plays.
      {"vx at the bound, vy past the cap", false, {0.375f, -20.0f}, {0.0300000012f}, {1.0f}},
      {"vx just below the bound", false, {0.37f, -0.5f}, {}, {0.0400000006f}},
      {"vy below the bound", false, {20.0f, -0.3f}, {1.0f}, {}},
      // miki's bounce has its own sound instead; her last 6 points end the mode.
      {"miki", true, {20.0f, -20.0f}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto run = flying_at(0.0f, c.velocity);
    Game& g = run->game();
    give_audio_output(g);
    play::PlayScene& r = play_scene(g);
    if (c.miki) {
      r.special_mode = play::SpecialMode::Miki;
      r.mode_gauge = 6.0f;
    }
    play::play_step(g);
    EXPECT_EQ(volumes_of(g, "seogg/se07.ogg"), c.se07);
    EXPECT_EQ(volumes_of(g, "seogg/se14.ogg"), c.se14);
    EXPECT_EQ(volumes_of(g, "seogg/se19.ogg").size(), c.miki ? 1u : 0u);
    if (c.miki) {
      EXPECT_EQ(r.mode_gauge, 0.0f);
      EXPECT_EQ(r.special_mode, play::SpecialMode::None);
    }
  }
}

// kiri's mode above 2.3 starts the level flight with its looping sound.
std::unique_ptr<test::ReplayRun> cruising() {
  auto run = flying_at(3.0f, Vec2{20.0f, 5.0f});
  Game& g = run->game();
  give_audio_output(g);
  play::PlayScene& r = play_scene(g);
  r.special_mode = play::SpecialMode::Kiri;
  r.mode_gauge = 60.0f;
  r.flat_flight = true;
  r.saved_velocity = Vec2{20.0f, 5.0f};
  play::play_step(g);
  return run;
}

std::string gauge_text(const Game& g, NodeHandle label) {
  const auto* c = std::get_if<BitmapLabelContent>(&test::node_of(g, label).node_content);
  return c ? c->text : "<not a bitmap label>";
}

TEST(PlayCruise, TheWindLinesRunAndWrap) {
  // From x 0 the three lines move left by 6.6, 13.2 and 19.8 a step (in
  // double, stored single) and jump back to 0 at -65.9999962, -131.9999924
  // and -197.9999924: the third at its tenth step (-198.000015), the others
  // at their eleventh (-65.9999924 and -131.999985 stay short of theirs).
  auto run = cruising();
  Game& g = run->game();
  play::PlayScene& r = play_scene(g);
  const auto line_x = [&](std::int32_t tag) {
    return test::node_of(g, test::child(g, r.wind_lines_node, tag)).position.x;
  };
  EXPECT_EQ((std::array<float, 3>{line_x(0), line_x(1), line_x(2)}),
            (std::array<float, 3>{-6.5999999f, -13.1999998f, -19.7999992f}));
  for (int i = 0; i < 9; ++i) play::play_step(g);
  EXPECT_EQ(r.wobble_counter, 10);
  EXPECT_EQ((std::array<float, 3>{line_x(0), line_x(1), line_x(2)}),
            (std::array<float, 3>{-65.9999924f, -131.999985f, 0.0f}));
  play::play_step(g);
  EXPECT_EQ((std::array<float, 3>{line_x(0), line_x(1), line_x(2)}), (std::array<float, 3>{0.0f, 0.0f, -19.7999992f}));
}

TEST(PlayCruise, TheLevelFlightAndItsLoopingSound) {
  auto run = cruising();
  Game& g = run->game();
  play::PlayScene& r = play_scene(g);
  EXPECT_TRUE(r.cruise);
  EXPECT_EQ(r.height, 2.3f);
  EXPECT_EQ(r.velocity, (Vec2{55.0f, 0.0f}));
  EXPECT_EQ(r.distance, 55.0f * kGameStep);
  EXPECT_TRUE(test::node_of(g, r.wind_lines_node).visible);
  EXPECT_TRUE(test::node_of(g, r.mode_gauge_label).visible);
  ASSERT_NE(r.cruise_voice, 0u);
  EXPECT_EQ(looping_voices(g), std::vector<std::uint32_t>{r.cruise_voice});
  // The single-precision 2.3 is not above 2.3: the gauge drains by
  // 55 x 0.06 / 60 and the label shows it rounded, three digits.
  play::play_step(g);
  EXPECT_EQ(r.mode_gauge, 59.94499969482422f);
  EXPECT_EQ(r.gauge_label_value, 60.0f);
  EXPECT_EQ(gauge_text(g, r.mode_gauge_label), "060");
  EXPECT_EQ(r.wobble_counter, 2);
  // The picture bobs by 60 x sin(k x 9 degrees).
  EXPECT_EQ(test::node_of(g, r.flyer_body_node).position.y, 18.5410042f);
  // 59.55 - 0.055 = 59.495 rounds to 59.
  r.mode_gauge = 59.55f;
  play::play_step(g);
  EXPECT_EQ(r.gauge_label_value, 59.0f);
  EXPECT_EQ(gauge_text(g, r.mode_gauge_label), "059");
  // Climbing above 2.3 again restarts the cruise: the old voice stops first.
  const std::uint32_t first = r.cruise_voice;
  r.height = 2.5f;
  play::play_step(g);
  ASSERT_NE(r.cruise_voice, first);
  EXPECT_EQ(looping_voices(g), std::vector<std::uint32_t>{r.cruise_voice});
  // The gauge used up: the saved velocity back, the look and the sound off.
  r.mode_gauge = 0.01f;
  play::play_step(g);
  EXPECT_FALSE(r.cruise);
  EXPECT_FALSE(r.flat_flight);
  EXPECT_EQ(r.special_mode, play::SpecialMode::None);
  EXPECT_EQ(r.mode_gauge, 0.0f);
  EXPECT_EQ(r.velocity.x, 20.0f);
  EXPECT_EQ(r.wobble_counter, -1);
  EXPECT_FALSE(test::node_of(g, r.wind_lines_node).visible);
  EXPECT_FALSE(test::node_of(g, r.mode_gauge_label).visible);
  EXPECT_EQ(test::node_of(g, r.flyer_body_node).position, (Vec2{0.0f, 0.0f}));
  EXPECT_TRUE(looping_voices(g).empty());
}

TEST(PlayCruise, TheSoundNeverOutlivesItsCruise) {
  // A new flight during a cruise: the voice stops and the look resets.
  {
    auto run = cruising();
    Game& g = run->game();
    play::PlayScene& r = play_scene(g);
    ASSERT_EQ(looping_voices(g).size(), 1u);
    play::start_flight(g);
    EXPECT_TRUE(looping_voices(g).empty());
    EXPECT_EQ(r.cruise_voice, 0u);
    EXPECT_FALSE(r.cruise);
    EXPECT_EQ(r.wobble_counter, -1);
    EXPECT_FALSE(test::node_of(g, r.wind_lines_node).visible);
    EXPECT_FALSE(test::node_of(g, r.mode_gauge_label).visible);
  }
  // The run dropped by a scene switch during a cruise.
  {
    auto run = cruising();
    Game& g = run->game();
    ASSERT_EQ(looping_voices(g).size(), 1u);
    switch_scene(g, SceneTarget{Scene::Title});
    EXPECT_TRUE(looping_voices(g).empty());
  }
}

std::string charmap_text(const Game& g, NodeHandle label) {
  const auto* c = std::get_if<CharMapLabelContent>(&test::node_of(g, label).node_content);
  return c ? c->text : "<not a character map>";
}

// The HUD is rewritten on every fifth step: after five steps of flat flight
// (no gravity: the height moves by vy / 60 a step) its labels show the state.
std::unique_ptr<test::ReplayRun> level_flight(float height, Vec2 velocity, float distance) {
  auto run = flying_at(height, velocity);
  play::PlayScene& r = play_scene(run->game());
  r.flat_flight = true;
  r.distance = distance;
  return run;
}

void five_steps(Game& g) {
  for (int i = 0; i < 5; ++i) play::play_step(g);
}

TEST(PlayFlightHud, DistanceHeightAndSpeedWithTheirAchievements) {
  struct Case {
    float height;
    Vec2 velocity;
    std::int32_t speedometer_mode;
    bool no_records;
    const char* height_text;
    const char* speed_text;
    float arrow_rotation;
    std::array<bool, 4> achievements;  // 22 to 25
  };
  const Case cases[] = {
      {50.0f, Vec2{30.0f, -4.0f}, 0, false, "49.67:", " 30.00:/;", 0.0f, {true, false, false, false}},
      {50.0f, Vec2{30.0f, -4.0f}, 1, false, "49.67:", "  4.00:/;", 90.0f, {true, false, false, false}},
      {50.0f, Vec2{30.0f, 4.0f}, 1, false, "50.33:", "  4.00:/;", -90.0f, {true, false, false, false}},
      {50.0f, Vec2{30.0f, -4.0f}, 2, false, "49.67:", " 30.27:/;", 7.5946431159973145f, {true, false, false, false}},
      {100.0f, Vec2{90.0f, 0.0f}, 0, false, "100.00:", " 90.00:/;", 0.0f, {true, true, true, false}},
      {400.0f, Vec2{27.7f, 0.0f}, 0, false, "400.00:", " 27.70:/;", 0.0f, {false, false, true, true}},
      {400.0f, Vec2{90.0f, 0.0f}, 0, true, "400.00:", " 90.00:/;", 0.0f, {false, false, false, false}},
      // Each bound at its value and just below it.
      {332.6f, Vec2{27.8f, 0.0f}, 0, false, "332.60:", " 27.80:/;", 0.0f, {true, false, true, true}},
      {332.5f, Vec2{83.3f, 0.0f}, 0, false, "332.50:", " 83.30:/;", 0.0f, {true, true, true, false}},
      {99.9f, Vec2{83.2f, 0.0f}, 0, false, "99.90:", " 83.20:/;", 0.0f, {true, false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.height << " " << c.velocity.x << " " << c.velocity.y << " mode "
                                    << c.speedometer_mode);
    auto run = level_flight(c.height, c.velocity, 10.0f);
    Game& g = run->game();
    play::PlayScene& r = play_scene(g);
    r.speedometer_mode = static_cast<play::SpeedometerMode>(c.speedometer_mode);
    r.no_records = c.no_records;
    test::set_label_pair_red(g, r.record_label);
    play::play_step(g);
    // Nothing is rewritten before the fifth step.
    EXPECT_NE(charmap_text(g, r.speed_label), c.speed_text);
    for (int i = 0; i < 4; ++i) play::play_step(g);
    EXPECT_EQ(charmap_text(g, r.height_label), c.height_text);
    EXPECT_TRUE(test::node_of(g, r.height_marker).visible);
    EXPECT_EQ(charmap_text(g, r.speed_label), c.speed_text);
    if (c.speedometer_mode != 0) {
      EXPECT_FLOAT_EQ(test::node_of(g, r.speed_arrow).rotation.x, c.arrow_rotation);
    }
    EXPECT_EQ((std::array<bool, 4>{test::unlocked(g, 22), test::unlocked(g, 23), test::unlocked(g, 24),
                                   test::unlocked(g, 25)}),
              c.achievements);
    // Above 14 the flyer is hidden; the height marker stands in.
    EXPECT_FALSE(test::node_of(g, r.flyer_node).visible);
  }
}

TEST(PlayFlightHud, TheFlyerUpTo14AndTheMarkerAbove12_9) {
  struct Case {
    float height;
    bool flyer_shown;
    bool marker_shown;
  };
  const Case cases[] = {{12.9f, true, false}, {12.91f, true, true}, {14.0f, true, true}, {14.01f, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    auto run = level_flight(c.height, Vec2{10.0f, 0.0f}, 0.0f);
    Game& g = run->game();
    play::PlayScene& r = play_scene(g);
    five_steps(g);
    EXPECT_EQ(test::node_of(g, r.flyer_node).visible, c.flyer_shown);
    if (c.flyer_shown) {
      EXPECT_EQ(test::node_of(g, r.flyer_node).position.y, 100.0f * c.height);
    }
    EXPECT_EQ(test::node_of(g, r.height_marker).visible, c.marker_shown);
  }
}

TEST(PlayFlight, TheHeroineStaysInSightUpTo1350) {
  // At x -1 she is drawn at (-1 - distance) x 100: shown while above -1350.
  for (const auto& [distance, shown] : {std::pair{12.49f, true}, std::pair{12.5f, false}}) {
    auto run = level_flight(5.0f, Vec2{0.0f, 0.0f}, distance);
    Game& g = run->game();
    play::PlayScene& r = play_scene(g);
    r.heroine.x = -1.0f;
    play::play_step(g);
    EXPECT_EQ(test::node_of(g, r.heroine.outer_node).visible, shown) << distance;
  }
}

TEST(PlayFlightHud, TheRecordLabelAndItsMark) {
  struct Case {
    float distance;
    float best;
    const char* text;
    bool red;
  };
  const Case cases[] = {
      {1234.5f, 5000.0f, "  1234.50:", false},
      {1234.5f, 1234.5f, "  1234.50:", true},  // equal to the best counts
      {2000000.0f, 5000.0f, "1000000.00:", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    auto run = level_flight(5.0f, Vec2{0.0f, 0.0f}, c.distance);
    Game& g = run->game();
    play::PlayScene& r = play_scene(g);
    r.best_record = c.best;
    five_steps(g);
    EXPECT_EQ(charmap_text(g, test::child(g, r.record_label, play::kTagRecordValue)), c.text);
    EXPECT_EQ(r.record_mark_shown, c.red);
    const Color3 value_colour = test::node_of(g, test::child(g, r.record_label, play::kTagRecordValue)).color;
    EXPECT_EQ(value_colour == (Color3{255, 0, 0}), c.red);
    // Low enough: the flyer shows at 100 units per world unit, the marker not.
    EXPECT_TRUE(test::node_of(g, r.flyer_node).visible);
    EXPECT_EQ(test::node_of(g, r.flyer_node).position.y, 500.0f);
    EXPECT_FALSE(test::node_of(g, r.height_marker).visible);
  }
}

TEST(PlayFlightHud, SpecialsPanelAndHiddenSpeedometer) {
  auto run = level_flight(5.0f, Vec2{10.0f, 0.0f}, 0.0f);
  Game& g = run->game();
  play::PlayScene& r = play_scene(g);
  const NodeHandle panel = test::child(g, r.specials_panel, play::kTagSpecialsHolder);
  const auto colour_of = [&](std::int32_t tag) { return test::node_of(g, test::child(g, panel, tag)).color; };
  const auto shown = [&](std::int32_t tag) { return test::node_of(g, test::child(g, panel, tag)).visible; };
  constexpr Color3 kGrey{127, 127, 127};
  r.special_flags = {true, false, true, false};  // touko, misato, kiri, miki
  five_steps(g);
  EXPECT_EQ(colour_of(106), kWhite);
  EXPECT_EQ(colour_of(110), kGrey);
  EXPECT_EQ(colour_of(107), kWhite);
  EXPECT_EQ(colour_of(108), kGrey);
  EXPECT_FALSE(shown(11));
  EXPECT_FALSE(shown(12));
  r.youko_gate = true;
  five_steps(g);
  EXPECT_TRUE(shown(11));
  EXPECT_FALSE(shown(12));
  for (const std::int32_t face : {106, 107, 108, 110}) EXPECT_EQ(colour_of(face), kGrey) << face;
  r.cff_ready = true;
  five_steps(g);
  EXPECT_TRUE(shown(12));
  // A hidden speedometer keeps its text.
  const std::string before = charmap_text(g, r.speed_label);
  r.speedometer_hidden = true;
  r.velocity.x = 55.0f;
  // An empty crash gauge offers no crash within these steps.
  r.crash_gauge = 0.0f;
  five_steps(g);
  EXPECT_EQ(charmap_text(g, r.speed_label), before);
  // The aerial icon follows the gauge's state: level flight, no crash
  // offered (state 3): grey and upright.
  EXPECT_EQ(r.crash_gauge_state, 3);
  EXPECT_EQ(test::node_of(g, r.aerial_icon).color, (Color3{204, 204, 204}));
}

}  // namespace
}  // namespace q
