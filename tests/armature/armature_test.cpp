/*
 * Builds armature data in memory, plays movements on it and checks poses, bone state and queued
 * events after each fixed step. Most tests take the same path: a `Rig` collects bones and
 * movements, `armature()` hands a copy to `make_armature`, `play_animation` starts a movement, and
 * repeated `advance_armature` calls move the clock. Durations are chosen so that one step is one
 * frame, which lets expected values be worked out by hand and mostly compared exactly. State
 * builds up from step to step, so the order of calls inside a test matters. The last test reads
 * its data through the armature file parser instead.
 */
#include "armature/armature.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "assets/armature_file.hpp"
#include "base/game_step.hpp"
#include "kit/armature_writer.hpp"

namespace q {
namespace {

// ---- Building records by hand ----

FrameData key(std::int32_t frame_index, float x, float y = 0.0f) {
  // The fields left alone keep their defaults, and the tests lean on these: such a key frame shows
  // display 0, tweens to the next one, and has easing 0, which leaves the choice to the movement.
  FrameData f;
  f.frame_index = frame_index;
  f.transform.x = x;
  f.transform.y = y;
  return f;
}

// Takes the key frame by value and returns it, so calls can be nested inside an initializer list,
// as in `with_event(key(4, 4), "hit")`.
FrameData with_event(FrameData f, const char* name) {
  f.event = name;
  return f;
}

// The easing belongs to the interval that begins at this key frame, not to the one that ends
// there.
FrameData with_easing(FrameData f, std::int32_t easing) {
  f.tween_easing = easing;
  return f;
}

// `blend` is the length of the transition before the pass, and `tween_duration` the length of the
// pass, both in steps at speed 1. With `tween_duration` 0 the pass lasts `duration` steps:
// `movement(10, 0, 5)` completes at step 15. `looping` takes effect when `play_animation` gets a
// negative loop argument.
MovementData movement(std::int32_t duration, std::int32_t tween_duration, std::int32_t blend, bool looping = false) {
  MovementData m;
  m.duration = duration;
  m.tween_duration = tween_duration;
  m.blend_duration = blend;
  m.looping = looping;
  return m;
}

// One display is added so that index 0, which the key frames select by default, refers to an
// entry; -1 then clearly means hidden.
BoneData bone(const char* name, float setup_x = 0.0f) {
  BoneData b;
  b.name = name;
  b.transform.x = setup_x;
  DisplayData d;
  d.name = "part.png";
  b.displays.push_back(d);
  return b;
}

// One bone "arm"; movements added by the tests.
struct Rig {
  // Tests may edit this directly, for instance to add a second bone or an entry for it, as long as
  // they do so before calling `armature()`.
  ArmatureData data;
  Rig() { data.bones.push_back(bone("arm")); }
  // Fills in the bone "arm" and no other; entries for further bones go into
  // `data.movements[name].bones` afterwards. Adding the same name again replaces the whole
  // movement, those entries included.
  Rig& add(const char* name, MovementData m, std::vector<FrameData> frames, float delay = 0.0f) {
    // The bone entry has to be in `m` before the next line moves `m` into the map.
    m.bones["arm"] = MovementBoneData{std::move(frames), delay};
    data.movements[name] = std::move(m);
    return *this;
  }
  // Copies the data at the time of the call, so later edits to the rig don't reach an armature
  // already made, and several armatures can come from one rig.
  Armature armature() const { return make_armature(std::make_shared<const ArmatureData>(data)); }
};

// Events of one advance as "s:name", "c:name", "l:name" or "e:event".
std::vector<std::string> labels(const std::vector<ArmatureEvent>& events) {
  std::vector<std::string> out;
  for (const ArmatureEvent& e : events) {
    // The three movement kinds carry their text in `movement`, while a frame event carries it in
    // `name`; reading the wrong field would give a label without the expected name.
    switch (e.kind) {
      case ArmatureEventKind::MovementStarted:
        out.push_back("s:" + e.movement);
        break;
      case ArmatureEventKind::MovementCompleted:
        out.push_back("c:" + e.movement);
        break;
      case ArmatureEventKind::LoopCompleted:
        out.push_back("l:" + e.movement);
        break;
      case ArmatureEventKind::FrameEvent:
        out.push_back("e:" + e.name);
        break;
    }
  }
  return out;
}

// Steps 1..steps; each step's events prefixed by its number.
std::vector<std::string> event_log(Armature& a, int steps) {
  std::vector<std::string> out;
  // Numbering restarts at 1 with each call, even when the armature has already been advanced.
  // After one earlier step, a pass of 16 therefore completes at "15c:m" in the log.
  for (int step = 1; step <= steps; ++step) {
    // Events of the same step share its number and keep their order: a start and a key frame event
    // in step 3 give "3s:later", then "3e:go".
    for (const std::string& e : labels(advance_armature(a, kGameStep))) out.push_back(std::to_string(step) + e);
  }
  return out;
}

// Returns the bone's pose as stored, without adding the setup position. A key frame at x 1 on a
// bone set up at x 10 reads as 1.
float pose_x(const Armature& a, std::size_t bone = 0) {
  return a.bones[bone].pose.transform.x;
}

// ---- Creation ----

TEST(Armature, StartsCompleteWithEveryBoneHiddenAndThePoseAtTheSetup) {
  // The second bone gets values unlike the defaults, so the checks on it show that its own z and
  // setup position were taken over. Display -1 means nothing is shown until a movement is played.
  Rig rig;
  rig.data.bones.push_back(bone("leg", 3.0f));
  rig.data.bones[1].z = 7;
  const Armature a = rig.armature();
  ASSERT_EQ(a.bones.size(), 2u);
  EXPECT_FALSE(a.movement);
  EXPECT_TRUE(a.complete);
  EXPECT_EQ(a.loop_mode, LoopMode::OnceTransition);
  EXPECT_EQ(a.bones[1].display_index, -1);
  EXPECT_EQ(a.bones[1].z, 7);
  EXPECT_EQ(a.bones[1].pose.transform.x, 3.0f);
  EXPECT_EQ(a.bones[1].tint, (Color4{255, 255, 255, 255}));
}

// ---- Movement events ----

struct EventCase {
  const char* what;
  MovementData movement;
  // Passed to `play_animation`. With -1 the movement's own `looping` flag decides; with 0 it plays
  // once whatever the flag says.
  std::int32_t loop;
  int steps;
  std::vector<std::string> expected;
};

TEST(Armature, MovementEventsComeAtTheEndsOfTheTransitionAndOfEachPass) {
  // Completion times are the transition plus whole passes. For blend 5 and pass 30 the start comes
  // at 5, and the loops end at 5 + 30 = 35 and 35 + 30 = 65.
  const std::vector<EventCase> cases = {
      {"loop, blend 5, pass 30", movement(30, 30, 5, true), -1, 70, {"5s:m", "35l:m", "65l:m"}},
      {"once, blend 5, pass 10", movement(10, 0, 5), -1, 30, {"5s:m", "15c:m"}},
      // The looping flag only counts with a negative loop argument.
      {"looping movement played once", movement(10, 0, 5, true), 0, 30, {"5s:m", "15c:m"}},
      // Without a transition the start happens inside play_animation and is dropped.
      {"once, blend 0", movement(10, 0, 0), -1, 30, {"10c:m"}},
      {"loop, blend 0", movement(20, 0, 0, true), -1, 45, {"20l:m", "40l:m"}},
      // The movement's speed scale shortens every phase.
      {"loop at speed 2",
       [] {
         // At speed 2 the blend of 4 takes 2 steps and the pass of 20 takes 10, so the events fall
         // at 2, 2 + 10 = 12 and 12 + 10 = 22.
         MovementData m = movement(20, 0, 4, true);
         m.speed_scale = 2.0f;
         return m;
       }(),
       -1,
       25,
       {"2s:m", "12l:m", "22l:m"}},
      // A single-frame movement has no clock and reports nothing.
      {"duration 0", movement(0, 0, 5), -1, 30, {}},
  };
  for (const EventCase& c : cases) {
    // A new rig and armature for each case keep the clock, the queue and the previous movement of
    // one row from affecting the next.
    Rig rig;
    rig.add("m", c.movement, {key(0, 0), key(8, 8)});
    Armature a = rig.armature();
    play_animation(a, "m", c.loop);
    EXPECT_EQ(event_log(a, c.steps), c.expected) << c.what;
  }
}

// An unknown name must leave the creation state as it was: no current movement, still complete,
// and the bone still hidden because no key frame was applied.
TEST(Armature, AMovementTheDataLacksChangesNothing) {
  Rig rig;
  rig.add("m", movement(10, 0, 0), {key(0, 2)});
  Armature a = rig.armature();
  play_animation(a, "absent", -1);
  EXPECT_FALSE(a.movement);
  EXPECT_TRUE(a.complete);
  EXPECT_EQ(a.bones[0].display_index, -1);
}

TEST(Armature, AdvanceBeyondOneSecondMovesNothingButHandsOverTheQueue) {
  Rig rig;
  rig.add("m", movement(17, 16, 0), {key(0, 0), key(16, 16)});
  Armature a = rig.armature();
  play_animation(a, "m", 0);
  // Playing without a blend leaves nothing to hand over, so an event is queued by hand. It shows
  // that a step too long to be played still returns and empties the queue.
  a.event_queue.push_back(ArmatureEvent{ArmatureEventKind::FrameEvent, "", "waiting"});
  EXPECT_EQ(labels(advance_armature(a, 1.5f)), std::vector<std::string>{"e:waiting"});
  EXPECT_TRUE(a.event_queue.empty());
  EXPECT_EQ(a.bones[0].current_frame, 0.0f);
  EXPECT_EQ(pose_x(a), 0.0f);
}

TEST(Armature, PausedArmaturesAndBonesStandStill) {
  Rig rig;
  rig.add("m", movement(17, 16, 0), {key(0, 0), key(16, 16)});
  Armature a = rig.armature();
  play_animation(a, "m", 0);
  advance_armature(a, kGameStep);
  a.paused = true;
  // The armature and its bones each have a pause flag of their own, so the test sets and clears
  // both together.
  a.bones[0].paused = true;
  EXPECT_TRUE(event_log(a, 40).empty());
  EXPECT_EQ(pose_x(a), 1.0f);
  a.paused = false;
  a.bones[0].paused = false;
  // One step was played before the pause and the 40 paused ones don't count, so the pass of 16 has
  // 15 steps left.
  EXPECT_EQ(event_log(a, 15), std::vector<std::string>{"15c:m"});
  EXPECT_EQ(pose_x(a), 16.0f);
}

// ---- Tweening at exact frames ----
// Duration 17 with a pass of 16 frames makes the bone's time equal the step
// count: played = (17 - 1) x step / 16.

FrameData key_with(std::int32_t frame_index, float x, float y, float skew_x, float skew_y, float scale_x,
                   float scale_y) {
  // Builds on `key` and then overwrites skew and scale, so display, tween and easing stay at the
  // defaults described there.
  FrameData f = key(frame_index, x, y);
  f.transform.skew_x = skew_x;
  f.transform.skew_y = skew_y;
  f.transform.scale_x = scale_x;
  f.transform.scale_y = scale_y;
  return f;
}

// Advances from step `step` to step `target`.
void advance_to(Armature& a, int& step, int target) {
  // `step` is updated through the reference, so successive calls continue from where the last one
  // stopped. Targets must not decrease: one that is already passed does nothing, and the pose
  // would then be compared with the wrong row.
  for (; step < target; ++step) advance_armature(a, kGameStep);
}

struct PoseCase {
  int step;
  float x, y, skew_x, skew_y, scale_x, scale_y;
};

TEST(Armature, KeyFramesInterpolateLinearlyAtExactFrames) {
  Rig rig;
  // Every value moves by a change of its own, so none can take another's.
  rig.add("walk", movement(17, 16, 0),
          {key_with(0, 0, 0, 0, 0, 1, 1), key_with(8, 8, -4, 0.5f, -1.5f, 2, 0.5f), key_with(16, 0, 0, 0, 0, 1, 1)});
  Armature a = rig.armature();
  play_animation(a, "walk", 0);
  // Step 4 is halfway from frame 0 to 8, so y is -4 / 2 = -2 and scale x is 1 + 1 / 2 = 1.5. Step
  // 12 is halfway back and gives the same values. Every row is a multiple of a power of two that a
  // float holds exactly, which is why plain equality works below.
  const std::vector<PoseCase> expected = {
      {0, 0, 0, 0, 0, 1, 1},
      {1, 1, -0.5f, 0.0625f, -0.1875f, 1.125f, 0.9375f},
      {4, 4, -2, 0.25f, -0.75f, 1.5f, 0.75f},
      {7, 7, -3.5f, 0.4375f, -1.3125f, 1.875f, 0.5625f},
      {8, 8, -4, 0.5f, -1.5f, 2, 0.5f},
      {12, 4, -2, 0.25f, -0.75f, 1.5f, 0.75f},
      {15, 1, -0.5f, 0.0625f, -0.1875f, 1.125f, 0.9375f},
      {16, 0, 0, 0, 0, 1, 1},
  };
  int step = 0;
  for (const PoseCase& c : expected) {
    advance_to(a, step, c.step);
    const FrameTransform& pose = a.bones[0].pose.transform;
    EXPECT_EQ(pose.x, c.x) << "step " << c.step;
    EXPECT_EQ(pose.y, c.y) << "step " << c.step;
    EXPECT_EQ(pose.skew_x, c.skew_x) << "step " << c.step;
    EXPECT_EQ(pose.skew_y, c.skew_y) << "step " << c.step;
    EXPECT_EQ(pose.scale_x, c.scale_x) << "step " << c.step;
    EXPECT_EQ(pose.scale_y, c.scale_y) << "step " << c.step;
  }
  // Reaching the end of a single pass completes the bone but leaves it visible at its last key
  // frame.
  EXPECT_TRUE(a.bones[0].complete);
  EXPECT_EQ(a.bones[0].display_index, 0);
}

FrameData coloured(std::int32_t frame_index, float a, float r, float g, float b) {
  FrameData f = key(frame_index, 0);
  f.transform.colour_a = a;
  f.transform.colour_r = r;
  f.transform.colour_g = g;
  f.transform.colour_b = b;
  // A key frame made by `key` leaves this flag unset; setting it is what marks the colour as one
  // to be applied.
  f.transform.has_colour = true;
  return f;
}

struct ColourPoseCase {
  int step;
  float a, r, g, b;
};

TEST(Armature, KeyFrameColoursInterpolateAndOnceColouredStayComputed) {
  Rig rig;
  // Each channel moves by a change of its own; the last two key frames carry
  // no colour (white by default) but the bone's difference keeps computing it.
  rig.add("glow", movement(25, 24, 0),
          {coloured(0, 255, 0, 100, 200), coloured(8, 55, 80, 36, 8), key(16, 0), key(24, 0)});
  Armature a = rig.armature();
  play_animation(a, "glow", 0);
  // Step 2 is a quarter of the way from frame 0 to 8: alpha is 255 - 200 / 4 = 205 and blue is 200
  // - 192 / 4 = 152.
  const std::vector<ColourPoseCase> expected = {
      {2, 205, 20, 84, 152},
      {8, 55, 80, 36, 8},
      // 8..16 from the coloured key frame to white: 55 + 200 / 2 and so on.
      {12, 155, 167.5f, 145.5f, 131.5f},
      {15, 230, 233.125f, 227.625f, 224.125f},
      // 16..24 between two white key frames: white, not left at step 15's.
      {16, 255, 255, 255, 255},
      {20, 255, 255, 255, 255},
  };
  int step = 0;
  for (const ColourPoseCase& c : expected) {
    // The rows share one armature and must stay in ascending order. The later ones check that
    // colour is still computed after coloured intervals have been played.
    advance_to(a, step, c.step);
    const FrameTransform& pose = a.bones[0].pose.transform;
    EXPECT_EQ(pose.colour_a, c.a) << "step " << c.step;
    EXPECT_EQ(pose.colour_r, c.r) << "step " << c.step;
    EXPECT_EQ(pose.colour_g, c.g) << "step " << c.step;
    EXPECT_EQ(pose.colour_b, c.b) << "step " << c.step;
  }
}

struct EasingCase {
  std::int32_t easing;
  int step;
  float x;  // 8 x eased(step / 8), worked out by hand
};

TEST(Armature, EasingsOfTheFirstInterval) {
  const std::vector<EasingCase> exact = {
      {0, 2, 2.0f},  {4, 2, 0.5f},  // t^2 = 1/16
      {5, 2, 3.5f},                 // -t (t - 2) = 0.4375
      {6, 2, 1.0f},  {6, 6, 7.0f},  // 0.5 u^2 = 0.125; -0.5 ((u-1)(u-3) - 1) = 0.875
      {7, 4, 1.0f},                 // t^3 = 0.125
      {8, 4, 7.0f},                 // (t-1)^3 + 1 = 0.875
      {9, 2, 0.5f},  {9, 6, 7.5f},  // 0.5 u^3 = 1/16; 0.5 ((u-2)^3 + 2) = 0.9375
      {3, 4, 4.0f},                 // -0.5 (cos(pi/2) - 1) = 0.5
      {11, 2, 2.0f},                // unknown: linear
  };
  const std::vector<EasingCase> trig = {
      {1, 4, 2.3431458f},  // 1 - cos(pi/4)
      {2, 4, 5.6568542f},  // sin(pi/4)
      {2, 2, 3.0614675f},  // sin(pi/8)
  };
  // The polynomial easings and the linear cases give exact floats. Most sine and cosine results
  // are rounded and need a tolerance; easing 3 stays in the exact table because at step 4 its
  // cosine is too close to zero to change the result.
  for (const bool trigonometric : {false, true}) {
    for (const EasingCase& c : trigonometric ? trig : exact) {
      Rig rig;
      // The easing is set on the first key frame and tested before frame 8. The value rises by 8
      // over 8 steps, so the expected x is 8 times the eased fraction.
      rig.add("e", movement(17, 16, 0), {with_easing(key(0, 0), c.easing), key(8, 8), key(16, 8)});
      Armature a = rig.armature();
      play_animation(a, "e", 0);
      for (int i = 0; i < c.step; ++i) advance_armature(a, kGameStep);
      if (trigonometric) {
        EXPECT_NEAR(pose_x(a), c.x, 2e-6) << "easing " << c.easing << " step " << c.step;
      } else {
        EXPECT_EQ(pose_x(a), c.x) << "easing " << c.easing << " step " << c.step;
      }
    }
  }
}

TEST(Armature, KeyFrameEasingZeroFallsBackToTheMovementsAndTenThousandFreezes) {
  Rig rig;
  MovementData eased = movement(17, 16, 0);
  // The key frames leave their easing at 0, so this one applies. At step 2 the fraction is 2 / 8,
  // its square is 1 / 16, and x is 8 / 16 = 0.5.
  eased.tween_easing = 4;
  rig.add("fallback", eased, {key(0, 0), key(8, 8), key(16, 8)});
  rig.add("frozen", movement(17, 16, 0), {with_easing(key(0, 0), 10000), key(8, 8), key(16, 0)});
  Armature a = rig.armature();
  play_animation(a, "fallback", 0);
  advance_armature(a, kGameStep);
  advance_armature(a, kGameStep);
  EXPECT_EQ(pose_x(a), 0.5f);

  Armature b = rig.armature();
  play_animation(b, "frozen", 0);
  // With easing 10000 the bone stays at the key frame it comes from for the whole interval, so x
  // is still 0 at step 7, where linear motion would give 7.
  for (int i = 0; i < 7; ++i) advance_armature(b, kGameStep);
  EXPECT_EQ(pose_x(b), 0.0f);
  // The next interval starts at frame 8 with easing 0 again.
  advance_armature(b, kGameStep);
  EXPECT_EQ(pose_x(b), 8.0f);
  // Frame 12 is halfway from x 8 at frame 8 to x 0 at frame 16.
  for (int i = 0; i < 4; ++i) advance_armature(b, kGameStep);
  EXPECT_EQ(pose_x(b), 4.0f);
}

TEST(Armature, KeyFramesWithoutTweenJumpAndHiddenKeyFramesHideTheBone) {
  Rig rig;
  FrameData step_frame = key(0, 2);
  // Without a tween the pose holds its starting key frame. At step 4 it is still 2, where
  // interpolation towards 6 would give 4.
  step_frame.tween = false;
  FrameData hidden = key(8, 6);
  hidden.display_index = -1;
  rig.add("m", movement(17, 16, 0), {step_frame, hidden, key(16, 10)});
  Armature a = rig.armature();
  play_animation(a, "m", 0);
  for (int i = 0; i < 4; ++i) advance_armature(a, kGameStep);
  EXPECT_EQ(pose_x(a), 2.0f);
  EXPECT_EQ(a.bones[0].display_index, 0);
  for (int i = 0; i < 4; ++i) advance_armature(a, kGameStep);
  // From a frame without display the interpolation starts at the next one.
  EXPECT_EQ(a.bones[0].display_index, -1);
  EXPECT_EQ(pose_x(a), 10.0f);
}

TEST(Armature, ZOfTheFromKeyFrameIsAddedToTheBones) {
  Rig rig;
  rig.data.bones[0].z = 3;
  FrameData front = key(8, 8);
  // A key frame's z is an offset that applies from its own frame onward and is not interpolated:
  // the bone keeps its 3 through step 7 and jumps to 3 + 5 = 8 at step 8.
  front.z = 5;
  rig.add("m", movement(17, 16, 0), {key(0, 0), front, key(16, 0)});
  Armature a = rig.armature();
  play_animation(a, "m", 0);
  for (int i = 0; i < 7; ++i) advance_armature(a, kGameStep);
  EXPECT_EQ(a.bones[0].z, 3);
  advance_armature(a, kGameStep);
  EXPECT_EQ(a.bones[0].z, 8);
}

TEST(Armature, SkewDifferencesOfTheBlendWrapAroundAHalfTurn) {
  Rig rig;
  FrameData turned = key(0, 0);
  turned.transform.skew_x = 3.0f;
  turned.transform.skew_y = -3.0f;
  // With duration 0 and no blend this takes effect inside `play_animation`, so the next movement
  // blends from skews 3 and -3 without a step in between.
  rig.add("start", movement(0, 0, 0), {turned});
  FrameData back = key(0, 0);
  back.transform.skew_x = -3.0f;
  back.transform.skew_y = 3.0f;
  rig.add("blend", movement(17, 16, 4), {back, key(16, 0)});
  Armature a = rig.armature();
  play_animation(a, "start", 0);
  play_animation(a, "blend", 0);
  // -3 - 3 = -6 becomes -6 + 6.2831855; 6 becomes 6 - 6.2831855.
  EXPECT_FLOAT_EQ(a.bones[0].between.transform.skew_x, 0.28318548f);
  EXPECT_FLOAT_EQ(a.bones[0].between.transform.skew_y, -0.28318548f);

  // Either side of a half turn (3.1415927), from a pose at 0.
  struct Case {
    float target;
    float between;
  };
  // A difference just under a half turn is kept, and one just over it goes the other way round:
  // 3.15 - 6.2831855 = -3.1331855. The y skew gets the negated target, so each row checks both
  // directions at once.
  for (const Case& c : {Case{3.14f, 3.14f}, Case{3.15f, -3.1331856f}, Case{-3.14f, -3.14f}, Case{-3.15f, 3.1331856f}}) {
    Rig half;
    half.add("start", movement(0, 0, 0), {key(0, 0)});
    FrameData target = key(0, 0);
    target.transform.skew_x = c.target;
    target.transform.skew_y = -c.target;
    half.add("blend", movement(17, 16, 4), {target, key(16, 0)});
    Armature b = half.armature();
    play_animation(b, "start", 0);
    play_animation(b, "blend", 0);
    EXPECT_FLOAT_EQ(b.bones[0].between.transform.skew_x, c.between) << c.target;
    EXPECT_FLOAT_EQ(b.bones[0].between.transform.skew_y, -c.between) << c.target;
  }

  // Between key frames the difference is taken as it is.
  Rig interval;
  // 4 is more than a half turn, yet it must stay 4: key frames may turn a bone the long way round.
  // After one of 16 steps the skew is 4 / 16 = 0.25.
  FrameData far = key(16, 0);
  far.transform.skew_x = 4.0f;
  interval.add("m", movement(17, 16, 0), {key(0, 0), far});
  Armature c = interval.armature();
  play_animation(c, "m", 0);
  advance_armature(c, kGameStep);
  EXPECT_EQ(c.bones[0].between.transform.skew_x, 4.0f);
  EXPECT_EQ(c.bones[0].pose.transform.skew_x, 0.25f);
}

// ---- Blends ----

TEST(Armature, TheBlendEasesOutOfThePoseLessTheSetupAgain) {
  Rig rig;
  // A setup position other than zero is what makes the subtraction at the start of a blend
  // visible; with 0 the pose would stay at 1.
  rig.data.bones[0].transform.x = 10.0f;
  rig.add("idle", movement(0, 0, 0), {key(0, 1)});
  rig.add("wave", movement(17, 16, 4), {key(0, 5), key(16, 5)});
  Armature a = rig.armature();
  play_animation(a, "idle", 0);
  EXPECT_EQ(pose_x(a), 1.0f);
  play_animation(a, "wave", 0);
  // The pose 1 is made relative once more: 1 - 10.
  EXPECT_EQ(pose_x(a), -9.0f);
  // The difference is taken from the pose after that subtraction: 5 - (-9) = 14.
  EXPECT_EQ(a.bones[0].between.transform.x, 14.0f);
  advance_armature(a, kGameStep);
  // The blend follows a sine over a quarter turn: after 1 of 4 steps the factor is sin(1/4 x
  // pi/2).
  EXPECT_NEAR(pose_x(a), -9.0f + 14.0f * 0.38268343f, 2e-6);  // sin(pi/8)
  advance_armature(a, kGameStep);
  EXPECT_NEAR(pose_x(a), -9.0f + 14.0f * 0.70710678f, 2e-6);  // sin(pi/4)
  advance_armature(a, kGameStep);
  advance_armature(a, kGameStep);
  // The transition is over: the pass starts at the first key frame.
  EXPECT_EQ(pose_x(a), 5.0f);
  EXPECT_EQ(a.loop_mode, LoopMode::OncePass);
}

TEST(Armature, TheSameMovementOrNoBlendStartsAtTheFirstKeyFrame) {
  Rig rig;
  rig.add("wave", movement(17, 16, 4), {key(0, 5), key(16, 7)});
  Armature a = rig.armature();
  play_animation(a, "wave", 0);
  // 4 steps of blend, then 8 of the pass: 5 + 2 x 8 / 16.
  for (int i = 0; i < 12; ++i) advance_armature(a, kGameStep);
  ASSERT_EQ(pose_x(a), 6.0f);
  // Playing the current movement again does not blend out of the pose reached, even though it has
  // a blend of 4: the bone goes from 6 straight to its first key frame, with no difference left to
  // interpolate.
  play_animation(a, "wave", 0);
  EXPECT_EQ(pose_x(a), 5.0f);
  EXPECT_EQ(a.bones[0].between.transform.x, 0.0f);
}

TEST(Armature, SingleKeyFrameBonesKeepTheirInterpolationDuringTheBlend) {
  Rig rig;
  rig.data.bones.push_back(bone("hand"));
  rig.add("idle", movement(0, 0, 0), {key(0, 1)});
  // `add` has to come first, since it creates the movement with "arm" alone and would overwrite an
  // entry made earlier.
  rig.data.movements["idle"].bones["hand"] = MovementBoneData{{key(0, 7)}, 0.0f};
  rig.add("wave", movement(17, 16, 4), {key(0, 5), key(16, 5)});
  rig.data.movements["wave"].bones["hand"] = MovementBoneData{{key(0, 3)}, 0.0f};
  Armature a = rig.armature();
  play_animation(a, "idle", 0);
  play_animation(a, "wave", 0);
  // Two of the four blend steps: the hand has not moved towards its new key frame at 3, although
  // the transition is half over.
  advance_armature(a, kGameStep);
  advance_armature(a, kGameStep);
  // Still the interpolation of "idle": from 7, no difference.
  EXPECT_EQ(pose_x(a, 1), 7.0f);
  advance_armature(a, kGameStep);
  advance_armature(a, kGameStep);
  // No pass length of its own (a one-frame bone never takes one): it
  // completes at the end of the transition, showing its key frame.
  EXPECT_EQ(pose_x(a, 1), 3.0f);
  EXPECT_TRUE(a.bones[1].complete);
  EXPECT_FALSE(a.bones[0].complete);
}

TEST(Armature, BonesTheMovementDoesNotAnimateAreHidden) {
  Rig rig;
  rig.data.bones.push_back(bone("hand"));
  rig.add("both", movement(0, 0, 0), {key(0, 1)});
  rig.data.movements["both"].bones["hand"] = MovementBoneData{{key(0, 2)}, 0.0f};
  // This movement has no entry for "hand". Playing it must clear what the hand had from "both", or
  // the bone would stay visible in its old pose.
  rig.add("arm only", movement(0, 0, 0), {key(0, 1)});
  Armature a = rig.armature();
  play_animation(a, "both", 0);
  EXPECT_EQ(a.bones[1].display_index, 0);
  play_animation(a, "arm only", 0);
  EXPECT_EQ(a.bones[1].display_index, -1);
  EXPECT_FALSE(a.bones[1].movement);
  // Hiding isn't permanent: a movement that has an entry for the bone shows it again.
  play_animation(a, "both", 0);
  EXPECT_EQ(a.bones[1].display_index, 0);
}

TEST(Armature, ADelayedBoneOfALoopBlendsIntoItsPoseAtOneMinusTheDelay) {
  Rig rig;
  rig.add("swing", movement(17, 16, 4, true), {key(0, 0), key(16, 16)}, 0.25f);
  Armature a = rig.armature();
  play_animation(a, "swing", -1);
  // 1 - 0.25 = 0.75 of the pass: frame 12, so the blend goes from 0 to 12.
  EXPECT_EQ(pose_x(a), 0.0f);
  EXPECT_EQ(a.bones[0].between.transform.x, 12.0f);
  for (int i = 0; i < 4; ++i) advance_armature(a, kGameStep);
  // The pass starts at (1 - 0.25) x 16 = 12 frames.
  EXPECT_EQ(a.bones[0].current_frame, 12.0f);
  EXPECT_EQ(pose_x(a), 12.0f);
  advance_armature(a, kGameStep);
  EXPECT_EQ(pose_x(a), 13.0f);

  // Three frames a step without a blend: 12, 15, then 18 is 2 into the next
  // pass, not the end of this one.
  Rig fast;
  // At speed 3 the pass of 16 frames doesn't divide evenly into steps, so the wrap falls inside
  // one. 15 + 3 = 18 must keep its remainder, 18 - 16 = 2, and the next step gives 5.
  MovementData m = movement(17, 16, 0, true);
  m.speed_scale = 3.0f;
  fast.add("swing", m, {key(0, 0), key(16, 16)}, 0.25f);
  Armature b = fast.armature();
  play_animation(b, "swing", -1);
  std::vector<float> xs{pose_x(b)};
  for (int i = 0; i < 3; ++i) {
    advance_armature(b, kGameStep);
    xs.push_back(pose_x(b));
  }
  EXPECT_EQ(xs, (std::vector<float>{12, 15, 2, 5}));
}

// ---- Loops and the last key frame ----

TEST(Armature, TheIntervalPastTheLastKeyFrameHoldsItUntilTheLoopWraps) {
  Rig rig;
  // The last key frame is at 8 but the pass runs to 16, leaving eight frames with no key frame to
  // move towards.
  rig.add("loop", movement(17, 16, 0, true), {with_event(key(0, 0), "top"), with_event(key(8, 8), "mid")});
  Armature a = rig.armature();
  play_animation(a, "loop", -1);
  std::vector<std::string> log;
  std::vector<float> xs;
  for (int step = 1; step <= 18; ++step) {
    for (const std::string& e : labels(advance_armature(a, kGameStep))) log.push_back(std::to_string(step) + e);
    xs.push_back(pose_x(a));
  }
  // The loop is reported at step 16, when the pass ends, but the key frame at 0 comes in one step
  // later with the new pass, so "top" arrives at 17 while x goes from 8 to 1.
  EXPECT_EQ(log, (std::vector<std::string>{"8e:mid", "16l:loop", "17e:top"}));
  const std::vector<float> expected = {1, 2, 3, 4, 5, 6, 7, 8, 8, 8, 8, 8, 8, 8, 8, 8, 1, 2};
  EXPECT_EQ(xs, expected);
  EXPECT_FALSE(a.bones[0].past_last);
}

TEST(Armature, AStepOverSeveralKeyFramesQueuesEveryEventInOrder) {
  Rig rig;
  MovementData fast = movement(17, 16, 0);
  // The pass of 16 frames takes 4 steps, so one step covers 4 frames and passes the key frames at
  // 1, 2 and 3. The pose then lies in the interval from 3 to 8, at 3 + 5 x 1 / 5 = 4.
  fast.speed_scale = 4.0f;
  rig.add("m", fast,
          {key(0, 0), with_event(key(1, 1), "a"), with_event(key(2, 2), "b"), with_event(key(3, 3), "c"), key(8, 8),
           key(16, 16)});
  Armature a = rig.armature();
  play_animation(a, "m", 0);
  EXPECT_EQ(labels(advance_armature(a, kGameStep)), (std::vector<std::string>{"e:a", "e:b", "e:c"}));
  EXPECT_EQ(pose_x(a), 4.0f);
}

TEST(Armature, EventsOfKeyFramesAtZeroAreDroppedWithoutABlendAndArriveAfterOne) {
  Rig rig;
  rig.add("now", movement(17, 16, 0), {with_event(key(0, 0), "go"), key(16, 16)});
  rig.add("later", movement(17, 16, 3), {with_event(key(0, 0), "go"), key(16, 16)});
  Armature a = rig.armature();
  play_animation(a, "now", 0);
  EXPECT_EQ(event_log(a, 17), std::vector<std::string>{"16c:now"});
  Armature b = rig.armature();
  play_animation(b, "later", 0);
  // The transition's end and the first key frame fall in the same step, the start event ahead of
  // the frame event. The pass then needs 16 more steps: 3 + 16 = 19.
  EXPECT_EQ(event_log(b, 20), (std::vector<std::string>{"3s:later", "3e:go", "19c:later"}));
}

TEST(Armature, MutedEventsAreNotQueued) {
  Rig rig;
  rig.add("m", movement(17, 16, 0), {key(0, 0), with_event(key(4, 4), "hit"), key(16, 16)});
  Armature a = rig.armature();
  // Muting holds back frame events only; the end of the movement is still reported, so code
  // waiting for it keeps working.
  a.events_muted = true;
  play_animation(a, "m", 0);
  EXPECT_EQ(event_log(a, 16), std::vector<std::string>{"16c:m"});
}

// ---- goto_frame ----

TEST(Armature, GotoFrameJumpsWithoutFrameEventsAndQueuesMovementEventsForTheNextStep) {
  Rig rig;
  rig.add("m", movement(17, 16, 0), {key(0, 0), with_event(key(4, 4), "passed"), key(16, 16)});
  Armature a = rig.armature();
  play_animation(a, "m", 0);
  // The target is past the key frame at 4, whose event must not be queued by the jump. Play goes
  // on from there, so the 16-frame pass completes after 8 more steps.
  goto_frame(a, 8);
  EXPECT_TRUE(a.event_queue.empty());
  // percent 8 / 16, the pass clock at 16 x 0.5.
  EXPECT_EQ(a.percent, 0.5f);
  EXPECT_EQ(a.current_frame, 8.0f);
  EXPECT_EQ(pose_x(a), 8.0f);
  EXPECT_EQ(event_log(a, 8), std::vector<std::string>{"8c:m"});

  // Frame 0 restarts the pass; the duration itself does nothing.
  goto_frame(a, 0);
  EXPECT_EQ(pose_x(a), 0.0f);
  EXPECT_FALSE(a.complete);
  // The frames of a movement of duration 17 are 0 to 16. An index equal to the duration is
  // ignored, and the pose stays where frame 0 put it.
  goto_frame(a, 17);
  EXPECT_EQ(pose_x(a), 0.0f);
  // Played on from 0, the key frame at 4 reports again.
  EXPECT_EQ(event_log(a, 16), (std::vector<std::string>{"4e:passed", "16c:m"}));
}

TEST(Armature, GotoFrameDuringATransitionDeliversTheStartAtTheNextStep) {
  Rig rig;
  rig.add("m", movement(17, 16, 6), {key(0, 0), key(16, 16)});
  Armature a = rig.armature();
  play_animation(a, "m", 0);
  // Jumping to the last frame ends the transition and the pass together. The queue then holds the
  // completion alone, with no start event before it.
  goto_frame(a, 16);
  // The clock is at 16 of 16: completed right away, handed over next step.
  EXPECT_EQ(labels(a.event_queue), std::vector<std::string>{"c:m"});
  EXPECT_EQ(labels(advance_armature(a, kGameStep)), std::vector<std::string>{"c:m"});
}

TEST(Armature, GotoFrameWithoutAMovementDoesNothing) {
  Rig rig;
  Armature a = rig.armature();
  // There is no duration to divide by, so the call has to return early and leave the loop mode and
  // the complete flag untouched.
  goto_frame(a, 0);
  EXPECT_TRUE(a.complete);
  EXPECT_EQ(a.loop_mode, LoopMode::OnceTransition);
}

TEST(Armature, GotoFrameOnAOneFrameMovementDividesByOne) {
  Rig rig;
  // Duration 1 would make the divisor 1 - 1 = 0. Two key frames are given, both at frame 0, so the
  // interval between them has no length either, and the pose must still come out as 2.
  rig.add("tick", movement(1, 0, 0), {key(0, 2), key(0, 2)});
  Armature a = rig.armature();
  play_animation(a, "tick", 0);
  goto_frame(a, 0);
  // 0 / max(1 - 1, 1): no NaN on either level.
  EXPECT_EQ(a.percent, 0.0f);
  EXPECT_EQ(a.current_frame, 0.0f);
  EXPECT_EQ(a.bones[0].percent, 0.0f);
  EXPECT_EQ(a.bones[0].current_frame, 0.0f);
  EXPECT_EQ(pose_x(a), 2.0f);
  EXPECT_EQ(labels(advance_armature(a, kGameStep)), std::vector<std::string>{"c:tick"});
  EXPECT_TRUE(a.complete);
}

// ---- Key frames out of order in a file ----

TEST(Armature, KeyFramesOutOfOrderInAFileEndTheSearchAtTheLastPairReached) {
  kit::ArmatureFrameSpec f0, f12, f4, f16;
  f12.frame_index = 12;
  f12.transform.x = 12;
  f4.frame_index = 4;
  f4.transform.x = 4;
  f4.event = "back";
  f16.frame_index = 16;
  kit::ArmatureMovementSpec m;
  m.name = "mixed";
  m.duration = 17;
  m.tween_duration = 16;
  m.looping = true;
  m.bones = {{"arm", 0.0, {f0, f12, f4, f16}}};
  kit::ArmatureSpec spec;
  spec.name = "mixed";
  spec.bones = {{"arm", {}, 0, {{"part.png", {}}}}};
  spec.movements = {m};
  // Writing and parsing the file shows that the key frames reach the armature in file order, 0,
  // 12, 4, 16, without being sorted.
  std::vector<NamedArmature> read = parse_armature_file(kit::write_armature_file({{spec}, {}}));
  ASSERT_EQ(read.size(), 1u);
  Armature a = make_armature(read[0].data);
  play_animation(a, "mixed", -1);
  std::vector<float> xs;
  std::vector<std::string> log;
  for (int step = 1; step <= 34; ++step) {
    for (const std::string& e : labels(advance_armature(a, kGameStep))) log.push_back(std::to_string(step) + e);
    xs.push_back(pose_x(a));
  }
  // 0..12 rises to 12; at 12 the interval back to 4 has length -8; from 13
  // the interval 4..16 goes from 4 to 0: 4 - 4 (t - 4) / 12.
  const std::vector<float> first_pass = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 1, 0.66666675f, 0.33333325f, 0};
  EXPECT_EQ(std::vector<float>(xs.begin(), xs.begin() + 16), first_pass);
  // "back" belongs to frame 4 but is reported at step 13, because its key frame comes after the
  // one at 12 in the list. The second pass repeats the first 16 steps later: 13 + 16 = 29 and 16 +
  // 16 = 32.
  EXPECT_EQ(log, (std::vector<std::string>{"13e:back", "16l:mixed", "29e:back", "32l:mixed"}));
}

}  // namespace
}  // namespace q
