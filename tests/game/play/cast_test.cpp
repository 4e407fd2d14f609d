// The cast: the queue's order from a seed, spawning, the hit box, each
// member's reaction, the tap window, the combo, the statistics, the
// restricted cast with pending calls and touko's blades.
#include <gtest/gtest.h>

#include <cmath>

#include "cast_fixture.hpp"
#include "game/play/cast_reactions.hpp"
#include "game/play/entry.hpp"
#include "game/play/play_cast.hpp"
#include "game/play/play_flight.hpp"
#include "game/play/special_modes.hpp"

namespace q {
namespace {

using test::CastRun;
using namespace test;

TEST(CastQueue, OrderFromSeedAndPlacesOfTheFirstMembers) {
  CastRun c;
  Game& g = c.game();
  g.rng = 12345;
  play::refill_cast_queue(g);
  // Seven draws: misato, youko, kiri, touko, sakuraba, tomoki, miki.
  const std::deque<std::size_t> expected{3, 0, 4, 6, 2, 1, 5};
  EXPECT_EQ(c.run().cast_queue, expected);
  EXPECT_FALSE(c.run().last_spawned);

  c.run().distance = 0.0f;
  c.run().next_spawn_distance = 0.0f;
  for (int step = 0; step < 3; ++step) play::spawn_cast_member(g);
  EXPECT_EQ(c.member(3).x, 10.0f);
  EXPECT_EQ(c.member(0).x, 20.0f);
  EXPECT_EQ(c.member(4).x, 30.0f);
  EXPECT_EQ(c.member(3).next_id, 109u);
  EXPECT_EQ(c.member(0).next_id, 107u);
  // Not yet within 20 units of 40.
  c.run().distance = 9.5f;
  play::spawn_cast_member(g);
  EXPECT_EQ(c.run().cast_queue.size(), 4u);
  c.run().distance = 10.0f;
  play::spawn_cast_member(g);
  EXPECT_EQ(c.member(6).x, 40.0f);
  EXPECT_EQ(c.member(4).next_id, 106u);

  const CastMember& misato = c.member(3);
  EXPECT_TRUE(misato.placed && misato.armed && misato.active && !misato.passed);
  EXPECT_EQ(misato.state, CastState::Pending);
  EXPECT_EQ(misato.hit_x0, 9.625f);
  EXPECT_EQ(misato.hit_x1, 10.375f);
  EXPECT_EQ(misato.hit_y1, 1.5f);
  Armature* a = c.armature(3);
  ASSERT_TRUE(a);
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
    c.game().rng = k.state;
    std::deque<std::size_t> q = k.queue;
    play::random_insert(c.game(), q, 9);
    EXPECT_EQ(q, k.expected) << k.state;
  }
}

TEST(CastQueue, KiriFollowedByMikiSetsHerFlagAndPassingClearsIt) {
  CastRun c;
  c.run().cast_queue = {kKiri, kMiki};
  c.run().next_spawn_distance = 0.0f;
  play::spawn_cast_member(c.game());
  play::spawn_cast_member(c.game());
  EXPECT_TRUE(c.run().special_flags[play::kFlagKiri]);
  EXPECT_FALSE(c.run().special_flags[play::kFlagMiki]);
  play::cast_step(c.game(), kKiri, 11.5f, 5.0f);
  EXPECT_TRUE(c.member(kKiri).passed);
  EXPECT_FALSE(c.run().special_flags[play::kFlagKiri]);
  // Past the first pass of the flight: cff_ready only at 90 modulo 100.
  EXPECT_TRUE(c.run().cff_spent);
  EXPECT_FALSE(c.run().cff_ready);
}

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
    c.run().distance = k.x;
    play::cast_step(c.game(), kTomoki, k.x, k.y);
    EXPECT_EQ(!c.member(kTomoki).armed, k.hit) << k.x << ", " << k.y;
  }
}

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
  c.run().cff_ready = true;
  play::cast_step(c.game(), kTomoki, 51.5f, 5.0f);
  EXPECT_TRUE(c.member(kTomoki).passed);
  EXPECT_FALSE(c.run().cff_ready);
  // Off screen it goes back into the queue.
  c.run().cast_queue.clear();
  play::cast_step(c.game(), kTomoki, 80.0f, 5.0f);
  play::requeue_passed_member(c.game(), kTomoki);
  EXPECT_FALSE(node_of(c.game(), c.member(kTomoki).outer_node).visible);
  EXPECT_EQ(c.run().cast_queue, (std::deque<std::size_t>{kTomoki}));
  EXPECT_FALSE(c.member(kTomoki).active);
}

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
  c.run().youko_gate = false;
  play::requeue_passed_member(c.game(), kYouko);
  EXPECT_FALSE(c.member(kYouko).active);
  EXPECT_EQ(c.run().cast_queue.size(), 1u);
}

TEST(CastReactions, NormalHitsByMember) {
  // The flyer at (10, -5) meets each member; |v| = 11.18034.
  struct Case {
    std::size_t index;
    float slow_steps;
    // 0: not checked here (it follows the kick).
    float slow_step;
    Vec2 velocity;
    bool velocity_checked;
    Vec2 kick;
    // Played at once (none: nothing at once) and 0.3 s later.
    const char* voice;
    const char* voice_later;
  };
  const Case cases[] = {
      {kYouko, 55.0f, 0.0016262312f, {10.0f, -5.0f}, true, {}, nullptr, "voiceogg/youko03.ogg"},
      {kTomoki, 50.0f, 0.002555506f, {7.0f, 3.5f}, true, {}, "seogg/se14.ogg", "voiceogg/tomoki02.ogg"},
      {kSakuraba, 50.0f, 0.0017888545f, {4.607685f, 10.186719f}, true, {}, "seogg/se14.ogg", "voiceogg/sakuraba02.ogg"},
      {kMisato, 1000.0f, 0.0f, {10.0f, -5.0f}, true, {}, "seogg/se15.ogg", nullptr},
      {kKiri, 50.0f, 0.0f, {}, false, {10.0f, 45.0f}, "voiceogg/kiri05.ogg", nullptr},
      {kMiki, 50.0f, 0.0f, {}, false, {11.0f, 70.0f}, "voiceogg/miki05.ogg", nullptr},
      {kTouko, 50.0f, 0.0017888545f, {}, false, {11.0f, 20.0f}, "voiceogg/touko02.ogg", nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.index);
    CastRun c;
    c.hit(k.index);
    const CastMember& m = c.member(k.index);
    EXPECT_EQ(m.state, CastState::Normal);
    EXPECT_FALSE(m.armed);
    EXPECT_EQ(c.run().slow_steps, k.slow_steps);
    if (k.slow_step != 0.0f || k.slow_steps == 1000.0f) {
      EXPECT_FLOAT_EQ(c.run().slow_step, k.slow_step);
    } else {
      const Vec2 v = c.run().velocity;
      EXPECT_FLOAT_EQ(c.run().slow_step * 50.0f * std::sqrt(v.x * v.x + v.y * v.y), 1.0f);
    }
    if (k.velocity_checked) {
      EXPECT_FLOAT_EQ(c.run().velocity.x, k.velocity.x);
      EXPECT_FLOAT_EQ(c.run().velocity.y, k.velocity.y);
    } else {
      // The kick goes through apply_kick with the member's kick: the same
      // flight kicked directly ends with the same velocity.
      CastRun twin;
      play::apply_kick(twin.game(), k.kick.x, k.kick.y);
      EXPECT_EQ(m.kick, k.kick);
      EXPECT_EQ(c.run().velocity, twin.run().velocity);
      EXPECT_EQ(c.run().kick_count, twin.run().kick_count);
    }
    EXPECT_EQ(c.movement(k.index), "normal");
    const Armature* armature = c.armature(k.index);
    ASSERT_TRUE(armature);
    EXPECT_FALSE(armature->paused) << "the reaction's movement lifts the spawn's pause";
    EXPECT_TRUE(m.completion_armed);
    if (k.voice) {
      EXPECT_EQ(c.voices_of(k.voice), 1);
    }
    if (k.voice_later) {
      EXPECT_EQ(c.voices_of(k.voice_later), 0);
      c.advance(20);
      EXPECT_EQ(c.voices_of(k.voice_later), 1);
    }
  }
}

TEST(CastReactions, FlagsAndCountersOfNormalHits) {
  CastRun c;
  c.hit(kYouko);
  EXPECT_TRUE(c.run().youko_gate);
  EXPECT_FALSE(c.run().cff_ready);
  CastRun t;
  t.hit(kTouko);
  EXPECT_TRUE(t.run().special_flags[play::kFlagTouko]);
  EXPECT_TRUE(t.run().special_flags[play::kFlagMisato]);
  CastRun m;
  m.hit(kMisato);
  EXPECT_EQ(node_of(m.game(), m.run().flyer_body_node).opacity, 0);
  // The tenth normal hit of tomoki or sakuraba in one flight.
  CastRun s;
  s.run().tomoki_sakuraba_hits = 8;
  s.hit(kSakuraba);
  EXPECT_FALSE(unlocked(s.game(), 21));
  s.hit(kTomoki);
  EXPECT_EQ(s.run().tomoki_sakuraba_hits, 10u);
  EXPECT_TRUE(unlocked(s.game(), 21));
  EXPECT_TRUE(s.member(kSakuraba).special_running);
  for (const float speed : s.member(kSakuraba).spin_speeds) EXPECT_GE(speed, 33.3f);
}

TEST(CastReactions, YoukoInterceptsEachMember) {
  struct Case {
    std::size_t index;
    CastState state;
    const char* block_movement;
    bool counted;
    const char* voice;
  };
  const Case cases[] = {
      {kTomoki, CastState::Blocked, "cancel", false, "voiceogg/tomoki01.ogg"},
      {kSakuraba, CastState::Normal, "cancel", false, "voiceogg/sakuraba01.ogg"},
      {kMisato, CastState::Blocked, "block", true, nullptr},
      {kKiri, CastState::Blocked, "block", true, nullptr},
      {kTouko, CastState::Blocked, "block", true, nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.index);
    CastRun c;
    c.run().youko_gate = true;
    c.hit(k.index);
    EXPECT_EQ(c.member(k.index).state, k.state);
    EXPECT_FALSE(c.run().youko_gate);
    EXPECT_EQ(c.run().youko_block.state, CastState::Blocked);
    EXPECT_EQ(c.run().youko_block.blocked_member, k.index);
    EXPECT_EQ(c.run().youko_block.x, 50.0f);
    EXPECT_EQ(c.run().block_count, k.counted ? 1u : 0u);
    Armature* block = play::armature_of(c.game(), c.run().youko_block.armature_node);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->movement, k.block_movement);
    EXPECT_EQ(c.voices_of("seogg/se15.ogg"), 1);
    if (k.voice) {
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
    c.run().youko_gate = true;
    c.hit(kKiri);
  }
  EXPECT_EQ(c.run().block_count, 5u);
  EXPECT_TRUE(unlocked(c.game(), 16));
  CastRun quiet;
  quiet.run().no_records = true;
  quiet.run().block_count = 4;
  quiet.run().youko_gate = true;
  quiet.hit(kMisato);
  EXPECT_EQ(quiet.run().block_count, 4u);
  EXPECT_FALSE(unlocked(quiet.game(), 16));
}

TEST(TapWindow, Outcomes) {
  struct Case {
    const char* name;
    bool auto_tap;
    // Taps before the member's next step: 0, 1 or 2.
    int taps;
    CastState state;
    bool crash_scheduled;
  };
  const Case cases[] = {{"missed", false, 0, CastState::Normal, false},
                        {"tapped", false, 1, CastState::Crash, true},
                        {"tapped twice", false, 2, CastState::Crash, true},
                        {"automatic", true, 0, CastState::Crash, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    CastRun c;
    c.run().auto_tap = k.auto_tap;
    c.run().special_flags[play::kFlagTouko] = true;
    c.hit(kTouko);
    EXPECT_TRUE(c.member(kTouko).awaiting_tap);
    EXPECT_EQ(c.run().slow_steps, 1000.0f);
    EXPECT_TRUE(node_of(c.game(), c.run().special_prompt).visible);
    EXPECT_EQ(c.voices_of("seogg/se18.ogg"), k.auto_tap ? 0 : 1);
    if (!k.auto_tap) {
      EXPECT_EQ(c.run().tap_window, 1.0f);
      EXPECT_EQ(c.run().tap_result, TapResult::Waiting);
    }
    for (int t = 0; t < k.taps; ++t) {
      tap_in_flight(c.game());
      EXPECT_EQ(c.run().tap_result, TapResult::Tapped);
      EXPECT_EQ(c.run().tap_window, -1.0f);
    }
    if (k.taps == 0 && !k.auto_tap) c.run().tap_result = TapResult::Expired;
    play::cast_step(c.game(), kTouko, 50.0f, 0.5f);
    EXPECT_FALSE(c.member(kTouko).awaiting_tap);
    EXPECT_EQ(c.member(kTouko).state, k.state);
    EXPECT_EQ(c.voices_of("seogg/se08.ogg"), k.crash_scheduled ? 1 : 0);
    EXPECT_EQ(c.voices_of("voiceogg/touko02.ogg"), k.crash_scheduled ? 0 : 1) << "the missed tap's normal hit";
    // The crash follows 1.0 s after the tap.
    c.advance(58);
    EXPECT_FALSE(c.member(kTouko).special_running);
    c.advance(5);
    EXPECT_EQ(c.member(kTouko).special_running, k.crash_scheduled);
  }
}

TEST(TapWindow, ATapAfterTheWindowRanOutLeavesTheResult) {
  CastRun c;
  c.run().tap_window = 0.0f;
  c.run().tap_result = TapResult::Expired;
  c.run().aerial_crash_available = false;
  tap_in_flight(c.game());
  EXPECT_EQ(c.run().tap_result, TapResult::Expired);
  EXPECT_EQ(c.run().tap_window, 0.0f);
}

TEST(CrashSpecials, EachGirlsCrashAndRelease) {
  struct Case {
    std::size_t index;
    const char* key;
    std::int32_t achievement_at_threshold;
    double threshold;
    bool combo_pending;
    // The flight's velocity after the release when it does not go through
    // apply_kick.
    bool released_velocity_checked;
    Vec2 released_velocity;
  };
  const Case cases[] = {
      {kMisato, "stat_misato_crash", 15, 10, false, false, {}},
      {kKiri, "stat_kiri_crash", 14, 10, true, true, {30.0f, 1.0f}},
      {kMiki, "stat_miki_crash", 13, 5, true, true, {30.0f, 1.0f}},
      {kTouko, "stat_touko_crash", 12, 5, false, false, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.key);
    CastRun c;
    set_setting(c.game().save_store, k.key, SaveValue::of_number(k.threshold - 1));
    c.place(k.index, 50.0f);
    c.member(k.index).state = CastState::Crash;
    c.run().distance = 48.0f;
    c.run().height = 3.0f;
    play::on_cast_crash(c.game(), k.index);
    const CastMember& m = c.member(k.index);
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
    EXPECT_TRUE(m.frame_events_armed);

    ArmatureEvent unpause;
    unpause.kind = ArmatureEventKind::FrameEvent;
    unpause.name = "special_unpause";
    play::on_cast_event(c.game(), k.index, m.armature_node, unpause);
    EXPECT_FALSE(c.run().flyer_hidden);
    EXPECT_FALSE(c.run().flat_flight);
    EXPECT_FALSE(c.member(k.index).special_running);
    if (k.released_velocity_checked) {
      EXPECT_EQ(c.run().velocity, k.released_velocity);
    }
  }
}

TEST(CrashSpecials, KiriCrashKeyframesAndHeight) {
  CastRun c;
  c.place(kKiri, 50.0f);
  c.member(kKiri).state = CastState::Crash;
  c.run().distance = 48.0f;
  c.run().velocity = Vec2{12.0f, 3.0f};
  play::on_cast_crash(c.game(), kKiri);
  // w = 2: vx = (200 + 430) / 70 = 9.
  EXPECT_FLOAT_EQ(c.run().velocity.x, 9.0f);
  EXPECT_EQ(c.run().velocity.y, 0.0f);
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
  const float x0 = bone.offset_x;
  play::cast_step(c.game(), kKiri, 48.0f, 0.5f);
  EXPECT_FLOAT_EQ(bone.offset_x - x0, c.member(kKiri).keyframes.at(0).velocity.x);
  EXPECT_EQ(c.member(kKiri).step, 1);
}

TEST(Combo, PendingComboPathsAndTheLongFreeze) {
  CastRun c;
  c.run().combo_pending = true;
  c.hit(kMiki);
  EXPECT_EQ(c.member(kMiki).state, CastState::Combo);
  EXPECT_FALSE(c.run().combo_pending);
  EXPECT_TRUE(c.member(kMiki).special_running);
  EXPECT_EQ(c.movement(kMiki), "combo");
  EXPECT_EQ(c.voices_of("voiceogg/miki04.ogg"), 1);
  EXPECT_EQ(c.member(kMiki).keyframes.at(48).jump, (Vec2{20.0f, 20.0f}));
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

  CastRun other;
  other.run().combo_pending = true;
  other.hit(kTomoki);
  EXPECT_EQ(other.member(kTomoki).state, CastState::Combo);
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
    if (k.stored) set_setting(c.game().save_store, "stat_miki_crash", *k.stored);
    play::count_crash_stat(c.game(), "stat_miki_crash", 13, 5, 8);
    EXPECT_EQ(save_number(c.game().save_store, "stat_miki_crash"), k.expected);
    EXPECT_EQ(unlocked(c.game(), 13), k.expected >= 5.0);
    EXPECT_EQ(c.run().crash_stat_bits, 8u);
  }
}

TEST(CrashStatistics, AllFourInOneFlightAndNoRecords) {
  CastRun c;
  play::count_crash_stat(c.game(), "stat_misato_crash", 15, 10, 1);
  play::count_crash_stat(c.game(), "stat_touko_crash", 12, 5, 2);
  play::count_crash_stat(c.game(), "stat_kiri_crash", 14, 10, 4);
  EXPECT_FALSE(unlocked(c.game(), 17));
  play::count_crash_stat(c.game(), "stat_miki_crash", 13, 5, 8);
  EXPECT_EQ(c.run().crash_stat_bits, 15u);
  EXPECT_TRUE(unlocked(c.game(), 17));
  CastRun quiet;
  quiet.run().no_records = true;
  play::count_crash_stat(quiet.game(), "stat_kiri_crash", 14, 1, 4);
  EXPECT_FALSE(save_number(quiet.game().save_store, "stat_kiri_crash"));
  EXPECT_EQ(quiet.run().crash_stat_bits, 0u);
}

TEST(RestrictedCast, PendingCallbacksOfThePreviousFlightNeverArrive) {
  CastRun c;
  // youko's hit leaves three calls on her node; a tapped touko a crash call.
  c.hit(kYouko);
  c.run().special_flags[play::kFlagTouko] = true;
  c.run().youko_gate = false;
  c.hit(kTouko);
  c.run().tap_result = TapResult::Tapped;
  play::cast_step(c.game(), kTouko, 50.0f, 0.5f);
  c.forget_voices();
  const std::uint32_t ids[] = {110, 106};
  play::restrict_cast_queue(c.game(), 3.0f, 1.0f, 5.0f, 6.0f, ids);
  EXPECT_EQ(c.run().cast_queue, (std::deque<std::size_t>{kMisato, kTouko}));
  EXPECT_EQ(c.run().distance, 3.0f);
  EXPECT_EQ(c.run().height, 1.0f);
  EXPECT_EQ(c.run().velocity, (Vec2{5.0f, 6.0f}));
  for (const CastMember& m : c.run().cast) {
    EXPECT_FALSE(m.active);
    EXPECT_EQ(m.x, -1000.0f);
    EXPECT_FALSE(node_of(c.game(), m.outer_node).visible);
  }
  EXPECT_EQ(c.run().youko_block.x, -1000.0f);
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
  a.push_back(make_delay(0.01f));
  a.push_back(make_call(game_callback([](Game& g, NodeHandle) {
    const std::uint32_t ids[] = {112};
    play::restrict_cast_queue(g, 0.0f, 1.0f, 1.0f, 1.0f, ids);
  })));
  a.push_back(play::play_captured_sound(c.game(), "voiceogg/kiri02.ogg"));
  run_action(c.game().nodes, c.member(kKiri).outer_node, make_sequence(std::move(a)));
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
  c.advance(1);
  EXPECT_EQ(c.voices_of("voiceogg/kiri02.ogg"), 1);
}

TEST(ToukoBlades, WithAndWithoutTheBladeFrames) {
  for (const bool frames : {true, false}) {
    SCOPED_TRACE(frames);
    CastRun c;
    if (!frames) {
      auto cache = c.game().assets->sprite_frames.changing();
      for (int n = 1; n <= 4; ++n) cache->erase("blade" + std::to_string(n) + ".png");
    }
    EXPECT_EQ(play::blade_frames(c.game()).size(), frames ? 4u : 0u);
    c.place(kTouko, 50.0f);
    CastMember& t = c.member(kTouko);
    t.state = CastState::Crash;
    t.special_running = true;
    t.step = 126;
    c.run().distance = 49.0f;
    play::cast_step(c.game(), kTouko, 49.0f, 0.5f);
    EXPECT_EQ(c.run().slow_steps, 50.0f);
    EXPECT_EQ(c.run().slow_step, 0.01f);
    // (50 + 1.84 - 49) x 1.1111112.
    EXPECT_FLOAT_EQ(c.run().velocity.x, 3.155556f);
    EXPECT_EQ(c.run().velocity.y, 0.0f);
    EXPECT_EQ(c.voices_of("voiceogg/touko05.ogg"), 1);
    const NodeHandle mark = child(c.game(), t.outer_node, 1003);
    // Delay 0.4, the frames (0.4 s or none), FadeOut 0.5.
    c.advance(frames ? 40 : 30);
    EXPECT_FALSE(node_of(c.game(), mark).actions.empty());
    c.advance(frames ? 40 : 30);
    EXPECT_TRUE(node_of(c.game(), mark).actions.empty()) << "the animation neither stalls nor divides by zero";
    EXPECT_EQ(node_of(c.game(), mark).opacity, 0);
  }
}

TEST(Heroine, StartAndCrashEvent) {
  CastRun c;
  c.run().chosen_angle = 30.0f;
  play::start_heroine_crash(c.game());
  const CastMember& h = c.run().heroine;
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
  EXPECT_FALSE(node_of(c.game(), child(c.game(), c.run().world_layer, 104)).visible);
  EXPECT_EQ(c.voices_of("seogg/se17.ogg"), 1);
  BoneState* bone = play::bone_named(*a, "tavisa");
  ASSERT_TRUE(bone);
  EXPECT_FLOAT_EQ(bone->rotation, -0.5235988f);
}

}  // namespace
}  // namespace q
