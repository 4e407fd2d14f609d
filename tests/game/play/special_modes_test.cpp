// The CFF and the start of the special modes; the aerial crash and its gauge.
#include <gtest/gtest.h>

#include "base/game_step.hpp"
#include "cast_fixture.hpp"
#include "game/play/aerial_crash.hpp"
#include "game/play/cast_reactions.hpp"
#include "game/play/entry.hpp"
#include "game/play/special_modes.hpp"
#include "game/play/tags.hpp"
#include "text/bitmap_label.hpp"

namespace q {
namespace {

using namespace test;

// Puts a run with its cast into a chosen moment of the flight by writing its fields, then fires an
// armature event, a tap or a step. The outcome is read from the run's fields, the nodes and the
// count of voices started. One chain runs through the first half: youko blocks a girl, a check may
// open a tap window, a tap leads to the girl's special and a pending mode, and a frame event
// starts that mode. The second half needs the crash gauge updated before a tap, because the update
// decides whether a crash is available. Delayed effects are met by advancing an exact number of
// steps.
ArmatureEvent frame_event(const char* name) {
  ArmatureEvent e;
  e.kind = ArmatureEventKind::FrameEvent;
  e.name = name;
  return e;
}

// youko blocks the girl standing at x.
void block_at(CastRun& c, std::size_t girl, float x) {
  c.place(girl, x);
  // Set before the step, since the gate turns the meeting with the girl into a block instead of a
  // normal hit.
  c.run().youko_gate = true;
  c.run().distance = x;
  // The girl stands exactly at the run's distance, so this one step leaves her Blocked.
  play::cast_step(c.game(), girl, x, 0.5f);
}

TEST(Cff, CheckGrantedOrNot) {
  struct Case {
    const char* name;
    float x;
    bool spent;
    bool ready;
    bool no_records;
    bool granted;
  };
  // An unspent check is granted anywhere. A spent one needs cff_ready and, besides, the distance
  // 100 or a run without records: ready at 110 fails with records and passes without.
  const Case cases[] = {
      {"flight start", 100.0f, true, false, false, false},   {"ready at a hundred", 100.0f, true, true, false, true},
      {"ready elsewhere", 110.0f, true, true, false, false}, {"not spent", 110.0f, false, false, false, true},
      {"lesson and ready", 110.0f, true, true, true, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    CastRun c;
    block_at(c, kKiri, k.x);
    c.run().cff_spent = k.spent;
    c.run().cff_ready = k.ready;
    c.run().no_records = k.no_records;
    // The block may have started voices of its own; the counts below are to cover the check alone.
    c.forget_voices();
    // The event comes from youko's armature and not from the girl's, though it is the girl's state
    // that changes.
    play::on_cast_event(c.game(), std::nullopt, c.run().youko_block.armature_node, frame_event("special_check_cff"));
    EXPECT_EQ(c.member(kKiri).state, k.granted ? play::CastState::CffChance : play::CastState::Blocked);
    EXPECT_EQ(c.member(kKiri).awaiting_tap, k.granted);
    // Exactly one of the two sounds is heard: youko's voice on a refusal, the effect on a grant.
    EXPECT_EQ(c.voices_of("voiceogg/youko01.ogg"), k.granted ? 0 : 1);
    EXPECT_EQ(c.voices_of("seogg/se18.ogg"), k.granted ? 1 : 0);
    if (k.granted) {
      EXPECT_TRUE(c.run().cff_spent);
      EXPECT_EQ(c.run().slow_steps, 1000.0f);
      EXPECT_EQ(c.run().tap_window, 1.0f);
      const Armature* block = play::armature_of(c.game(), c.run().youko_block.armature_node);
      ASSERT_TRUE(block);
      // The block stands still while the tap window is open; a missed window has to set it going
      // again.
      EXPECT_TRUE(block->paused);
    }
  }
}

TEST(Cff, TapLeadsToTheSpecialAndAMissedWindowResumesTheBlock) {
  CastRun c;
  block_at(c, kTouko, 100.0f);
  c.run().cff_ready = true;
  play::check_cff(c.game());
  play::tap_in_flight(c.game());
  // The tap is only noted when it is made; this step takes it up. The girl is back in Blocked at
  // once, while the special follows within the next 64 steps, a little over a second.
  play::cast_step(c.game(), kTouko, 100.0f, 0.5f);
  EXPECT_EQ(c.member(kTouko).state, play::CastState::Blocked);
  c.advance(64);
  EXPECT_EQ(c.run().pending_mode, play::SpecialMode::Touko);
  EXPECT_EQ(c.run().youko_block.state, play::CastState::Crash);
  EXPECT_TRUE(unlocked(c.game(), 18));
  // One bit per girl, touko's being 2.
  EXPECT_EQ(c.run().special_bits, 2u);
  EXPECT_EQ(c.run().slow_steps, 1000.0f);
  EXPECT_FALSE(c.run().youko_gate);
  Armature* block = play::armature_of(c.game(), c.run().youko_block.armature_node);
  ASSERT_TRUE(block);
  EXPECT_EQ(block->movement, "special");

  CastRun m;
  block_at(m, kMiki, 100.0f);
  m.run().cff_ready = true;
  play::check_cff(m.game());
  // Written by hand in place of waiting for the window of 1.0 to run out.
  m.run().tap_result = play::TapResult::Expired;
  play::cast_step(m.game(), kMiki, 100.0f, 0.5f);
  EXPECT_EQ(m.member(kMiki).state, play::CastState::Blocked) << "no normal hit";
  // The slowdown of 1000 steps is cut to 20, with nothing added per step.
  EXPECT_EQ(m.run().slow_steps, 20.0f);
  EXPECT_EQ(m.run().slow_step, 0.0f);
  const Armature* block_of_m = play::armature_of(m.game(), m.run().youko_block.armature_node);
  ASSERT_TRUE(block_of_m);
  EXPECT_FALSE(block_of_m->paused);
  EXPECT_EQ(m.voices_of("voiceogg/youko01.ogg"), 1);
}

TEST(Cff, AllFourSpecialsInOneFlight) {
  CastRun c;
  // Three different bits, 1 + 2 + 4 = 7; achievement 19 waits for the fourth, which makes 15.
  for (const std::size_t girl : {kMisato, kTouko, kKiri}) play::on_cast_special(c.game(), girl);
  EXPECT_EQ(c.run().special_bits, 7u);
  EXPECT_FALSE(unlocked(c.game(), 19));
  play::on_cast_special(c.game(), kMiki);
  EXPECT_EQ(c.run().special_bits, 15u);
  EXPECT_TRUE(unlocked(c.game(), 19));
}

TEST(SpecialModes, TheFourModesStart) {
  struct Case {
    std::int32_t mode;
    Color3 tint;
    float gauge;
  };
  const Case cases[] = {{0, {128, 255, 128}, 30.0f},
                        {1, {255, 128, 128}, 30.0f},
                        {2, {128, 128, 255}, 20.0f},
                        {3, {255, 255, 128}, 30.0f}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.mode);
    CastRun c;
    c.run().pending_mode = static_cast<play::SpecialMode>(k.mode);
    // The chain before is skipped: the block is put where a tapped check leaves it, with its frame
    // events armed, so that the event below can start the mode.
    c.run().youko_block.state = play::CastState::Crash;
    c.run().youko_block.frame_events_armed = true;
    play::on_cast_event(c.game(), std::nullopt, c.run().youko_block.armature_node, frame_event("special_unpause"));
    EXPECT_EQ(c.run().special_mode, static_cast<play::SpecialMode>(k.mode));
    EXPECT_EQ(c.run().mode_gauge, k.gauge);
    EXPECT_EQ(c.run().slow_steps, 70.0f);
    // After the kick of 15 at 45 degrees from (10, -5), (20.606607, 15.606595):
    // 0.8 / (70 x 25.849695).
    EXPECT_FLOAT_EQ(c.run().slow_step, 0.00044211917f);
    EXPECT_EQ(c.run().youko_block.kick, (Vec2{15.0f, 45.0f}));
    EXPECT_EQ(c.voices_of("voiceogg/tavisa01.ogg"), 1);
    if (k.mode == 2) {
      // The slow step checked above is the same for all four modes, so it comes from the velocity
      // right after the kick; mode 2 puts its own velocity in place afterwards.
      EXPECT_EQ(c.run().velocity, (Vec2{10.0f, 20.0f}));
      EXPECT_TRUE(c.run().flat_flight);
      EXPECT_TRUE(c.run().speedometer_hidden);
    }
    // No recharge or convert sign on a first mode.
    EXPECT_FALSE(node_of(c.game(), child(c.game(), c.run().flyer_node, play::kTagRechargeSign)).visible);
    // The tint and the sound are not there at once with the mode, so they are looked at 100 steps
    // later.
    c.advance(100);
    EXPECT_EQ(node_of(c.game(), c.run().flyer_body_node).color, k.tint);
    EXPECT_EQ(c.voices_of("seogg/se09x3.ogg"), 1);
  }
}

TEST(SpecialModes, SecondSpecialWhileTheGaugeRuns) {
  struct Case {
    std::int32_t running;
    std::int32_t pending;
    bool convert;
  };
  // The same mode again is a recharge; a different one shows the convert sign as well.
  const Case cases[] = {{1, 1, false}, {1, 3, true}};
  for (const Case& k : cases) {
    CastRun c;
    c.run().special_mode = static_cast<play::SpecialMode>(k.running);
    // 12 + 3 + 30 = 45 in both rows: the kick still counts for the running mode 1, even where mode
    // 3 is about to replace it.
    c.run().mode_gauge = 12.0f;
    c.run().pending_mode = static_cast<play::SpecialMode>(k.pending);
    play::start_special_mode(c.game());
    // The mode's own kick first charges touko's gauge by 0.2 x 15, then the
    // new mode adds 30.
    EXPECT_EQ(c.run().mode_gauge, 45.0f);
    EXPECT_TRUE(node_of(c.game(), child(c.game(), c.run().flyer_node, play::kTagRechargeSign)).visible);
    EXPECT_EQ(node_of(c.game(), child(c.game(), c.run().flyer_node, play::kTagConvertSign)).visible, k.convert);
  }
}

TEST(MisatoEnd, HerNormalMovementEndsTheFlight) {
  struct Case {
    std::int32_t mode;
    float distance;
    const char* voice;
    bool achievement;
  };
  // 99 is none of the four modes. Without a mode the first voice plays, and distance 12 earns the
  // achievement while 12.01 is already too far; with mode 1 the other voice plays.
  const Case cases[] = {{99, 12.0f, "voiceogg/misato01.ogg", true},
                        {99, 12.5f, "voiceogg/misato01.ogg", false},
                        {99, 12.01f, "voiceogg/misato01.ogg", false},
                        {1, 10.0f, "voiceogg/misato02.ogg", false}};
  for (const Case& k : cases) {
    CastRun c;
    c.hit(kMisato);
    c.run().special_mode = static_cast<play::SpecialMode>(k.mode);
    c.run().distance = k.distance;
    // Any height above 0 would do, as the end has to bring it down to 0.
    c.run().height = 40.0f;
    // The kit's "normal" is 20 frames long.
    c.advance(30);
    EXPECT_EQ(c.run().height, 0.0f);
    EXPECT_EQ(c.run().velocity, (Vec2{0.0f, 0.0f}));
    EXPECT_EQ(c.voices_of(k.voice), 1);
    EXPECT_EQ(unlocked(c.game(), 20), k.achievement);
  }
}

TEST(AerialCrash, GaugeStates) {
  struct Case {
    bool in_range;
    bool falling;
    bool ready;
    std::int32_t left;
    float gauge;
    std::uint32_t state;
    bool available;
  };
  // The state is made of two parts: 2 when rising, plus 1 when no crash is available. Falling
  // needs a crash left and ignores the gauge, so 50 is enough; rising needs a gauge of 100 and
  // ignores the crashes left, so 99 gives 3. Both need the range and the ready flag.
  const Case cases[] = {
      {false, true, true, 3, 100.0f, 1, false}, {false, false, true, 3, 100.0f, 3, false},
      {true, true, true, 3, 50.0f, 0, true},    {true, true, true, 0, 100.0f, 1, false},
      {true, false, true, 0, 100.0f, 2, true},  {true, false, true, 3, 99.0f, 3, false},
      {true, true, false, 3, 100.0f, 1, false}, {true, false, false, 3, 100.0f, 3, false},
  };
  for (const Case& k : cases) {
    CastRun c;
    c.run().aerial_crash_ready = k.ready;
    c.run().falling_crashes_left = k.left;
    c.run().crash_gauge = k.gauge;
    // A time of 0 keeps the gauge at the value of the case.
    EXPECT_EQ(play::update_crash_gauge(c.game(), k.in_range, k.falling, 0.0f), k.state);
    EXPECT_EQ(c.run().aerial_crash_available, k.available);
  }
}

std::string label_text(Game& g, NodeHandle label) {
  const auto* content = std::get_if<CharMapLabelContent>(&node_of(g, label).node_content);
  // A label of another kind gives a text no test expects, so the comparison fails with a readable
  // message instead of a null access.
  return content ? content->text : "<not a character map>";
}

TEST(AerialCrash, GaugeFillsInThreeSecondsOfLowFlight) {
  CastRun c;
  c.run().crash_gauge = 0.0f;
  c.run().aerial_crash_ready = true;
  // 33.333336 x 1/60 = 0.5555556 per step.
  play::update_crash_gauge(c.game(), true, false, kGameStep);
  EXPECT_EQ(label_text(c.game(), c.run().crash_gauge_label), "100:") << "the whole number stayed 0: not rewritten";
  play::update_crash_gauge(c.game(), true, false, kGameStep);
  // Two steps make 1.11, so the whole number changes for the first time. The text is padded to
  // three places before the colon.
  EXPECT_EQ(label_text(c.game(), c.run().crash_gauge_label), "  1:");
  EXPECT_EQ(node_of(c.game(), c.run().crash_gauge_label).color, (Color3{102, 102, 102}));
  // 177 more steps make 179 in all: 179 x 0.5555556 = 99.4, shown as 99.
  for (int i = 2; i < 179; ++i) play::update_crash_gauge(c.game(), true, false, kGameStep);
  EXPECT_EQ(label_text(c.game(), c.run().crash_gauge_label), " 99:");
  EXPECT_EQ(play::update_crash_gauge(c.game(), false, false, kGameStep), 3u) << "no fill above 10";
  // The 180th filling step. The one out of range just before added nothing, or the gauge would
  // have been full already.
  EXPECT_EQ(play::update_crash_gauge(c.game(), true, false, kGameStep), 2u);
  EXPECT_EQ(c.run().crash_gauge, 100.0f);
  EXPECT_EQ(label_text(c.game(), c.run().crash_gauge_label), "100:");
  // The grey of the filling gauge gives way to the display's own colour once it is full.
  EXPECT_EQ(node_of(c.game(), c.run().crash_gauge_label).color, c.run().hud_color);
  EXPECT_EQ(node_of(c.game(), child(c.game(), c.run().crash_gauge_group, play::kTagBlueCrashDagger)).color,
            (Color3{102, 102, 255}));
}

TEST(AerialCrash, FallingCrashHitAndRearm) {
  CastRun c;
  // A fall with three kicks behind it, so that the hit below also unlocks achievement 26.
  c.run().height = 4.0f;
  c.run().kick_count = 3;
  // The tap reads what this update found out; falling in range, with crashes left, makes the crash
  // available.
  play::update_crash_gauge(c.game(), true, true, kGameStep);
  play::tap_in_flight(c.game());
  EXPECT_EQ(c.run().falling_crashes_left, 2);
  EXPECT_FALSE(c.run().aerial_crash_ready);
  EXPECT_FALSE(c.run().aerial_crash_idle);
  EXPECT_EQ(c.run().slow_steps, 1000.0f);
  EXPECT_EQ(c.run().heroine.x, c.run().distance);
  Armature* h = play::armature_of(c.game(), c.run().heroine.armature_node);
  ASSERT_TRUE(h);
  // The falling crash plays the movement ending in "u", the rising one that ending in "d".
  EXPECT_EQ(h->movement, "aerial_crash_u");
  EXPECT_EQ(node_of(c.game(), c.run().heroine.armature_node).position, (Vec2{-50.0f, 325.0f}));
  // A second tap within 2 s does nothing.
  play::update_crash_gauge(c.game(), true, true, kGameStep);
  play::tap_in_flight(c.game());
  EXPECT_EQ(c.run().falling_crashes_left, 2);
  // 0.833 s: an action's first step takes no time, so after 50 steps the
  // delay has run 0.8167 s and the hit comes in the 51st.
  c.advance(50);
  // 50 steps after the tap the flight still has its old velocity: the crash has begun but not hit.
  EXPECT_EQ(c.run().velocity, (Vec2{10.0f, -5.0f}));
  EXPECT_EQ(c.run().kick_count, 3u);
  c.advance(1);
  EXPECT_EQ(c.run().kick_count, 4u);
  // The kick is counted in the 51st step, and the new velocity is looked at one step later.
  c.advance(1);
  // atan2(-5, 10) x 0.9 = -0.41728285: (10 + 9.141935, -(-5 - 4.0527792)).
  EXPECT_FLOAT_EQ(c.run().velocity.x, 19.141935f);
  EXPECT_FLOAT_EQ(c.run().velocity.y, 9.052779f);
  EXPECT_EQ(c.run().kick_count, 4u);
  EXPECT_TRUE(unlocked(c.game(), 26));
  EXPECT_EQ(c.run().slow_steps, 50.0f);
  // 1 / (50 x 21.1747), the last being the length of the new velocity.
  EXPECT_FLOAT_EQ(c.run().slow_step, 0.0009445248f);
  EXPECT_EQ(c.voices_of("voiceogg/tavisa02.ogg"), 1);
  // The used dagger, tag 2, swells and vanishes.
  EXPECT_EQ(node_of(c.game(), child(c.game(), c.run().crash_gauge_group, play::kTagFirstCrashDagger + 2)).opacity, 0);
  EXPECT_EQ(node_of(c.game(), child(c.game(), c.run().crash_gauge_group, play::kTagFirstCrashDagger + 1)).opacity, 255);
  // Re-armed 2.0 s after the tap: 120 steps of 1/60 s summed in single
  // precision are 1.9999988, so after the step that takes no time it comes
  // in the 122nd.
  c.advance(69);
  EXPECT_FALSE(c.run().aerial_crash_ready);
  c.advance(1);
  EXPECT_TRUE(c.run().aerial_crash_ready);
  EXPECT_TRUE(c.run().aerial_crash_idle);
  // Showing the gauge brings the vanished dagger back to full opacity.
  play::show_crash_gauge(c.game());
  EXPECT_EQ(node_of(c.game(), child(c.game(), c.run().crash_gauge_group, play::kTagFirstCrashDagger + 2)).opacity, 255);
}

TEST(AerialCrash, TheHitCountsAKickWithItsAchievements) {
  // The hit counts like a kick: the count read before it unlocks 26 at 3,
  // 27 at 5 and 28 at 9, unless no_records.
  struct Case {
    std::uint32_t kicks_before;
    bool no_records;
    std::array<bool, 3> unlocked;
  };
  // The counts must match exactly: 3 unlocks 26, while 4 unlocks nothing. A run without records
  // unlocks nothing either, but its kick is still counted.
  const Case cases[] = {
      {2, false, {false, false, false}}, {3, false, {true, false, false}},  {4, false, {false, false, false}},
      {5, false, {false, true, false}},  {8, false, {false, false, false}}, {9, false, {false, false, true}},
      {3, true, {false, false, false}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.kicks_before << (k.no_records ? " without records" : ""));
    CastRun c;
    c.run().kick_count = k.kicks_before;
    c.run().no_records = k.no_records;
    // Called directly, without the tap and its delay, so no steps are needed.
    play::aerial_crash_hit(c.game());
    EXPECT_EQ(c.run().kick_count, k.kicks_before + 1);
    EXPECT_EQ((std::array<bool, 3>{unlocked(c.game(), 26), unlocked(c.game(), 27), unlocked(c.game(), 28)}),
              k.unlocked);
  }
}

TEST(AerialCrash, RisingCrashEmptiesTheGaugeAndNoneWithoutCrashesLeft) {
  CastRun c;
  // An upward velocity makes the tap a rising crash, which is paid for by the gauge and works with
  // no falling crash left.
  c.run().velocity = Vec2{10.0f, 3.0f};
  c.run().falling_crashes_left = 0;
  c.run().height = 2.0f;
  EXPECT_EQ(play::update_crash_gauge(c.game(), true, false, kGameStep), 2u);
  play::tap_in_flight(c.game());
  EXPECT_EQ(c.run().crash_gauge, 0.0f);
  // The tap itself empties the gauge and withdraws the crash, without waiting for the next update.
  EXPECT_FALSE(c.run().aerial_crash_available);
  EXPECT_EQ(label_text(c.game(), c.run().crash_gauge_label), "  0:");
  EXPECT_EQ(node_of(c.game(), c.run().crash_gauge_label).color, (Color3{102, 102, 102}));
  const Armature* heroine = play::armature_of(c.game(), c.run().heroine.armature_node);
  ASSERT_TRUE(heroine);
  EXPECT_EQ(heroine->movement, "aerial_crash_d");

  CastRun none;
  none.run().falling_crashes_left = 0;
  EXPECT_EQ(play::update_crash_gauge(none.game(), true, true, kGameStep), 1u);
  play::tap_in_flight(none.game());
  // With the crash refused nothing has begun: no slowdown, and the ready flag still stands.
  EXPECT_EQ(none.run().slow_steps, 0.0f);
  EXPECT_TRUE(none.run().aerial_crash_ready);
}

TEST(AerialCrash, TapServesTheCastWindowFirstAndOutsideTheFlightOnlySchedules) {
  CastRun c;
  play::update_crash_gauge(c.game(), true, true, kGameStep);
  // Both uses of a tap are open at once, a crash available and a cast window running. The window
  // takes the tap, and the crash stays available for the next one.
  c.run().tap_window = 0.5f;
  play::tap_in_flight(c.game());
  EXPECT_EQ(c.run().tap_result, play::TapResult::Tapped);
  EXPECT_EQ(c.run().falling_crashes_left, 3);
  EXPECT_TRUE(c.run().aerial_crash_available);

  CastRun outside;
  outside.run().play_state.kind = play::PlayStateKind::Ready;
  play::perform_aerial_crash(outside.game(), true);
  EXPECT_EQ(outside.run().slow_steps, 0.0f);
  // 130 steps reach past both the hit in the 51st and the re-arming in the 122nd; outside the
  // flight the hit changes neither the velocity nor the kicks.
  outside.advance(130);
  EXPECT_EQ(outside.run().velocity, (Vec2{10.0f, -5.0f}));
  EXPECT_EQ(outside.run().kick_count, 0u);
}

}  // namespace
}  // namespace q
