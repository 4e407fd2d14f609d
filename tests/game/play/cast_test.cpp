// The cast: the queue's order from a seed, spawning, the hit box, each
// member's reaction, the tap window, the combo, the statistics, the
// restricted cast with pending calls and touko's blades.
#include <gtest/gtest.h>

#include <cmath>

#include "cast_fixture.hpp"
#include "game/play/cast_reactions.hpp"
#include "game/play/entry.hpp"
#include "game/play/flight.hpp"
#include "game/play/special_modes.hpp"
#include "game/play/tags.hpp"

namespace q {
namespace {

using test::CastRun;
using namespace test;

// The seed fixes the draws behind refill_cast_queue, so the whole order can be compared. The test
// then walks the flight along the queue: the front member is placed, the next spawn distance moves
// on, and a later member waits until the flyer is near enough.
TEST(CastQueue, OrderFromSeedAndPlacesOfTheFirstMembers) {
  CastRun c;
  Game& g = c.game();
  g.rng = 12345;
  play::refill_cast_queue(g);
  // Seven draws: misato, youko, kiri, touko, sakuraba, tomoki, miki.
  const std::deque<std::size_t> expected{3, 0, 4, 6, 2, 1, 5};
  EXPECT_EQ(c.run().cast_queue, expected);
  EXPECT_FALSE(c.run().last_spawned);

  // With both distances at zero three calls in a row place three members, since the spawn point
  // moves 10 units further with each: x is 10, 20 and 30, and four of the seven stay queued.
  c.run().distance = 0.0f;
  c.run().next_spawn_distance = 0.0f;
  for (int step = 0; step < 3; ++step) play::spawn_cast_member(g);
  EXPECT_EQ(c.member(3).x, 10.0f);
  EXPECT_EQ(c.member(0).x, 20.0f);
  EXPECT_EQ(c.member(4).x, 30.0f);
  // A placed member keeps the id of the one behind it in the queue. Here 109 is youko's, 107
  // kiri's and, further down, 106 touko's. These are ids of the kind that restrict_cast_queue
  // takes, not indices into the cast.
  EXPECT_EQ(c.member(3).next_id, 109u);
  EXPECT_EQ(c.member(0).next_id, 107u);
  // Not yet within 20 units of 40.
  c.run().distance = 9.5f;
  play::spawn_cast_member(g);
  EXPECT_EQ(c.run().cast_queue.size(), 4u);
  // At 9.5 the call left the queue alone; at exactly 10.0 it places touko at 40, so the limit
  // itself already counts as near enough.
  c.run().distance = 10.0f;
  play::spawn_cast_member(g);
  EXPECT_EQ(c.member(6).x, 40.0f);
  EXPECT_EQ(c.member(4).next_id, 106u);

  // A fresh member is ready to be hit but has no reaction yet, hence Pending. misato's box is x 10
  // -/+ 0.375, and its top is 1.5.
  const play::CastMember& misato = c.member(3);
  EXPECT_TRUE(misato.placed && misato.armed && misato.active && !misato.passed);
  EXPECT_EQ(misato.state, play::CastState::Pending);
  EXPECT_EQ(misato.hit_x0, 9.625f);
  EXPECT_EQ(misato.hit_x1, 10.375f);
  EXPECT_EQ(misato.hit_y1, 1.5f);
  Armature* a = c.armature(3);
  ASSERT_TRUE(a);
  // Her armature has its movement set but stands still until a reaction starts one, so the pause
  // must be there right after the spawn.
  EXPECT_TRUE(a->paused);
  EXPECT_EQ(a->movement, "normal");
}

TEST(CastQueue, RandomInsertPlaces) {
  struct Case {
    // The generator's state before the draw.
    std::uint64_t state;
    std::deque<std::size_t> queue;
    std::deque<std::size_t> expected;
  };
  // 0x7cf1e3870c182040 draws r = 2^29 (u = 0.25: 0.5 rounds away from zero);
  // 0x555aaaca962450e1 draws r = 2^31 - 1 (u close to 1: the end).
  const Case cases[] = {
      {12345, {}, {9}},
      {0x7cf1e3870c182040ull, {1, 2}, {1, 9, 2}},
      {0x555aaaca962450e1ull, {1, 2, 3}, {1, 2, 3, 9}},
  };
  CastRun c;
  for (const Case& k : cases) {
    // The state is set directly before the call, because a draw moves the generator on and the
    // next case would otherwise start from a different number.
    c.game().rng = k.state;
    // random_insert changes the queue in place, so it works on a copy of the constant case.
    std::deque<std::size_t> q = k.queue;
    play::random_insert(c.game(), q, 9);
    EXPECT_EQ(q, k.expected) << k.state;
  }
}

// The flag depends on the order in the queue: kiri spawned with miki behind her turns on kiri's
// own flag, while miki, with nobody chosen behind her here, leaves hers clear. The flag lasts
// until kiri is passed.
TEST(CastQueue, KiriFollowedByMikiSetsHerFlagAndPassingClearsIt) {
  CastRun c;
  c.run().cast_queue = {kKiri, kMiki};
  c.run().next_spawn_distance = 0.0f;
  play::spawn_cast_member(c.game());
  play::spawn_cast_member(c.game());
  EXPECT_TRUE(play::special_flag(c.run(), play::SpecialMode::Kiri));
  EXPECT_FALSE(play::special_flag(c.run(), play::SpecialMode::Miki));
  // kiri stands at 10, so 11.5 is 1.5 units beyond her and counts as a pass. The height of 5.0 is
  // far above her box, which keeps a hit out of the test.
  play::cast_step(c.game(), kKiri, 11.5f, 5.0f);
  EXPECT_TRUE(c.member(kKiri).passed);
  EXPECT_FALSE(play::special_flag(c.run(), play::SpecialMode::Kiri));
  // Past the first pass of the flight: cff_ready only at 90 modulo 100.
  EXPECT_TRUE(c.run().cff_spent);
  EXPECT_FALSE(c.run().cff_ready);
}

TEST(CastQueue, EachMembersHitBox) {
  // Placed at 50: x 50 -/+ (margin + 0.5), top at height + 0.5.
  struct Case {
    std::size_t index;
    float x0, x1, y1;
  };
  const Case cases[] = {
      {kYouko, 49.75f, 50.25f, 1.75f},   {kTomoki, 49.75f, 50.25f, 2.0f}, {kSakuraba, 49.75f, 50.25f, 2.0f},
      {kMisato, 49.625f, 50.375f, 1.5f}, {kKiri, 49.25f, 50.75f, 1.75f},  {kMiki, 49.5f, 50.5f, 1.75f},
      {kTouko, 49.25f, 50.75f, 1.75f},
  };
  // A new run for each member keeps the boxes independent, as spawning also changes the queue and
  // the next spawn distance.
  for (const Case& k : cases) {
    CastRun c;
    c.place(k.index, 50.0f);
    const play::CastMember& m = c.member(k.index);
    // The three edges are compared as one array, so a failure prints them together. All the values
    // are exact in binary, which allows plain equality.
    EXPECT_EQ((std::array<float, 3>{m.hit_x0, m.hit_x1, m.hit_y1}), (std::array<float, 3>{k.x0, k.x1, k.y1}))
        << k.index;
  }
}

// All the edges are exclusive: a flyer at x 49.75 or 50.25, or at height 2.0, misses, while one a
// hundredth inside hits. There is no lower edge at the ground, as height 0.0 still hits.
TEST(CastStep, HitBoxIsOpen) {
  struct Case {
    float x;
    float y;
    bool hit;
  };
  // tomoki at 50: margin -0.25 gives (49.75, 50.25), height 1.5 gives 2.0.
  const Case cases[] = {
      {49.75f, 0.5f, false}, {50.25f, 0.5f, false}, {50.0f, 2.0f, false}, {49.76f, 1.99f, true}, {50.24f, 0.0f, true}};
  for (const Case& k : cases) {
    CastRun c;
    c.place(kTomoki, 50.0f);
    // cast_step takes the flyer's x as an argument, but the run holds it as well; both are kept
    // equal so that code reading either sees the same place.
    c.run().distance = k.x;
    play::cast_step(c.game(), kTomoki, k.x, k.y);
    // A hit disarms the member, which makes the cleared flag the sign of a hit whatever the
    // reaction does.
    EXPECT_EQ(!c.member(kTomoki).armed, k.hit) << k.x << ", " << k.y;
  }
}

// Follows one member through its life on screen without a hit: shown ahead of the flyer, marked as
// passed, then hidden and put back into the queue. The flyer stays at height 5.0, above the box,
// throughout.
TEST(CastStep, NodePlacedFromTheFlyerAndPassing) {
  CastRun c;
  c.place(kTomoki, 50.0f);
  // (screen offset 2.3444445 + 50 - 45) x 100.
  play::cast_step(c.game(), kTomoki, 45.0f, 5.0f);
  EXPECT_FLOAT_EQ(node_of(c.game(), c.member(kTomoki).outer_node).position.x, 734.44446f);
  EXPECT_TRUE(node_of(c.game(), c.member(kTomoki).outer_node).visible);
  // Past by more than one unit: passed; the second pass of a flight sets
  // cff_ready only at 90 modulo 100.
  c.run().cff_spent = true;
  // Set to true beforehand, so that the later false can come only from the pass writing it: 50 is
  // not 90 modulo 100.
  c.run().cff_ready = true;
  play::cast_step(c.game(), kTomoki, 51.5f, 5.0f);
  EXPECT_TRUE(c.member(kTomoki).passed);
  EXPECT_FALSE(c.run().cff_ready);
  // Off screen it goes back into the queue.
  c.run().cast_queue.clear();
  // At 80 the node's x is (2.3444445 + 50 - 80) x 100, about -2766, well off the left side.
  // cast_step has to come first, because requeue_passed_member decides by the node position it
  // leaves behind.
  play::cast_step(c.game(), kTomoki, 80.0f, 5.0f);
  play::requeue_passed_member(c.game(), kTomoki);
  EXPECT_FALSE(node_of(c.game(), c.member(kTomoki).outer_node).visible);
  // The queue was emptied before, so this one entry proves that the member was added once and not
  // twice.
  EXPECT_EQ(c.run().cast_queue, (std::deque<std::size_t>{kTomoki}));
  EXPECT_FALSE(c.member(kTomoki).active);
}

TEST(CastStep, PassingAndTheCffChance) {
  // Passed once the flyer is more than one unit beyond the member; the pass
  // sets cff_ready when x is 90 modulo 100, or always when cff_spent is clear.
  struct Case {
    float x;
    float flyer_x;
    bool spent;
    bool passed;
    bool ready;
  };
  const Case cases[] = {
      {50.0f, 51.0f, true, false, false},  // exactly one unit: not yet
      {50.0f, 51.01f, true, true, false}, {90.0f, 91.5f, true, true, true},
      {190.0f, 191.5f, true, true, true}, {150.0f, 151.5f, false, true, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.x << " passed at " << k.flyer_x);
    CastRun c;
    c.place(kTomoki, k.x);
    // The pass works on these two flags. cff_ready starts as the opposite of the expected value,
    // so a pass that failed to write it would show.
    c.run().cff_spent = k.spent;
    c.run().cff_ready = !k.ready;
    play::cast_step(c.game(), kTomoki, k.flyer_x, 5.0f);
    EXPECT_EQ(c.member(kTomoki).passed, k.passed);
    // Without a pass the flags are not touched, so cff_ready still has its inverted start value
    // and there is nothing to compare.
    if (k.passed) {
      EXPECT_EQ(c.run().cff_ready, k.ready);
      // A pass leaves cff_spent set, also in the last case, where it was clear. That makes the
      // unconditional chance a single one per flight, and later passes depend on the place alone.
      EXPECT_TRUE(c.run().cff_spent);
    }
  }
}

TEST(CastStep, OffScreenAt1350) {
  // A passed member is shown while its node's x is above -1350 and goes back
  // into the queue at -1350 or less. Its node x is (2.3444445 + 50 - flyer) x
  // 100.
  struct Case {
    float flyer_x;
    bool shown;
  };
  // The two flyer positions lie on either side of the limit: 65.8344 puts the node at about
  // -1349.0 and 65.8544 at about -1351.0.
  const Case shown_cases[] = {{65.8344f, true}, {65.8544f, false}};
  for (const Case& k : shown_cases) {
    CastRun c;
    c.place(kTomoki, 50.0f);
    // Set by hand, as place leaves a member not yet passed and the rule for leaving the screen is
    // checked here for passed ones.
    c.member(kTomoki).passed = true;
    play::cast_step(c.game(), kTomoki, k.flyer_x, 5.0f);
    EXPECT_EQ(node_of(c.game(), c.member(kTomoki).outer_node).visible, k.shown) << k.flyer_x;
  }
  // This half writes the node's x itself instead of deriving it from the flyer, so the limit of
  // -1350 can be met exactly, without rounding from the multiplication.
  const std::pair<float, bool> requeued[] = {{-1349.99f, false}, {-1350.0f, true}};
  for (const auto& [x, queued] : requeued) {
    CastRun c;
    c.place(kTomoki, 50.0f);
    c.run().cast_queue.clear();
    Node* outer = c.game().nodes.resolve(c.member(kTomoki).outer_node);
    ASSERT_TRUE(outer);
    outer->position.x = x;
    // Hidden beforehand to show that requeue_passed_member also works the other way: a member
    // still inside the limit becomes visible again and stays active.
    outer->visible = false;
    play::requeue_passed_member(c.game(), kTomoki);
    EXPECT_EQ(c.run().cast_queue.size(), queued ? 1u : 0u) << x;
    EXPECT_EQ(c.member(kTomoki).active, !queued) << x;
    EXPECT_EQ(node_of(c.game(), c.member(kTomoki).outer_node).visible, !queued) << x;
  }
}

// The sequences run on the member's own step counter. Setting the state, the running flag and the
// counter by hand jumps straight to the step of interest, with no need to play the hundred steps
// before it.
TEST(CastStep, TimedSequencesAtTheirSteps) {
  // The member 2 units ahead (x 50, flyer at 48) unless said; the step is
  // the one the sequence runs at. A level approach sets vy 0 and flat flight.
  struct Case {
    const char* name;
    std::size_t index;
    play::CastState state;
    std::int32_t step;
    float distance;
    // True where the step steers the flyer towards the member. It stands for two results checked
    // below, vertical speed 0 and flat flight; otherwise the fixture's -5 stays.
    bool approach;
    // The approach speed is the remaining distance times a factor. Once the flyer is beyond misato
    // the distance is negative, and the speed is held at 0 instead of turning backwards.
    float vx;
    // slow_steps is how many steps the slow motion lasts and slow_step the time that passes in
    // each, so 100 steps of 0 are a standstill.
    float slow_steps;
    float slow_step;
    float height;
    const char* voice;
  };
  const Case cases[] = {
      {"misato before 110", kMisato, play::CastState::Crash, 109, 48.0f, false, 10.0f, 0.0f, 0.0f, 0.75f, nullptr},
      // (50 - 48) x 1.2820513.
      {"misato at 110", kMisato, play::CastState::Crash, 110, 48.0f, true, 2.56410265f, 100.0f, 0.0f, 0.75f, nullptr},
      {"misato behind the flyer", kMisato, play::CastState::Crash, 110, 51.0f, true, 0.0f, 100.0f, 0.0f, 0.75f,
       nullptr},
      {"kiri's combo before 48", kKiri, play::CastState::Combo, 47, 48.0f, false, 10.0f, 0.0f, 0.0f, 0.75f, nullptr},
      // (50 + 1.67 - 48) x 14.705881 at height 2.05.
      {"kiri's combo at 48", kKiri, play::CastState::Combo, 48, 48.0f, true, 53.9705582f, 60.0f, 0.002f, 2.05f,
       "seogg/se17.ogg"},
      {"touko before 96", kTouko, play::CastState::Crash, 95, 48.0f, false, 10.0f, 0.0f, 0.0f, 0.75f, nullptr},
      {"touko at 96", kTouko, play::CastState::Crash, 96, 48.0f, false, 10.0f, 0.0f, 0.0f, 0.75f,
       "voiceogg/touko03.ogg"},
      {"touko before 126", kTouko, play::CastState::Crash, 125, 48.0f, false, 10.0f, 0.0f, 0.0f, 0.75f, nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    CastRun c;
    c.place(k.index, 50.0f);
    play::CastMember& m = c.member(k.index);
    m.state = k.state;
    m.special_running = true;
    m.step = k.step;
    c.run().distance = k.distance;
    // The flyer is outside the member's box in all these cases and never more than one unit past
    // it, so neither a hit nor a pass mixes with the timed step.
    play::cast_step(c.game(), k.index, k.distance, 0.5f);
    // The action belongs to the counter's value on entry; the counter moves on afterwards, also at
    // steps where nothing happens.
    EXPECT_EQ(c.member(k.index).step, k.step + 1);
    EXPECT_FLOAT_EQ(c.run().velocity.x, k.vx);
    EXPECT_EQ(c.run().velocity.y, k.approach ? 0.0f : -5.0f);
    EXPECT_EQ(c.run().flat_flight, k.approach);
    EXPECT_EQ(c.run().slow_steps, k.slow_steps);
    EXPECT_EQ(c.run().slow_step, k.slow_step);
    EXPECT_EQ(c.run().height, k.height);
    // Both sounds are looked up in every case, so one played at the wrong step or by the wrong
    // member is noticed too.
    for (const char* voice : {"seogg/se17.ogg", "voiceogg/touko03.ogg"}) {
      // The null test must come first: building a string_view from a null pointer is undefined,
      // and most cases have no voice.
      const bool expected = k.voice && std::string_view(voice) == k.voice;
      EXPECT_EQ(c.voices_of(voice), expected ? 1 : 0) << voice;
    }
  }
}

TEST(CastStep, SakurabaThrowsThreeBones) {
  // With speeds (240, 60, 100) at step 30: t = 0.5 and the height
  // s = -0.0833125 x 10^2 + 133.3 = 124.96875; the second bone takes the
  // third speed. The bones turn by 2.5, 5 and 7.5 degrees a step.
  CastRun c;
  c.place(kSakuraba, 50.0f);
  play::CastMember& m = c.member(kSakuraba);
  m.state = play::CastState::Normal;
  m.special_running = true;
  // The reaction normally draws these at random. Fixed numbers make the bones' places computable:
  // 240 x 0.5 = 120, 100 x 0.5 = 50 and 60 x 0.5 = 30.
  m.spin_speeds[0] = 240.0f;
  m.spin_speeds[1] = 60.0f;
  m.spin_speeds[2] = 100.0f;
  m.step = 30;
  Armature* a = c.armature(kSakuraba);
  ASSERT_TRUE(a);
  ASSERT_EQ(m.bones.size(), 3u);
  std::array<float, 3> before{};
  // The rotation is added to step by step while the offsets are set outright, so only the rotation
  // needs its value from before the call.
  for (std::size_t i = 0; i < 3; ++i) before[i] = a->bones[m.bones[i]].rotation;
  play::cast_step(c.game(), kSakuraba, 48.0f, 5.0f);
  // In the order of the bones, not of the speeds: the second and third speeds change places.
  const float xs[] = {120.0f, 50.0f, 30.0f};
  const float turns[] = {0.04363323f, 0.08726646f, 0.13089969f};
  for (std::size_t i = 0; i < 3; ++i) {
    const BoneState& bone = a->bones[m.bones[i]];
    EXPECT_EQ(bone.offset_x, xs[i]) << i;
    EXPECT_EQ(bone.offset_y, 124.96875f) << i;
    EXPECT_FLOAT_EQ(bone.rotation - before[i], turns[i]) << i;
  }
  // Step 59 is the last of the throw; at 60 it ends.
  m.step = 59;
  // The counter is tested after its use, so the call entered at 59 still throws and leaves 60 with
  // the sequence running. Only the call entered at 60 stops it, and that one leaves the counter at
  // 1 instead of 61.
  play::cast_step(c.game(), kSakuraba, 48.0f, 5.0f);
  EXPECT_TRUE(m.special_running);
  EXPECT_EQ(m.step, 60);
  play::cast_step(c.game(), kSakuraba, 48.0f, 5.0f);
  EXPECT_FALSE(m.special_running);
  EXPECT_EQ(m.step, 1);
}

// An open gate means that youko may still block a later member for the flyer, so she must not
// return to the queue even when passed and off screen. Otherwise she could be placed anew while
// her block is still pending.
TEST(CastStep, YoukoStaysWhileHerGateIsOpen) {
  CastRun c;
  c.place(kYouko, 20.0f);
  c.member(kYouko).passed = true;
  c.run().cast_queue.clear();
  c.run().youko_gate = true;
  play::cast_step(c.game(), kYouko, 40.0f, 5.0f);
  play::requeue_passed_member(c.game(), kYouko);
  EXPECT_TRUE(c.member(kYouko).active);
  EXPECT_TRUE(c.run().cast_queue.empty());
  // Nothing but the gate changes between the two calls, so her staying active came from the gate
  // and not from her position.
  c.run().youko_gate = false;
  play::requeue_passed_member(c.game(), kYouko);
  EXPECT_FALSE(c.member(kYouko).active);
  EXPECT_EQ(c.run().cast_queue.size(), 1u);
}

TEST(CastReactions, NormalHitsByMember) {
  // The flyer at (10, -5) meets each member; |v| = 11.18034. A kick of s at
  // a adds s x (cos a, sin a) to (vx, |vy|) = (10, 5).
  struct Case {
    std::size_t index;
    float slow_steps;
    float slow_step;
    Vec2 velocity;
    // A speed and an angle in degrees, not an x and a y: {10, 45} adds 7.07 to both components.
    // Zero means that the member does not kick.
    Vec2 kick;
    // Played at once (none: nothing at once) and 0.3 s later.
    const char* voice;
    const char* voice_later;
    Vec2 start{10.0f, -5.0f};
  };
  const Case cases[] = {
      {kYouko, 55.0f, 0.0016262312f, {10.0f, -5.0f}, {}, nullptr, "voiceogg/youko03.ogg"},
      // Slowly: 1 / (55 x 0.5) is above the base step, which it keeps.
      {kYouko, 55.0f, 0.016666668f, {0.5f, 0.0f}, {}, nullptr, "voiceogg/youko03.ogg", {0.5f, 0.0f}},
      {kTomoki, 50.0f, 0.002555506f, {7.0f, 3.5f}, {}, "seogg/se14.ogg", "voiceogg/tomoki02.ogg"},
      {kSakuraba, 50.0f, 0.0017888545f, {4.607685f, 10.186719f}, {}, "seogg/se14.ogg", "voiceogg/sakuraba02.ogg"},
      {kMisato, 1000.0f, 0.0f, {10.0f, -5.0f}, {}, "seogg/se15.ogg", nullptr},
      // (10 + 7.0710716, 5 + 7.071064); slow motion after the kick:
      // 1 / (50 x 20.9077) = 0.00095658.
      {kKiri, 50.0f, 0.000956585223f, {17.0710716f, 12.071064f}, {10.0f, 45.0f}, "voiceogg/kiri05.ogg", nullptr},
      // (10 + 11 cos 70, 5 + 11 sin 70) = (13.762232, 15.336616);
      // 1 / (50 x 20.60612) = 0.00097059.
      {kMiki, 50.0f, 0.000970587018f, {13.7622318f, 15.3366156f}, {11.0f, 70.0f}, "voiceogg/miki05.ogg", nullptr},
      // Slow motion before the kick: 1 / (50 x 11.18034); then
      // (10 + 11 cos 20, 5 + 11 sin 20) = (20.33662, 8.762218).
      {kTouko, 50.0f, 0.0017888545f, {20.3366203f, 8.76221848f}, {11.0f, 20.0f}, "voiceogg/touko02.ogg", nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.index);
    CastRun c;
    c.run().velocity = k.start;
    c.hit(k.index);
    const play::CastMember& m = c.member(k.index);
    EXPECT_EQ(m.state, play::CastState::Normal);
    EXPECT_FALSE(m.armed);
    // Slow motion is sized by the flyer's speed: its step is 1 / (steps x |v|), limited to the
    // base step. youko gives 1 / (55 x 11.18034) = 0.0016262; tomoki, who first scales the speed
    // to (7, 3.5), gives 1 / (50 x 7.826) = 0.0025555. It therefore matters whether a member
    // changes the velocity before or after this is computed.
    EXPECT_EQ(c.run().slow_steps, k.slow_steps);
    EXPECT_FLOAT_EQ(c.run().slow_step, k.slow_step);
    EXPECT_FLOAT_EQ(c.run().velocity.x, k.velocity.x);
    EXPECT_FLOAT_EQ(c.run().velocity.y, k.velocity.y);
    EXPECT_EQ(m.kick, k.kick);
    // A kick counts as one since the ground.
    EXPECT_EQ(c.run().kick_count, k.kick.x > 0.0f ? 1u : 0u);
    EXPECT_EQ(c.movement(k.index), "normal");
    const Armature* armature = c.armature(k.index);
    ASSERT_TRUE(armature);
    EXPECT_FALSE(armature->paused) << "the reaction's movement lifts the spawn's pause";
    // Left armed so that the end of the reaction's movement can be acted on when it comes.
    EXPECT_TRUE(m.completion_armed);
    if (k.voice) {
      EXPECT_EQ(c.voices_of(k.voice), 1);
    }
    if (k.voice_later) {
      EXPECT_EQ(c.voices_of(k.voice_later), 0);
      // 20 steps are a third of a second, just enough for the 0.3 s delay. The count of zero
      // before them shows that the voice was delayed and not played at once.
      c.advance(20);
      EXPECT_EQ(c.voices_of(k.voice_later), 1);
    }
  }
}

// What a normal hit leaves behind for the rest of the flight: youko opens her gate, touko turns on
// two special flags, misato hides the flyer's body, and tomoki and sakuraba share one counter.
TEST(CastReactions, FlagsAndCountersOfNormalHits) {
  CastRun c;
  c.hit(kYouko);
  EXPECT_TRUE(c.run().youko_gate);
  EXPECT_FALSE(c.run().cff_ready);
  CastRun t;
  t.hit(kTouko);
  EXPECT_TRUE(play::special_flag(t.run(), play::SpecialMode::Touko));
  EXPECT_TRUE(play::special_flag(t.run(), play::SpecialMode::Misato));
  CastRun m;
  m.hit(kMisato);
  EXPECT_EQ(node_of(m.game(), m.run().flyer_body_node).opacity, 0);
  // The tenth normal hit of tomoki or sakuraba in one flight.
  CastRun s;
  // Eight hits are preset, so sakuraba's is the ninth and must not unlock anything yet; tomoki's
  // is the tenth. Using one of each proves that both add to the same counter.
  s.run().tomoki_sakuraba_hits = 8;
  s.hit(kSakuraba);
  EXPECT_FALSE(unlocked(s.game(), 21));
  s.hit(kTomoki);
  EXPECT_EQ(s.run().tomoki_sakuraba_hits, 10u);
  EXPECT_TRUE(unlocked(s.game(), 21));
  EXPECT_TRUE(s.member(kSakuraba).special_running);
  // 33.3 is the smallest of the three lower limits, so it holds for all the speeds; the checks
  // below then narrow each to its own range.
  for (const float speed : s.member(kSakuraba).spin_speeds) EXPECT_GE(speed, 33.3f);
  // Each speed within its own range: [200, 266.6), [33.3, 233.3), [66.6,
  // 133.2).
  const float* speeds = s.member(kSakuraba).spin_speeds;
  EXPECT_GE(speeds[0], 200.0f);
  EXPECT_LT(speeds[0], 266.6f);
  EXPECT_LT(speeds[1], 233.3f);
  EXPECT_GE(speeds[2], 66.6f);
  EXPECT_LT(speeds[2], 133.2f);
}

// The remainder lies in [0, 90), so the rebound leaves between 10 and 80 degrees, always upwards
// and forwards. For (10, -5): 26.565 + 45 = 71.565, x 0.7777778 + 10 = 65.66. The sign and the
// velocity come from the same angle, and the last two cases bracket its switch at 45.
TEST(CastReactions, SakurabasReboundAngleAndSign) {
  // t = fmod(|atan2(vy, vx)| x 57.295826 + 45, 90) x 0.7777778 + 10 degrees,
  // the speed kept; below 45 degrees her "angle_down" sign shows.
  struct Case {
    Vec2 start;
    float t;
    Vec2 velocity;
    bool down;
  };
  const Case cases[] = {
      {{10.0f, -5.0f}, 65.66173f, {4.607685f, 10.186719f}, false},  // 26.565 + 45
      // 63.435 + 45 = 108.435 wraps to 18.435: t = 24.33833.
      {{5.0f, -10.0f}, 24.33833f, {10.186719f, 4.607683f}, true},
      {{10.0f, 0.0f}, 45.0f, {7.0710716f, 7.0710635f}, false},        // exactly 45: up
      {{0.01f, -10.0f}, 44.955494f, {7.0765653f, 7.0655727f}, true},  // just below
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.t);
    CastRun c;
    c.run().velocity = k.start;
    c.hit(kSakuraba);
    EXPECT_FLOAT_EQ(c.run().velocity.x, k.velocity.x);
    EXPECT_FLOAT_EQ(c.run().velocity.y, k.velocity.y);
    Armature* a = c.armature(kSakuraba);
    ASSERT_TRUE(a);
    BoneState* up = play::bone_named(*a, "angle_up");
    BoneState* down = play::bone_named(*a, "angle_down");
    // Both signs are bones of the same armature and stay there; only their opacity is switched.
    // Both pointers are checked before use.
    ASSERT_TRUE(up && down);
    EXPECT_EQ(up->tint.a, k.down ? 0 : 255);
    EXPECT_EQ(down->tint.a, k.down ? 255 : 0);
  }
}

// With the gate open, youko takes the hit for the flyer. Most members become Blocked, but sakuraba
// keeps the Normal state. Blocks of tomoki and sakuraba use the "cancel" movement and are not
// counted; those of misato, kiri and touko use "block" and are.
TEST(CastReactions, YoukoInterceptsEachMember) {
  struct Case {
    std::size_t index;
    play::CastState state;
    const char* block_movement;
    bool counted;
    const char* voice;
  };
  const Case cases[] = {
      {kTomoki, play::CastState::Blocked, "cancel", false, "voiceogg/tomoki01.ogg"},
      {kSakuraba, play::CastState::Normal, "cancel", false, "voiceogg/sakuraba01.ogg"},
      {kMisato, play::CastState::Blocked, "block", true, nullptr},
      {kKiri, play::CastState::Blocked, "block", true, nullptr},
      {kTouko, play::CastState::Blocked, "block", true, nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.index);
    CastRun c;
    // Opened directly instead of through a hit on youko, so her own reaction and its delayed calls
    // do not mix with the block's sounds.
    c.run().youko_gate = true;
    c.hit(k.index);
    EXPECT_EQ(c.member(k.index).state, k.state);
    // One block uses the gate up; the next member meets the flyer unprotected unless youko is hit
    // again.
    EXPECT_FALSE(c.run().youko_gate);
    EXPECT_EQ(c.run().youko_block.state, play::CastState::Blocked);
    EXPECT_EQ(c.run().youko_block.blocked_member, k.index);
    EXPECT_EQ(c.run().youko_block.x, 50.0f);
    EXPECT_EQ(c.run().block_count, k.counted ? 1u : 0u);
    Armature* block = play::armature_of(c.game(), c.run().youko_block.armature_node);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->movement, k.block_movement);
    EXPECT_EQ(c.voices_of("seogg/se15.ogg"), 1);
    if (k.voice) {
      // The blocked member speaks after a delay, so time has to run before counting; alt_voice is
      // clear by then. Members without such a voice are checked for their 30 slow steps instead.
      c.advance(20);
      EXPECT_EQ(c.voices_of(k.voice), 1);
      EXPECT_FALSE(c.member(k.index).alt_voice);
    } else {
      EXPECT_EQ(c.run().slow_steps, 30.0f);
    }
  }
}

TEST(CastReactions, FifthBlockOfAFlightUnlocksAndNoRecordsCountsNone) {
  CastRun c;
  c.run().block_count = 3;
  for (int i = 0; i < 2; ++i) {
    // The gate has to be opened again for each round, because the block before closed it. From 3
    // the count goes to 4, which is not enough, and then to 5.
    c.run().youko_gate = true;
    c.hit(kKiri);
    // The fourth block does not unlock it yet.
    EXPECT_EQ(unlocked(c.game(), 16), c.run().block_count >= 5) << c.run().block_count;
  }
  EXPECT_EQ(c.run().block_count, 5u);
  EXPECT_TRUE(unlocked(c.game(), 16));
  CastRun quiet;
  quiet.run().no_records = true;
  // One short of the threshold, so a block that was counted in spite of no_records would show both
  // in the number and in the unlocking.
  quiet.run().block_count = 4;
  quiet.run().youko_gate = true;
  quiet.hit(kMisato);
  EXPECT_EQ(quiet.run().block_count, 4u);
  EXPECT_FALSE(unlocked(quiet.game(), 16));
}

// With touko's flag on, her hit does not react at once but freezes the flight and waits for the
// tap result. The member's next step takes that result: Tapped leads to the crash, Expired to the
// normal hit, and auto_tap to the crash without any window.
TEST(TapWindow, Outcomes) {
  struct Case {
    const char* name;
    bool auto_tap;
    // Taps before the member's next step: 0, 1 or 2.
    int taps;
    play::CastState state;
    bool crash_scheduled;
  };
  const Case cases[] = {{"missed", false, 0, play::CastState::Normal, false},
                        {"tapped", false, 1, play::CastState::Crash, true},
                        {"tapped twice", false, 2, play::CastState::Crash, true},
                        {"automatic", true, 0, play::CastState::Crash, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    CastRun c;
    c.run().auto_tap = k.auto_tap;
    // Without this flag the hit would be touko's normal one, and there would be no window to test.
    play::special_flag(c.run(), play::SpecialMode::Touko) = true;
    c.hit(kTouko);
    EXPECT_TRUE(c.member(kTouko).awaiting_tap);
    EXPECT_EQ(c.run().slow_steps, 1000.0f);
    EXPECT_TRUE(node_of(c.game(), c.run().special_prompt).visible);
    EXPECT_EQ(c.voices_of("seogg/se18.ogg"), k.auto_tap ? 0 : 1);
    if (!k.auto_tap) {
      EXPECT_EQ(c.run().tap_window, 1.0f);
      EXPECT_EQ(c.run().tap_result, play::TapResult::Waiting);
    }
    for (int t = 0; t < k.taps; ++t) {
      play::tap_in_flight(c.game());
      EXPECT_EQ(c.run().tap_result, play::TapResult::Tapped);
      // A tap closes the window by setting it to -1, which keeps it apart from the 0 of a window
      // that ran out. The second tap must change neither value.
      EXPECT_EQ(c.run().tap_window, -1.0f);
    }
    if (k.taps == 0 && !k.auto_tap) {
      // The flight's steps count the window down by 1/60 s: 1 - 60 x
      // 0.016666668 summed in single precision leaves 2.8e-7, so the 61st
      // step closes it, and touko's step in it takes the miss.
      for (int step = 0; step < 60; ++step) play::play_step(c.game());
      EXPECT_EQ(c.run().tap_result, play::TapResult::Waiting);
      EXPECT_EQ(c.run().tap_window, 2.79396772e-07f);
      EXPECT_TRUE(c.member(kTouko).awaiting_tap);
      play::play_step(c.game());
      EXPECT_EQ(c.run().tap_result, play::TapResult::Expired);
      EXPECT_EQ(c.run().tap_window, 0.0f);
      EXPECT_FALSE(c.member(kTouko).awaiting_tap);
    }
    // For a tap and for auto_tap this step takes the result and schedules the crash. In the missed
    // case it changes nothing more, as the flight step above has already done the work.
    play::cast_step(c.game(), kTouko, 50.0f, 0.5f);
    EXPECT_FALSE(c.member(kTouko).awaiting_tap);
    EXPECT_EQ(c.member(kTouko).state, k.state);
    EXPECT_EQ(c.voices_of("seogg/se08.ogg"), k.crash_scheduled ? 1 : 0);
    EXPECT_EQ(c.voices_of("voiceogg/touko02.ogg"), k.crash_scheduled ? 0 : 1) << "the missed tap's normal hit";
    // The crash follows 1.0 s after the tap: after the step that takes no
    // time, 60 steps sum to 0.9999997 s, so it comes in the 62nd.
    c.advance(58);
    // Together with the next two calls this counts 58, 61 and 62 steps: not yet, still not, then
    // running. The last check, one step later, shows that the special goes on and, after a miss,
    // that no crash comes late.
    EXPECT_FALSE(c.member(kTouko).special_running);
    c.advance(3);
    EXPECT_FALSE(c.member(kTouko).special_running);
    c.advance(1);
    EXPECT_EQ(c.member(kTouko).special_running, k.crash_scheduled);
    c.advance(1);
    EXPECT_EQ(c.member(kTouko).special_running, k.crash_scheduled);
  }
}

// Only an open window accepts a tap. Once it has expired the result stands, so a late tap cannot
// turn a miss into a crash.
TEST(TapWindow, ATapAfterTheWindowRanOutLeavesTheResult) {
  CastRun c;
  c.run().tap_window = 0.0f;
  c.run().tap_result = play::TapResult::Expired;
  c.run().aerial_crash_available = false;
  play::tap_in_flight(c.game());
  EXPECT_EQ(c.run().tap_result, play::TapResult::Expired);
  EXPECT_EQ(c.run().tap_window, 0.0f);
}

// Runs a crash from its start to its release. on_cast_crash hides the flyer, saves the velocity,
// counts the statistic and starts the "special" movement; the "special_unpause" event then gives
// the flight back. The saved velocity returns for misato and touko with a kick on top, while kiri
// and miki let the flyer out at a fixed (30, 1).
TEST(CrashSpecials, EachGirlsCrashAndRelease) {
  struct Case {
    std::size_t index;
    const char* key;
    std::int32_t achievement_at_threshold;
    double threshold;
    // True for kiri and miki, whose crash prepares a combo for the next member met.
    bool combo_pending;
    std::uint32_t bit;
    // The flight while the special runs (from (10, -5) at height 3, the
    // girl 2 units ahead: w = 2) and after the release.
    Vec2 crash_velocity;
    // The start height of 3.0 tells the two kinds apart: misato and touko move the flyer to a
    // height of their own at once, whereas kiri and miki keep 3.0 until the release limits it.
    float crash_height;
    float crash_slow_steps;
    // The order of steps at the release differs. misato sizes the slow motion from the saved speed
    // and kicks afterwards; touko kicks first and uses the new speed of 36.17.
    Vec2 released_velocity;
    float released_height;
    float released_slow_steps;
    float released_slow_step;
  };
  const Case cases[] = {
      // Released with the saved (10, -5): slow motion 0.5 / (40 x 11.18034),
      // then the kick of 35 at 45 degrees: (10 + 24.748749, 5 + 24.748722).
      {kMisato,
       "stat_misato_crash",
       15,
       10,
       false,
       1,
       {0.0f, 0.0f},
       0.5f,
       1000.0f,
       {34.7487488f, 29.7487221f},
       0.5f,
       40.0f,
       0.00111803401f},
      // vx = (100 w + 430) / 70; out at (30, 1), no higher than 1.7, with
      // 1 / (20 x 30.016663).
      {kKiri,
       "stat_kiri_crash",
       14,
       10,
       true,
       4,
       {9.0f, 0.0f},
       3.0f,
       50.0f,
       {30.0f, 1.0f},
       1.7f,
       20.0f,
       0.00166574144f},
      // vx = (100 w + 150) / 60; out no higher than 1.8, with 1 / (10
      // x 30.016663).
      {kMiki,
       "stat_miki_crash",
       13,
       5,
       true,
       8,
       {5.83333349f, 0.0f},
       3.0f,
       50.0f,
       {30.0f, 1.0f},
       1.8f,
       10.0f,
       0.00333148288f},
      // Frozen at height 1; released with the saved (10, -5) and the kick of
      // 25 at 30 degrees: (10 + 21.65064, 5 + 12.499992); 1 / (40 x 36.16567).
      {kTouko,
       "stat_touko_crash",
       12,
       5,
       false,
       2,
       {10.0f, -5.0f},
       1.0f,
       1000.0f,
       {31.6506405f, 17.4999924f},
       1.0f,
       40.0f,
       0.00069124822f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.key);
    {
      // One crash short of the threshold: counted, not unlocked.
      CastRun under;
      // Two below the threshold, as the crash itself adds one: with 10 the stored number goes from
      // 8 to 9, and the achievement must stay locked.
      set_setting(under.game().save_store, k.key, SaveValue::of_number(k.threshold - 2));
      under.place(k.index, 50.0f);
      under.member(k.index).state = play::CastState::Crash;
      play::on_cast_crash(under.game(), k.index);
      EXPECT_EQ(save_number(under.game().save_store, k.key), k.threshold - 1);
      EXPECT_FALSE(unlocked(under.game(), k.achievement_at_threshold));
    }
    CastRun c;
    set_setting(c.game().save_store, k.key, SaveValue::of_number(k.threshold - 1));
    c.place(k.index, 50.0f);
    c.member(k.index).state = play::CastState::Crash;
    c.run().distance = 48.0f;
    c.run().height = 3.0f;
    play::on_cast_crash(c.game(), k.index);
    const play::CastMember& m = c.member(k.index);
    EXPECT_TRUE(m.special_running);
    EXPECT_EQ(m.step, 0);
    EXPECT_TRUE(c.run().flyer_hidden);
    EXPECT_FALSE(node_of(c.game(), c.run().flyer_node).visible);
    EXPECT_TRUE(c.run().speedometer_hidden);
    EXPECT_TRUE(c.run().flat_flight);
    EXPECT_EQ(c.run().combo_pending, k.combo_pending);
    EXPECT_EQ(c.movement(k.index), "special");
    EXPECT_EQ(save_number(c.game().save_store, k.key), k.threshold);
    EXPECT_TRUE(unlocked(c.game(), k.achievement_at_threshold));
    // Each of the four owns one bit, so a single crash leaves just that bit in the flight's mask.
    EXPECT_EQ(c.run().crash_stat_bits, k.bit);
    EXPECT_TRUE(m.frame_events_armed);
    EXPECT_FLOAT_EQ(c.run().velocity.x, k.crash_velocity.x);
    EXPECT_FLOAT_EQ(c.run().velocity.y, k.crash_velocity.y);
    EXPECT_EQ(c.run().height, k.crash_height);
    EXPECT_EQ(c.run().slow_steps, k.crash_slow_steps);

    // The event is built by hand and passed in directly, so the release can be checked without
    // playing the movement up to the frame that would raise it.
    ArmatureEvent unpause;
    unpause.kind = ArmatureEventKind::FrameEvent;
    unpause.name = "special_unpause";
    play::on_cast_event(c.game(), k.index, m.armature_node, unpause);
    EXPECT_FALSE(c.run().flyer_hidden);
    EXPECT_FALSE(c.run().flat_flight);
    EXPECT_FALSE(c.member(k.index).special_running);
    EXPECT_EQ(c.run().velocity, k.released_velocity);
    EXPECT_EQ(c.run().height, k.released_height);
    EXPECT_EQ(c.run().slow_steps, k.released_slow_steps);
    EXPECT_FLOAT_EQ(c.run().slow_step, k.released_slow_step);
  }
}

// A crash path is a table of keys by step. A key gives the bone's movement and turn per step and
// holds until the next key, so the checks look at the change over one step and not at an absolute
// place.
TEST(CrashSpecials, KiriCrashKeyframesAndHeight) {
  CastRun c;
  c.place(kKiri, 50.0f);
  c.member(kKiri).state = play::CastState::Crash;
  c.run().distance = 48.0f;
  c.run().velocity = Vec2{12.0f, 3.0f};
  play::on_cast_crash(c.game(), kKiri);
  // w = 2: vx = (200 + 430) / 70 = 9.
  EXPECT_FLOAT_EQ(c.run().velocity.x, 9.0f);
  EXPECT_EQ(c.run().velocity.y, 0.0f);
  // The velocity from before the crash is kept aside, because the crash replaces the current one
  // for its own approach.
  EXPECT_EQ(c.run().saved_velocity, (Vec2{12.0f, 3.0f}));
  EXPECT_EQ(c.run().slow_steps, 50.0f);
  EXPECT_EQ(c.run().slow_step, 0.01f);
  ASSERT_EQ(c.member(kKiri).keyframes.count(0), 1u);
  EXPECT_EQ(c.member(kKiri).keyframes.at(0).spin, 2.5f);
  // The timed sequence moves the bone by the key's velocity per step.
  Armature* a = c.armature(kKiri);
  ASSERT_TRUE(a);
  ASSERT_FALSE(c.member(kKiri).bones.empty());
  BoneState& bone = a->bones[c.member(kKiri).bones[0]];
  // Taken before the step, as the sequence adds to the bone's offset.
  const float x0 = bone.offset_x;
  play::cast_step(c.game(), kKiri, 48.0f, 0.5f);
  EXPECT_FLOAT_EQ(bone.offset_x - x0, c.member(kKiri).keyframes.at(0).velocity.x);
  EXPECT_EQ(c.member(kKiri).step, 1);

  // miki's path: d = (100 x 2 + 150) / 60 = 5.8333335 across, 14.285714 up
  // from step 0, -20 from step 28 and 0 from step 48; 7.5 degrees a step.
  CastRun mk;
  mk.place(kMiki, 50.0f);
  mk.member(kMiki).state = play::CastState::Crash;
  mk.run().distance = 48.0f;
  play::on_cast_crash(mk.game(), kMiki);
  Armature* ma = mk.armature(kMiki);
  ASSERT_TRUE(ma);
  ASSERT_FALSE(mk.member(kMiki).bones.empty());
  // The pairs sit on both sides of each change: step 27 still uses the key from 0 and step 28
  // already the new one, and the same holds for 47 and 48.
  const std::pair<std::int32_t, float> keys[] = {
      {0, 14.285714f}, {27, 14.285714f}, {28, -20.0f}, {47, -20.0f}, {48, 0.0f}};
  for (const auto& [step, dy] : keys) {
    SCOPED_TRACE(step);
    mk.member(kMiki).step = step;
    const BoneState& b = ma->bones[mk.member(kMiki).bones[0]];
    const float bx = b.offset_x, by = b.offset_y, br = b.rotation;
    play::cast_step(mk.game(), kMiki, 48.0f, 0.5f);
    // The offset is a running sum, so the difference of two values carries rounding; the tolerance
    // allows for that.
    EXPECT_NEAR(b.offset_x - bx, 5.83333349f, 1e-4f);
    EXPECT_FLOAT_EQ(b.offset_y - by, dy);
    // Keys hold the turn in degrees while the bone's rotation is in radians, hence the factor of
    // pi / 180.
    EXPECT_FLOAT_EQ(b.rotation - br, 7.5f * 0.017453292f);
  }
}

// A combo left pending by an earlier crash is used up by the next hit. miki and kiri answer with a
// movement and path of their own; tomoki has none, so he keeps the "normal" movement under a
// freeze of 1000 steps with no time in them.
TEST(Combo, PendingComboPathsAndTheLongFreeze) {
  CastRun c;
  c.run().combo_pending = true;
  c.hit(kMiki);
  EXPECT_EQ(c.member(kMiki).state, play::CastState::Combo);
  EXPECT_FALSE(c.run().combo_pending);
  EXPECT_TRUE(c.member(kMiki).special_running);
  EXPECT_EQ(c.movement(kMiki), "combo");
  EXPECT_EQ(c.voices_of("voiceogg/miki04.ogg"), 1);
  // Besides its movement per step a key can carry a jump, which here goes with the key at step 48,
  // the moment the flyer reaches her hands.
  EXPECT_EQ(c.member(kMiki).keyframes.at(48).jump, (Vec2{20.0f, 20.0f}));
  // The bone's path: from the flyer (w = 0, height 0.75) to her hands in 48
  // steps, ((83 + 0) / 48, (2.15 - 0.75) x 100 / 48) at 7.5 degrees, then
  // her own hold.
  const play::CastKeyframe& approach = c.member(kMiki).keyframes.at(0);
  EXPECT_FLOAT_EQ(approach.velocity.x, 1.7291666f);
  EXPECT_FLOAT_EQ(approach.velocity.y, 2.9166667f);
  EXPECT_EQ(approach.spin, 7.5f);
  EXPECT_EQ(c.member(kMiki).keyframes.at(48).velocity, (Vec2{0.991891f, -0.675676f}));
  EXPECT_EQ(c.member(kMiki).keyframes.at(48).spin, 1.5f);
  EXPECT_TRUE(c.run().flyer_hidden);
  // At step 48 of the combo the flyer is put into her hands.
  c.member(kMiki).step = 48;
  play::cast_step(c.game(), kMiki, 50.0f, 0.5f);
  EXPECT_FLOAT_EQ(c.run().height, 2.15f);
  EXPECT_EQ(c.run().slow_steps, 60.0f);
  EXPECT_EQ(c.run().slow_step, 0.002f);
  // (50 + 0.97 - 50) x 14.705881.
  EXPECT_FLOAT_EQ(c.run().velocity.x, 14.264723f);
  EXPECT_EQ(c.voices_of("seogg/se17.ogg"), 1);

  // kiri's: (67 / 48, (2.05 - 0.75) x 100 / 48), then (2.529412, -0.735294)
  // at 3 degrees.
  CastRun k;
  k.run().combo_pending = true;
  k.hit(kKiri);
  EXPECT_EQ(k.movement(kKiri), "combo");
  EXPECT_EQ(k.voices_of("voiceogg/kiri01.ogg"), 1);
  // The approach is sized to arrive at step 48 exactly: 67 / 48 = 1.3958 across and 1.3 x 100 / 48
  // = 2.7083 up. The units are hundredths of the run's.
  EXPECT_FLOAT_EQ(k.member(kKiri).keyframes.at(0).velocity.x, 1.3958334f);
  EXPECT_FLOAT_EQ(k.member(kKiri).keyframes.at(0).velocity.y, 2.7083333f);
  EXPECT_EQ(k.member(kKiri).keyframes.at(48).velocity, (Vec2{2.529412f, -0.735294f}));
  EXPECT_EQ(k.member(kKiri).keyframes.at(48).spin, 3.0f);

  CastRun other;
  other.run().combo_pending = true;
  other.hit(kTomoki);
  EXPECT_EQ(other.member(kTomoki).state, play::CastState::Combo);
  EXPECT_EQ(other.run().slow_steps, 1000.0f);
  EXPECT_EQ(other.run().slow_step, 0.0f);
  EXPECT_EQ(other.movement(kTomoki), "normal");
}

TEST(CrashStatistics, StoredValuesAndTheSaturatedCounter) {
  struct Case {
    const char* name;
    std::optional<SaveValue> stored;
    double expected;
  };
  const Case cases[] = {
      {"missing", std::nullopt, 1.0},
      {"text", SaveValue::of_string("7"), 1.0},
      {"boolean", SaveValue::of_bool(true), 1.0},
      {"three", SaveValue::of_number(3.0), 4.0},
      {"four", SaveValue::of_number(4.0), 5.0},
      {"fraction", SaveValue::of_number(4.9), 5.0},
      {"negative fraction", SaveValue::of_number(-5.7), -4.0},
      {"NaN", SaveValue::of_number(std::nan("")), 1.0},
      {"largest", SaveValue::of_number(2147483647.0), 2147483648.0},
      {"beyond", SaveValue::of_number(1e12), 2147483648.0},
      {"below", SaveValue::of_number(-1e12), -2147483647.0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    CastRun c;
    // An absent value leaves the key out of the store altogether, which is a different case from
    // storing something that is not a number.
    if (k.stored) set_setting(c.game().save_store, "stat_miki_crash", *k.stored);
    play::count_crash_stat(c.game(), "stat_miki_crash", 13, 5, 8);
    EXPECT_EQ(save_number(c.game().save_store, "stat_miki_crash"), k.expected);
    EXPECT_EQ(unlocked(c.game(), 13), k.expected >= 5.0);
    // The flight's bit does not depend on the stored number: it is set even where the total is
    // negative or started from a value that could not be read.
    EXPECT_EQ(c.run().crash_stat_bits, 8u);
  }
}

TEST(CrashStatistics, AllFourInOneFlightAndNoRecords) {
  CastRun c;
  play::count_crash_stat(c.game(), "stat_misato_crash", 15, 10, 1);
  play::count_crash_stat(c.game(), "stat_touko_crash", 12, 5, 2);
  play::count_crash_stat(c.game(), "stat_kiri_crash", 14, 10, 4);
  // Three of the bits give 1 + 2 + 4 = 7, which is not enough. Only the fourth fills the mask to
  // 15 and unlocks 17, whatever the order of the crashes.
  EXPECT_FALSE(unlocked(c.game(), 17));
  play::count_crash_stat(c.game(), "stat_miki_crash", 13, 5, 8);
  EXPECT_EQ(c.run().crash_stat_bits, 15u);
  EXPECT_TRUE(unlocked(c.game(), 17));
  CastRun quiet;
  quiet.run().no_records = true;
  // With no_records neither the number nor the bit is written, although the threshold of 1 would
  // be reached by this very crash.
  play::count_crash_stat(quiet.game(), "stat_kiri_crash", 14, 1, 4);
  EXPECT_FALSE(save_number(quiet.game().save_store, "stat_kiri_crash"));
  EXPECT_EQ(quiet.run().crash_stat_bits, 0u);
}

// Delayed calls hang on nodes that live on into the restricted flight. If they were not dropped,
// youko's voice or touko's crash would arrive in a flight where nobody was hit.
TEST(RestrictedCast, PendingCallbacksOfThePreviousFlightNeverArrive) {
  CastRun c;
  // youko's hit leaves three calls on her node; a tapped touko a crash call.
  c.hit(kYouko);
  play::special_flag(c.run(), play::SpecialMode::Touko) = true;
  // youko's hit opened the gate. Left open, it would make her block touko, and no crash call would
  // be scheduled.
  c.run().youko_gate = false;
  c.hit(kTouko);
  c.run().tap_result = play::TapResult::Tapped;
  play::cast_step(c.game(), kTouko, 50.0f, 0.5f);
  // Clears what has been played so far, so the counts at the end show only sounds that arrive
  // after the restriction.
  c.forget_voices();
  const std::uint32_t ids[] = {110, 106};
  // The ids become the new queue in the given order, 110 for misato and 106 for touko. The other
  // numbers are the distance, the height and the two parts of the velocity.
  play::restrict_cast_queue(c.game(), 3.0f, 1.0f, 5.0f, 6.0f, ids);
  EXPECT_EQ(c.run().cast_queue, (std::deque<std::size_t>{kMisato, kTouko}));
  EXPECT_EQ(c.run().distance, 3.0f);
  EXPECT_EQ(c.run().height, 1.0f);
  EXPECT_EQ(c.run().velocity, (Vec2{5.0f, 6.0f}));
  for (const play::CastMember& m : c.run().cast) {
    EXPECT_FALSE(m.active);
    // Members named in the new queue are parked far behind as well; they come back only when they
    // are spawned.
    EXPECT_EQ(m.x, -1000.0f);
    EXPECT_FALSE(node_of(c.game(), m.outer_node).visible);
  }
  EXPECT_EQ(c.run().youko_block.x, -1000.0f);
  // 90 steps are 1.5 s, longer than the 1.0 s until a tapped crash and the 0.3 s until youko's
  // voice, so a call that survived would have been heard.
  c.advance(90);
  EXPECT_EQ(c.voices_of("voiceogg/youko03.ogg"), 0);
  EXPECT_EQ(c.voices_of("seogg/se06.ogg"), 0);
  EXPECT_FALSE(c.member(kTouko).special_running) << "the crash call was dropped";
}

TEST(RestrictedCast, FromInsideACallOfAMember) {
  CastRun c;
  // One step queues both calls: the first restricts the cast, the second
  // (of the previous flight) must not play.
  std::vector<Action> a;
  // Shorter than one game step of about 0.0167 s, so the delay ends and both calls behind it fall
  // due within the same step.
  a.push_back(make_delay(0.01f));
  a.push_back(make_call(game_callback([](Game& g, NodeHandle) {
    const std::uint32_t ids[] = {112};
    play::restrict_cast_queue(g, 0.0f, 1.0f, 1.0f, 1.0f, ids);
  })));
  a.push_back(play::play_captured_sound(c.game(), "voiceogg/kiri02.ogg"));
  run_action(c.game().nodes, c.member(kKiri).outer_node, make_sequence(std::move(a)));
  // A second sequence on another node, half a second away, shows that the restriction reaches
  // calls still waiting and not just those of the node it was called from.
  std::vector<Action> later;
  later.push_back(make_delay(0.5f));
  later.push_back(play::play_captured_sound(c.game(), "voiceogg/miki03.ogg"));
  run_action(c.game().nodes, c.run().youko_block.outer_node, make_sequence(std::move(later)));
  c.advance(60);
  EXPECT_EQ(c.run().cast_queue, (std::deque<std::size_t>{kTomoki}));
  EXPECT_EQ(c.voices_of("voiceogg/kiri02.ogg"), 0);
  EXPECT_EQ(c.voices_of("voiceogg/miki03.ogg"), 0);
  // The restricted flight's own calls play.
  run_action(c.game().nodes, c.member(kKiri).outer_node, play::play_captured_sound(c.game(), "voiceogg/kiri02.ogg"));
  // There is no delay in front of this sound, so a single step plays it. That proves the
  // restriction drops only what came before it and does not silence the node.
  c.advance(1);
  EXPECT_EQ(c.voices_of("voiceogg/kiri02.ogg"), 1);
}

TEST(ToukoBlades, WithAndWithoutTheBladeFrames) {
  for (const bool frames : {true, false}) {
    SCOPED_TRACE(frames);
    CastRun c;
    // Taking the four blade frames out of the cache leaves blade_frames an empty list, and the
    // sequence must still run to its end with it.
    if (!frames) {
      auto cache = c.game().assets->sprite_frames.changing();
      for (int n = 1; n <= 4; ++n) cache->erase("blade" + std::to_string(n) + ".png");
    }
    EXPECT_EQ(play::blade_frames(c.game()).size(), frames ? 4u : 0u);
    c.place(kTouko, 50.0f);
    play::CastMember& t = c.member(kTouko);
    t.state = play::CastState::Crash;
    t.special_running = true;
    // The step that starts the blades, one after the last quiet step of the timed sequences. At
    // 49.0 the flyer is still short of touko's box, which begins at 49.25, so no hit gets in the
    // way.
    t.step = 126;
    c.run().distance = 49.0f;
    play::cast_step(c.game(), kTouko, 49.0f, 0.5f);
    EXPECT_EQ(c.run().slow_steps, 50.0f);
    EXPECT_EQ(c.run().slow_step, 0.01f);
    // (50 + 1.84 - 49) x 1.1111112.
    EXPECT_FLOAT_EQ(c.run().velocity.x, 3.155556f);
    EXPECT_EQ(c.run().velocity.y, 0.0f);
    EXPECT_EQ(c.voices_of("voiceogg/touko05.ogg"), 1);
    const NodeHandle mark = child(c.game(), t.outer_node, play::kTagFirstToukoMark + 2);
    // Delay 0.4, the frames (0.4 s or none), FadeOut 0.5.
    c.advance(frames ? 40 : 30);
    EXPECT_FALSE(node_of(c.game(), mark).actions.empty());
    c.advance(frames ? 40 : 30);
    EXPECT_TRUE(node_of(c.game(), mark).actions.empty()) << "the animation neither stalls nor divides by zero";
    EXPECT_EQ(node_of(c.game(), mark).opacity, 0);
  }
}

// The heroine has her own record outside the cast. Starting her crash only shows her and plays the
// movement; the flyer appears and the standing figure goes when the frame event in that movement
// arrives, so the armature pass has to run in between.
TEST(Heroine, StartAndCrashEvent) {
  CastRun c;
  c.run().chosen_angle = 30.0f;
  play::start_heroine_crash(c.game());
  const play::CastMember& h = c.run().heroine;
  EXPECT_EQ(h.x, -1.0f);
  EXPECT_EQ(h.start_angle, 30.0f);
  EXPECT_EQ(h.hit_x1, 1.0f);
  EXPECT_TRUE(node_of(c.game(), h.outer_node).visible);
  EXPECT_EQ(c.voices_of("voiceogg/tavisa03.ogg"), 1);
  Armature* a = play::armature_of(c.game(), h.armature_node);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->movement, "start_crash");
  // The kit's "start_crash" carries "eventCrash" at frame 8.
  c.advance(12);
  EXPECT_TRUE(node_of(c.game(), c.run().flyer_node).visible);
  EXPECT_FALSE(node_of(c.game(), child(c.game(), c.run().world_layer, play::kTagStandFigure)).visible);
  EXPECT_EQ(c.voices_of("seogg/se17.ogg"), 1);
  BoneState* bone = play::bone_named(*a, "tavisa");
  ASSERT_TRUE(bone);
  // The chosen angle of 30 degrees ends up on the bone as -30 degrees in radians, with the sign
  // turned round.
  EXPECT_FLOAT_EQ(bone->rotation, -0.5235988f);
}

}  // namespace
}  // namespace q
