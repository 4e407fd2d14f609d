// The tutorial run: its start, the launch lesson with its practice launch and
// retries, the cast, aerial-crash and CFF lessons, the closing, SKIP, the
// holds, the press that moves, the end paths and the run without a result.
// The run is stepped through the replay harness; the pointer goes through
// the pointer dispatch in logical units.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/play/entry.hpp"
#include "game/play/message_box.hpp"
#include "game/play/states.hpp"
#include "game/play/tags.hpp"
#include "game/play/tutorial.hpp"
#include "game/pointer_dispatch.hpp"
#include "node/action_pass.hpp"
#include "text/localize.hpp"
#include "tutorial_fixture.hpp"

namespace q {
namespace {

constexpr float kW = 568.888916015625f;
constexpr Vec2 kSkip{kW - 60.0f, 20.0f};
// A point on the play scene away from SKIP.
constexpr Vec2 kScene{200.0f, 150.0f};

struct TutorialRun {
  explicit TutorialRun(bool from_options = false) : run(test::built_tutorial(from_options)) {}
  std::unique_ptr<test::ReplayRun> run;
  Game& g() { return run->game(); }
  play::Tutorial& t() { return *play_scene(g()).tutorial; }
  play::PlayScene& p() { return play_scene(g()); }
  play::MessageBox& box() { return *t().message_box; }
  void ticks(int n) {
    for (int i = 0; i < n; ++i) run->tick();
  }
  // Ticks until the box's text is complete (at most 400 ticks).
  void type_out() {
    for (int i = 0; i < 400 && t().message_box && !box().finished; ++i) run->tick();
    ASSERT_TRUE(t().message_box && box().finished);
  }
  void tap(Vec2 at = kScene) {
    on_pointer_press(g(), at.x, at.y);
    on_pointer_release(g(), at.x, at.y);
  }
  // The text complete, then a tap on the scene.
  void next(Vec2 at = kScene) {
    type_out();
    tap(at);
  }
  // Ticks through the intro into step 1.
  void to_launch_lesson() {
    for (int i = 0; i < 100 && t().step == 0; ++i) run->tick();
    ASSERT_EQ(t().step, 1);
  }
  // The text the box is typing, complete.
  std::string text() {
    std::string all;
    for (const std::string& line : box().lines) all += (all.empty() ? "" : "\n") + line;
    return all;
  }
  std::string localized(const char* key) { return localize(g().string_table, key); }
  std::vector<std::uint32_t> queued_ids() {
    std::vector<std::uint32_t> ids;
    for (const std::size_t i : p().cast_queue) ids.push_back(p().cast[i].id);
    return ids;
  }
  NodeHandle root_child(std::int32_t tag) { return child_by_tag(g().nodes, p().play_root, tag).value_or(NodeHandle{}); }
  // Steps 5 to 9 entered directly once the launch lesson has built the box.
  void jump_to(std::uint8_t step) {
    to_launch_lesson();
    play::tutorial_set_step(g(), step);
  }
};

Color3 skip_colour(TutorialRun& r) {
  return test::node_of(r.g(), r.t().skip_button).displayed_color;
}

bool box_visible(TutorialRun& r) {
  return test::node_of(r.g(), r.box().container).visible;
}

TEST(Tutorial, StartsOnceTheSceneIsBuilt) {
  TutorialRun r;
  Game& g = r.g();
  // The pause button's menu is gone; the tutorial's menu with SKIP took tag 1000.
  EXPECT_FALSE(g.nodes.alive(r.p().pause_button_menu));
  EXPECT_EQ(r.root_child(play::kTagTutorialMenu), r.t().menu);
  EXPECT_EQ(test::node_of(g, r.t().menu).z_order, 1000);
  EXPECT_EQ(test::child(g, r.t().menu, play::kTagSkipButton), r.t().skip_button);
  EXPECT_EQ(test::node_of(g, r.t().skip_button).position, kSkip);
  EXPECT_EQ(test::node_of(g, r.p().play_root).scale, (Vec2{20.0f, 20.0f}));
  EXPECT_TRUE(r.t().intro_pending);
  // Set to 1.0, then the build's own step counted it down once.
  EXPECT_FLOAT_EQ(r.t().intro_delay, 0.98333335f);
  EXPECT_FALSE(r.t().message_box);

  // About one second later the launch lesson opens: 61 subtractions of
  // 1/60 in single precision take 1.0 below 0, one of them in the build's
  // step; the step after the last one opens it.
  int ticks = 0;
  while (r.t().step == 0 && ticks < 100) {
    r.ticks(1);
    ++ticks;
  }
  EXPECT_EQ(ticks, 61);
  ASSERT_EQ(r.t().step, 1);
  EXPECT_FALSE(r.t().intro_pending);
  ASSERT_TRUE(r.t().message_box);
  EXPECT_EQ(r.text(), r.localized("Step1_Text_0"));
  EXPECT_EQ(r.t().sub_step, 0);
  EXPECT_EQ(r.p().play_state.kind, play::PlayStateKind::Flight);
  EXPECT_EQ(skip_colour(r), (Color3{127, 127, 127}));
  EXPECT_FALSE(test::node_of(g, r.p().speed_group).visible);
  EXPECT_TRUE(test::node_of(g, test::child(g, r.p().world_layer, play::kTagStandFigure)).visible);
  EXPECT_TRUE(test::node_of(g, test::child(g, r.p().world_layer, play::kTagTargetLabel)).visible);
  const Node& arrow = test::node_of(g, test::child(g, r.p().world_layer, play::kTagTargetArrow));
  EXPECT_TRUE(arrow.visible);
  EXPECT_EQ(arrow.position, (Vec2{0.6f * kW, 170.0f}));
  EXPECT_EQ(arrow.actions.size(), 1u);
  EXPECT_FALSE(test::node_of(g, r.p().record_label).visible);
  EXPECT_FALSE(test::node_of(g, r.p().flyer_node).visible);
  // The arrow dips 6 units and comes back every 0.4 s (24 steps after the
  // first pass).
  const NodeHandle sign = test::child(g, r.p().world_layer, play::kTagTargetArrow);
  r.ticks(1);
  EXPECT_EQ(test::node_of(g, sign).position.y, 170.0f);
  r.ticks(12);
  EXPECT_NEAR(test::node_of(g, sign).position.y, 164.0f, 0.01f);
  r.ticks(12);
  EXPECT_NEAR(test::node_of(g, sign).position.y, 170.0f, 0.01f);
}

// The launch lesson through the pointer: the texts, the practice launch with
// its ready sequence and flight, and the verdict.
TEST(Tutorial, LaunchLessonAndPracticeLaunch) {
  TutorialRun r;
  Game& g = r.g();
  r.to_launch_lesson();
  // A release while the text types does nothing.
  r.ticks(2);
  ASSERT_FALSE(r.box().finished);
  r.tap();
  EXPECT_EQ(r.t().sub_step, 0);
  r.next();
  EXPECT_EQ(r.t().sub_step, 1);
  EXPECT_EQ(r.text(), r.localized("Step1_Text_1"));
  r.next();
  EXPECT_EQ(r.t().sub_step, 2);
  EXPECT_EQ(r.text(), r.localized("Step1_Text_2"));
  r.next();
  EXPECT_EQ(r.t().step, 2);
  EXPECT_EQ(r.t().return_step, 1);
  EXPECT_FALSE(box_visible(r));
  EXPECT_FALSE(r.p().release_gate);

  // Press: the power bar; release: the ready sequence. The meter's result
  // is then set to a good launch.
  on_pointer_press(g, kScene.x, kScene.y);
  EXPECT_TRUE(r.p().release_gate);
  on_pointer_release(g, kScene.x, kScene.y);
  r.p().chosen_angle = 45.0f;
  r.p().chosen_power = 90.0f;
  EXPECT_FALSE(r.p().release_gate);
  EXPECT_EQ(r.t().step, 3);
  EXPECT_EQ(r.p().play_state.kind, play::PlayStateKind::Ready);
  EXPECT_EQ(test::node_of(g, r.p().play_root).actions.size(), 1u);
  EXPECT_EQ(test::node_of(g, r.p().flyer_node).actions.size(), 1u);
  EXPECT_FALSE(test::unlocked(g, 0)) << "the practice launch earns no achievement 0";

  // 1.5 s later the flight (the first pass, then 91 of 1/60 s), 1.5 s of
  // flight later the verdict (91 steps, the first in the step the flight
  // starts).
  int ticks = 0;
  while (r.t().step == 3 && ticks < 200) {
    r.ticks(1);
    ++ticks;
  }
  EXPECT_EQ(ticks, 92);
  ASSERT_EQ(r.t().step, 4);
  EXPECT_EQ(r.p().play_state.kind, play::PlayStateKind::Flight);
  EXPECT_FALSE(r.t().hold);
  EXPECT_EQ(r.t().time_limit, 1.5f);
  EXPECT_EQ(skip_colour(r), (Color3{255, 255, 255}));
  EXPECT_TRUE(test::node_of(g, r.p().play_root).actions.empty());
  ticks = 0;
  while (r.t().step == 4 && ticks < 200) {
    r.ticks(1);
    ++ticks;
  }
  EXPECT_EQ(ticks, 90);
  EXPECT_EQ(r.t().step, 1);
  EXPECT_EQ(r.t().return_step, play::kNoReturnStep);
  EXPECT_EQ(r.t().sub_step, 4);
  EXPECT_EQ(r.text(), r.localized("Step1_Text_4"));
  EXPECT_TRUE(box_visible(r));
  r.next();
  EXPECT_EQ(r.t().step, 5);
}

// The verdict on the stored angle and power: the retry text shows both
// numbers; a retry shows the meter and the launch text again.
TEST(Tutorial, LaunchVerdict) {
  struct Case {
    float angle;
    float power;
    bool good;
    const char* retry;
  };
  const Case cases[] = {
      {45.0f, 79.9f, false, "Angle 45, power 80"},
      {29.9f, 100.0f, false, "Angle 30, power 100"},
      {60.1f, 90.0f, false, "Angle 60, power 90"},
      {30.0f, 80.0f, true, ""},
      {60.0f, 80.0f, true, ""},
      {5.0f, 3.0f, false, "Angle  5, power  3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.angle) + " " + std::to_string(c.power));
    TutorialRun r;
    Game& g = r.g();
    r.to_launch_lesson();
    r.next();
    r.next();
    r.next();
    ASSERT_EQ(r.t().step, 2);
    r.tap();
    // The meter's result, as if the arrow and the bar had stopped there.
    r.p().chosen_angle = c.angle;
    r.p().chosen_power = c.power;
    for (int i = 0; i < 300 && r.t().step != 1; ++i) r.ticks(1);
    ASSERT_EQ(r.t().step, 1);
    EXPECT_EQ(play::good_launch(c.angle, c.power), c.good);
    if (c.good) {
      EXPECT_EQ(r.t().sub_step, 4);
      EXPECT_EQ(r.text(), r.localized("Step1_Text_4"));
      continue;
    }
    EXPECT_EQ(r.t().sub_step, 3);
    EXPECT_EQ(r.text(), c.retry);
    EXPECT_TRUE(test::node_of(g, test::child(g, r.p().world_layer, play::kTagStandFigure)).visible);
    // The retry: the meter and the launch text, then the practice again.
    r.next();
    EXPECT_EQ(r.t().sub_step, 2);
    EXPECT_TRUE(test::node_of(g, r.p().launch_meter).visible);
    EXPECT_EQ(r.text(), r.localized("Step1_Text_2"));
    r.next();
    EXPECT_EQ(r.t().step, 2);
    EXPECT_EQ(r.t().return_step, 1);
  }
}

TEST(Tutorial, MovedPressDoesNotAdvance) {
  struct Case {
    Vec2 move;
    bool advances;
  };
  const Case cases[] = {{{0.0f, 0.0f}, true}, {{19.9f, 0.0f}, true}, {{12.0f, 16.0f}, false}, {{0.0f, -25.0f}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.move.x) + "," + std::to_string(c.move.y));
    TutorialRun r;
    Game& g = r.g();
    r.to_launch_lesson();
    r.type_out();
    on_pointer_press(g, kScene.x, kScene.y);
    on_pointer_move(g, kScene.x + c.move.x, kScene.y + c.move.y);
    on_pointer_release(g, kScene.x + c.move.x, kScene.y + c.move.y);
    EXPECT_EQ(r.t().sub_step, c.advances ? 1 : 0);
    EXPECT_EQ(r.t().tap_cancelled, !c.advances);
    // The next press clears the mark.
    r.type_out();
    r.tap();
    EXPECT_FALSE(r.t().tap_cancelled);
    EXPECT_EQ(r.t().sub_step, c.advances ? 2 : 1);
  }
}

// A requested hold lets exactly one flight step run: the run holds after
// it, the lesson clock does not count it, and nothing moves afterwards.
TEST(Tutorial, HoldRequestTakesOneStep) {
  for (const std::uint8_t step : {6, 7, 8, 9}) {
    SCOPED_TRACE(static_cast<int>(step));
    TutorialRun r;
    r.jump_to(step);
    EXPECT_FALSE(r.t().hold);
    EXPECT_TRUE(r.t().hold_requested);
    r.ticks(1);
    EXPECT_TRUE(r.t().hold);
    EXPECT_FALSE(r.t().hold_requested);
    EXPECT_EQ(r.t().step_timer, 0.0f);
    r.ticks(30);
    EXPECT_TRUE(r.t().hold);
    EXPECT_EQ(r.t().step_timer, 0.0f);
    EXPECT_EQ(r.t().step, step);
  }
}

TEST(Tutorial, LessonEntries) {
  struct Case {
    std::uint8_t step;
    const char* key;
    Vec2 start;
    Vec2 velocity;
    std::vector<std::uint32_t> cast;
    float time_limit;
    bool menu_on;
  };
  const Case cases[] = {
      {6, "Step3_Text_0", {10.0f, 10.0f}, {5.0f, -5.0f}, {}, -1.0f, true},
      {7, "Step4_Text_0", {7.5f, 5.0f}, {5.0f, -5.0f}, {107, 108}, -1.0f, true},
      {8, "Step5_Text_0", {6.5f, 10.0f}, {15.0f, 0.0f}, {}, 3.5f, true},
      {9, "Skip_Text_0", {6.5f, 10.0f}, {15.0f, 0.0f}, {}, 3.5f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    TutorialRun r;
    Game& g = r.g();
    r.to_launch_lesson();
    play::tutorial_set_step(g, 4);
    play::tutorial_set_step(g, c.step);
    EXPECT_EQ(r.t().step, c.step);
    EXPECT_EQ(r.p().play_state.kind, play::PlayStateKind::Flight);
    EXPECT_TRUE(r.p().no_records);
    EXPECT_EQ(r.t().return_step, play::kNoReturnStep);
    EXPECT_EQ(r.t().sub_step, 1);
    EXPECT_EQ(r.text(), r.localized(c.key));
    EXPECT_TRUE(box_visible(r));
    EXPECT_EQ(test::node_of(g, r.box().container).position.y, 192.0f);
    EXPECT_EQ(test::node_of(g, r.box().container).scale, (Vec2{0.0f, 0.0f})) << "pops in";
    EXPECT_EQ(r.p().distance, c.start.x);
    EXPECT_EQ(r.p().height, c.start.y);
    EXPECT_EQ(r.p().velocity, c.velocity);
    EXPECT_EQ(r.queued_ids(), c.cast);
    EXPECT_EQ(r.t().time_limit, c.time_limit);
    EXPECT_EQ(skip_colour(r), c.menu_on ? (Color3{255, 255, 255}) : (Color3{127, 127, 127}));
    EXPECT_FALSE(test::node_of(g, test::child(g, r.p().world_layer, play::kTagStandFigure)).visible);
    EXPECT_FALSE(test::node_of(g, r.p().launch_meter).visible);
    const bool guides = c.step == 6;
    EXPECT_EQ(g.nodes.alive(r.root_child(play::kTagGuideLine)), guides);
    EXPECT_EQ(g.nodes.alive(r.root_child(play::kTagGuideArrow)), guides);
    if (guides) {
      const Node& line = test::node_of(g, r.root_child(play::kTagGuideLine));
      EXPECT_EQ(line.content_size, (Size2{kW, 4.0f}));
      EXPECT_EQ(line.position, (Vec2{0.0f, 48.0f}));
      EXPECT_EQ(line.color, (Color3{255, 0, 0}));
      const Node& arrow = test::node_of(g, r.root_child(play::kTagGuideArrow));
      EXPECT_EQ(arrow.position, (Vec2{kW * 0.5f, 100.0f}));
      EXPECT_EQ(arrow.rotation, (Vec2{-90.0f, -90.0f}));
      EXPECT_TRUE(test::shows_frame(g, r.root_child(play::kTagGuideArrow), "indicateallow.png"));
      EXPECT_EQ(arrow.color, (Color3{255, 0, 0}));
      EXPECT_EQ(arrow.actions.size(), 1u);
      // It sways 10 units along y and back and turns white and red again
      // every 0.4 s: after the first pass, 6, 12 and 24 steps.
      struct Seen {
        int ticks;
        float y;
        int green;
      };
      for (const Seen& seen : {Seen{7, 105.0f, 127}, Seen{6, 110.0f, 255}, Seen{12, 100.0f, 0}}) {
        r.ticks(seen.ticks);
        const Node& now = test::node_of(g, r.root_child(play::kTagGuideArrow));
        EXPECT_NEAR(now.position.y, seen.y, 0.01f) << seen.ticks;
        EXPECT_NEAR(now.color.g, seen.green, 2) << seen.ticks;
        EXPECT_EQ(now.color.r, 255);
      }
    }
  }
}

// The cast lesson: each release shows the next text and restarts the flight
// with the next member; at the time limit the repeating demonstration of
// sub-step 2 cycles kiri, touko, miki.
TEST(Tutorial, CastLesson) {
  TutorialRun r;
  Game& g = r.g();
  r.to_launch_lesson();
  play::tutorial_set_step(g, 5);
  EXPECT_TRUE(r.t().hold);
  EXPECT_EQ(r.text(), "Line one\nLine two");
  struct Release {
    const char* text;
    std::int32_t sub_step;
    Vec2 start;
    Vec2 velocity;
    std::vector<std::uint32_t> cast;
    float limit;
    bool cff_spent;
  };
  const Release releases[] = {
      // Every restart goes through start_flight, which sets cff_spent.
      {"Step2_Text_1", 2, {7.0f, 2.0f}, {10.0f, 0.0f}, {108}, 1.5f, true},
      {"Step2_Text_2", 3, {7.0f, 2.0f}, {10.0f, 0.0f}, {111}, 2.0f, true},
      {"Step2_Text_3", 4, {6.5f, 1.0f}, {15.0f, 0.0f}, {109, 110}, 2.5f, true},
      {"Step2_Text_4", 5, {9.0f, 5.0f}, {2.0f, -10.0f}, {110}, 2.0f, true},
  };
  for (const Release& rel : releases) {
    SCOPED_TRACE(rel.text);
    r.next();
    EXPECT_EQ(r.text(), r.localized(rel.text));
    EXPECT_EQ(r.t().sub_step, rel.sub_step);
    EXPECT_EQ(r.p().distance, rel.start.x);
    EXPECT_EQ(r.p().height, rel.start.y);
    EXPECT_EQ(r.p().velocity, rel.velocity);
    EXPECT_EQ(r.queued_ids(), rel.cast);
    EXPECT_EQ(r.t().time_limit, rel.limit);
    EXPECT_EQ(r.t().step_timer, 0.0f);
    EXPECT_FALSE(r.t().hold);
    EXPECT_EQ(r.p().cff_spent, rel.cff_spent);
    if (rel.sub_step == 2) {
      EXPECT_EQ(r.box().size.height, 60.0f);
      EXPECT_FALSE(r.box().face_shown);
      EXPECT_EQ(test::node_of(g, r.box().container).position.y, 224.0f);
      // The repeating demonstration: kiri, touko, miki, kiri.
      for (const std::uint32_t id : {107u, 106u, 108u, 107u}) {
        r.p().special_flags = {true, true, true, true};
        int ticks = 0;
        while (r.queued_ids() != std::vector<std::uint32_t>{id} && ticks < 200) {
          r.ticks(1);
          ++ticks;
        }
        EXPECT_EQ(r.queued_ids(), std::vector<std::uint32_t>{id});
        EXPECT_EQ(ticks, 91) << id;
        EXPECT_FALSE(r.t().hold);
        // The restart's start_flight turns every special flag off.
        EXPECT_EQ(r.p().special_flags, (std::array<bool, 4>{false, false, false, false}));
      }
    }
    // The update's own restarts at the limit: sakuraba and tomoki take turns
    // every 2 s (121 steps of 1/60); youko and misato come again every
    // 2.5 s (151 steps).
    const auto ticks_until_restart = [&r] {
      int ticks = 0;
      float timer = r.t().step_timer;
      while (ticks < 300) {
        r.ticks(1);
        ++ticks;
        if (r.t().step_timer < timer) break;
        timer = r.t().step_timer;
      }
      return ticks;
    };
    if (rel.sub_step == 3) {
      for (const std::uint32_t id : {112u, 111u, 112u}) {
        EXPECT_EQ(ticks_until_restart(), 121) << id;
        EXPECT_EQ(r.queued_ids(), std::vector<std::uint32_t>{id});
        EXPECT_EQ(r.t().time_limit, 2.0f);
        EXPECT_FALSE(r.t().hold);
      }
    }
    if (rel.sub_step == 4) {
      r.p().cff_spent = false;
      EXPECT_EQ(ticks_until_restart(), 151);
      EXPECT_EQ(r.queued_ids(), (std::vector<std::uint32_t>{109, 110}));
      EXPECT_EQ(r.p().distance, 6.5f);
      EXPECT_EQ(r.t().time_limit, 2.5f);
      EXPECT_TRUE(r.p().cff_spent);
      EXPECT_FALSE(r.t().hold);
    }
  }
  r.next();
  EXPECT_EQ(r.text(), r.localized("Step2_Text_5"));
  EXPECT_EQ(r.t().sub_step, 7);
  EXPECT_EQ(r.box().size.height, 125.0f);
  EXPECT_EQ(test::node_of(g, r.box().container).position.y, 192.0f);
  r.next();
  EXPECT_EQ(r.t().step, 6);
}

TEST(Tutorial, AerialCrashLesson) {
  TutorialRun r;
  Game& g = r.g();
  r.jump_to(6);
  r.next();
  EXPECT_EQ(r.text(), r.localized("Step3_Text_1"));
  EXPECT_EQ(r.t().sub_step, 2);
  r.t().crash_count = 2;
  r.next();
  // The lesson flight runs: box hidden, guides gone.
  EXPECT_FALSE(box_visible(r));
  EXPECT_FALSE(g.nodes.alive(r.root_child(play::kTagGuideLine)));
  EXPECT_FALSE(g.nodes.alive(r.root_child(play::kTagGuideArrow)));
  EXPECT_FALSE(r.t().hold);
  EXPECT_EQ(r.t().crash_count, 0);
  EXPECT_EQ(r.t().time_limit, -1.0f);

  // A tap while no crash is available does nothing more.
  r.p().aerial_crash_available = false;
  r.tap();
  EXPECT_EQ(r.t().sub_step, 2);
  // A falling crash uses one of the three.
  r.p().aerial_crash_available = true;
  r.p().aerial_crash_ready = true;
  r.p().velocity = Vec2{5.0f, -5.0f};
  r.p().falling_crashes_left = 3;
  r.tap();
  EXPECT_FALSE(r.p().aerial_crash_available);
  EXPECT_FALSE(r.p().aerial_crash_ready);
  EXPECT_EQ(r.p().falling_crashes_left, 2);
  // A rising one empties the gauge.
  r.p().aerial_crash_available = true;
  r.p().velocity = Vec2{5.0f, 5.0f};
  r.p().crash_gauge = 100.0f;
  r.tap();
  EXPECT_EQ(r.p().crash_gauge, 0.0f);
  EXPECT_EQ(r.p().falling_crashes_left, 2);
  EXPECT_EQ(test::node_of(g, r.p().crash_gauge_label).color, (Color3{102, 102, 102}));

  // The flight has ended: the lesson starts again after one step.
  r.p().velocity = Vec2{0.0f, 0.0f};
  r.ticks(1);
  EXPECT_EQ(r.t().sub_step, 1);
  EXPECT_EQ(r.text(), r.localized("Step3_Text_2"));
  EXPECT_TRUE(box_visible(r));
  EXPECT_EQ(r.p().crash_gauge, 100.0f);
  EXPECT_EQ(r.p().falling_crashes_left, 3);
  EXPECT_EQ(r.p().velocity, (Vec2{5.0f, -5.0f}));
  EXPECT_FALSE(r.t().hold);
  EXPECT_TRUE(r.t().hold_requested);
  r.ticks(1);
  EXPECT_TRUE(r.t().hold);
  r.next();
  EXPECT_EQ(r.t().sub_step, 2);
  r.next();
  EXPECT_FALSE(r.t().hold);

  // Three crashes re-armed are not yet enough: the flight goes on.
  r.t().crash_count = 3;
  r.ticks(1);
  EXPECT_EQ(r.t().sub_step, 2);
  EXPECT_FALSE(box_visible(r));
  EXPECT_EQ(r.t().crash_count, 3);

  // Four crashes re-armed: the praise.
  r.t().crash_count = 4;
  r.ticks(1);
  EXPECT_EQ(r.t().sub_step, 4);
  EXPECT_EQ(r.text(), r.localized("Step3_Text_3"));
  EXPECT_TRUE(box_visible(r));
  r.t().crash_count = 3;
  r.next();
  EXPECT_EQ(r.text(), r.localized("Step3_Text_4"));
  EXPECT_EQ(r.t().crash_count, 0);
  r.next();
  EXPECT_EQ(r.text(), r.localized("Step3_Text_5"));
  EXPECT_EQ(r.t().sub_step, 6);
  r.p().crash_gauge = 10.0f;
  r.next();
  EXPECT_EQ(r.t().step, 7);
  EXPECT_EQ(r.p().crash_gauge, 100.0f);
  EXPECT_EQ(r.p().falling_crashes_left, 3);
  EXPECT_EQ(r.queued_ids(), (std::vector<std::uint32_t>{107, 108}));
}

TEST(Tutorial, CffLesson) {
  TutorialRun r;
  Game& g = r.g();
  r.jump_to(7);
  r.next();
  EXPECT_EQ(r.text(), r.localized("Step4_Text_1"));
  r.next();
  EXPECT_EQ(r.text(), r.localized("Step4_Text_2"));
  EXPECT_EQ(r.t().sub_step, 3);
  r.next();
  EXPECT_FALSE(box_visible(r));
  EXPECT_FALSE(r.t().hold);
  EXPECT_EQ(r.t().time_limit, 2.0f);

  // Missed: no tap, the cast's window runs out; a new try.
  r.ticks(125);
  EXPECT_EQ(r.t().sub_step, 5);
  EXPECT_EQ(r.text(), r.localized("Step4_Text_4"));
  EXPECT_TRUE(r.t().hold);
  r.next();
  EXPECT_EQ(r.t().sub_step, 3);
  EXPECT_EQ(r.text(), r.localized("Step4_Text_2"));
  EXPECT_EQ(r.queued_ids(), (std::vector<std::uint32_t>{107, 108}));
  EXPECT_EQ(r.t().time_limit, -1.0f);
  r.next();
  EXPECT_EQ(r.t().time_limit, 2.0f);

  // Tapped in the window the cast opens when the member is reached; the
  // lesson reads the result when its time runs out.
  int elapsed = 0;
  for (; elapsed < 120 && r.p().tap_window <= 0.0f; ++elapsed) r.ticks(1);
  ASSERT_GT(r.p().tap_window, 0.0f);
  EXPECT_EQ(r.p().tap_result, play::TapResult::Waiting);
  r.tap();
  EXPECT_EQ(r.p().tap_result, play::TapResult::Tapped);
  r.ticks(120 - elapsed);
  EXPECT_EQ(r.t().sub_step, 3);
  r.ticks(1);
  EXPECT_EQ(r.t().sub_step, 4);
  EXPECT_EQ(r.text(), r.localized("Step4_Text_3"));
  EXPECT_EQ(r.t().time_limit, 6.0f);
  EXPECT_EQ(test::node_of(g, r.box().container).position.y, 256.0f);
  EXPECT_FALSE(r.box().face_shown);
  // Not yet held: a release does nothing.
  r.next();
  EXPECT_EQ(r.t().sub_step, 4);
  r.ticks(250);
  EXPECT_TRUE(r.t().hold);
  r.next();
  EXPECT_EQ(r.t().sub_step, 6);
  EXPECT_EQ(r.text(), r.localized("Step4_Text_5"));
  const Node& arrow = test::node_of(g, r.root_child(play::kTagGuideArrow));
  EXPECT_EQ(arrow.position, (Vec2{170.0f, 30.0f}));
  r.next();
  EXPECT_FALSE(g.nodes.alive(r.root_child(play::kTagGuideArrow)));
  EXPECT_EQ(r.t().step, 8);
}

TEST(Tutorial, ClosingEarnsAchievement29AndEnds) {
  for (const bool from_options : {false, true}) {
    SCOPED_TRACE(from_options ? "from the options" : "from the title");
    TutorialRun r(from_options);
    Game& g = r.g();
    r.jump_to(8);
    for (int s = 1; s <= 4; ++s) {
      r.next();
      EXPECT_EQ(r.text(), r.localized(("Step5_Text_" + std::to_string(s)).c_str()));
      EXPECT_TRUE(test::unlocked(g, 29));
    }
    EXPECT_FALSE(g.scene_request);
    r.next();
    ASSERT_TRUE(g.scene_request);
    EXPECT_FALSE(box_visible(r));
    const SceneRequest req = *g.scene_request;
    if (from_options) {
      EXPECT_EQ(req.target.scene, Scene::Options);
      EXPECT_EQ(req.kind, TransitionKind::Fade);
      EXPECT_EQ(req.duration, 0.6f);
    } else {
      EXPECT_EQ(req.target.scene, Scene::Interlude);
      EXPECT_EQ(req.kind, TransitionKind::Shutter);
      EXPECT_EQ(req.duration, 0.5f);
      EXPECT_EQ(req.centre_x, 0.5f);
      EXPECT_EQ(req.centre_y, 0.0f);
      EXPECT_EQ(req.close_x, 1.0f);
      EXPECT_EQ(req.close_y, 0.0f);
    }
    r.ticks(2);
    EXPECT_EQ(scene_kind(g), from_options ? std::optional<Scene>(Scene::Options) : std::nullopt);
  }
}

// SKIP tapped through the pointer in each step: it acts in step 1 and steps
// 4 to 8 while the menu takes touches; its farewell ends the tutorial.
TEST(Tutorial, SkipAtEachStage) {
  struct Case {
    std::uint8_t step;
    bool menu_on;
    bool skips;
  };
  const Case cases[] = {{0, false, false}, {1, false, false}, {1, true, true},  {2, false, false},
                        {3, false, false}, {4, true, true},   {5, true, true},  {6, true, true},
                        {7, true, true},   {8, true, true},   {9, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.step) + (c.menu_on ? " menu on" : " menu off"));
    TutorialRun r;
    Game& g = r.g();
    if (c.step > 0) r.to_launch_lesson();
    if (c.menu_on) {
      play::tutorial_set_step(g, 4);
      r.t().step = c.step;
      if (c.step >= 5) play::tutorial_set_step(g, c.step);
    } else if (c.step > 1) {
      play::tutorial_set_step(g, c.step);
    }
    r.t().hold = false;
    r.t().hold_requested = false;
    r.tap(kSkip);
    if (!c.skips) {
      // The touch goes to the scene (in step 2 it is the practice launch).
      if (c.step == 9) {
        EXPECT_EQ(r.t().step, 9);
        EXPECT_EQ(r.t().sub_step, 1);
        EXPECT_EQ(r.text(), r.localized("Skip_Text_0"));
      } else {
        EXPECT_NE(r.t().step, 9);
        EXPECT_FALSE(r.p().no_records);
      }
      continue;
    }
    EXPECT_EQ(r.text(), r.localized("Skip_Text_0"));
    EXPECT_EQ(skip_colour(r), (Color3{127, 127, 127}));
    EXPECT_EQ(r.t().time_limit, 3.5f);
    EXPECT_TRUE(r.t().hold_requested);
    r.next();
    EXPECT_EQ(r.text(), r.localized("Skip_Text_1"));
    r.tap(kSkip);
    EXPECT_EQ(r.t().sub_step, 2) << "SKIP is off in the farewell";
    r.next();
    ASSERT_TRUE(g.scene_request);
    EXPECT_EQ(g.scene_request->target.scene, Scene::Interlude);
    EXPECT_FALSE(test::unlocked(g, 29));
  }
}

// SKIP's callback on its own: nothing in steps 0, 2, 3 and 9.
TEST(Tutorial, SkipCallbackBySteps) {
  struct Case {
    std::uint8_t step;
    bool skips;
  };
  const Case cases[] = {{0, false}, {1, true}, {2, false}, {3, false}, {4, true},
                        {5, true},  {6, true}, {7, true},  {8, true},  {9, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.step));
    TutorialRun r;
    r.to_launch_lesson();
    r.type_out();
    r.t().step = c.step;
    r.t().sub_step = 1;
    play::on_tutorial_skip(r.g(), r.t().skip_button);
    EXPECT_EQ(r.t().step, c.skips ? 9 : c.step);
    EXPECT_EQ(r.p().no_records, c.skips);
    EXPECT_EQ(r.box().finished, !c.skips);
    if (c.skips) {
      EXPECT_EQ(r.text(), r.localized("Skip_Text_0"));
    }
  }
}

// The practice launch's ready sequence ends in a Call on play_root that
// enters step 4, which drops play_root's Actions from inside that Call.
TEST(Tutorial, ReadySequenceEndsOnceFromInsideItsCall) {
  TutorialRun r;
  Game& g = r.g();
  r.to_launch_lesson();
  play::tutorial_set_step(g, 3);
  int marker_calls = 0;
  std::vector<Action> marker;
  marker.push_back(make_delay(10.0f));
  marker.push_back(make_call(game_callback([&marker_calls](Game&, NodeHandle) { ++marker_calls; })));
  run_action(g.nodes, r.p().play_root, make_sequence(std::move(marker)));
  r.ticks(100);
  EXPECT_EQ(r.t().step, 4);
  EXPECT_TRUE(test::node_of(g, r.p().play_root).actions.empty());
  EXPECT_GT(r.t().step_timer, 0.0f);
  r.ticks(700);
  EXPECT_EQ(marker_calls, 0);
}

// No result while a tutorial exists: a practice flight that comes to rest
// stores nothing; a normal run's result does.
TEST(Tutorial, NoResultInATutorial) {
  const play::PlayState result{play::PlayStateKind::Result, 123.0f, 45.0f, 90.0f};
  {
    TutorialRun r;
    Game& g = r.g();
    r.to_launch_lesson();
    play::tutorial_set_step(g, 4);
    play::set_play_state(g, result);
    EXPECT_EQ(r.p().play_state.kind, play::PlayStateKind::Flight);
    EXPECT_FALSE(save_number(g.save_store, "best_record"));
    EXPECT_FALSE(save_number(g.save_store, "stat_total_distance"));
    EXPECT_FALSE(test::node_of(g, r.p().pause_panel).visible);
  }
  {
    auto run = test::built_run(Skin::WayToSchool);
    Game& g = run->game();
    play::set_play_state(g, result);
    EXPECT_EQ(play_scene(g).play_state.kind, play::PlayStateKind::Result);
    EXPECT_EQ(save_number(g.save_store, "best_record"), 123.0);
    EXPECT_EQ(save_number(g.save_store, "stat_total_distance"), 123.0);
  }
}

TEST(TutorialDeathTest, NeedsATutorial) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto run = test::built_run(Skin::WayToSchool);
  EXPECT_DEATH(play::tutorial_set_step(run->game(), 1), "pas de tutoriel en cours");
  EXPECT_DEATH(play::on_tutorial_skip(run->game(), NodeHandle{}), "pas de tutoriel en cours");
  EXPECT_DEATH(play::release_in_tutorial(run->game()), "pas de tutoriel en cours");
}

}  // namespace
}  // namespace q
