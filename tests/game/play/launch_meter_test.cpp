// The launch meter through the replay harness: the arrow's angle and the
// bar's power at chosen ticks (the full bar's first and last tick), the
// press and release gates, the labels, a second start of the swing and the
// meter's reset. The start state begins after tick 97's action pass, so the
// arrow's swing is first stepped (with no time) in tick 98; after tick
// 98 + k it has run k steps of 0.016666668 s summed in single precision.
#include <gtest/gtest.h>

#include <cmath>

#include "fixture.hpp"
#include "game/play/entry.hpp"
#include "game/play/launch_meter.hpp"
#include "game/play/tags.hpp"
#include "game/pointer_dispatch.hpp"
#include "node/action_pass.hpp"
#include "ui/focus_geometry.hpp"

namespace q {
namespace {

using test::ReplayEvent;
using test::ReplayEventKind;

constexpr Vec2 kField{100.0f, 250.0f};

ReplayEvent pointer(int tick, ReplayEventKind kind, Vec2 at = kField) {
  ReplayEvent e;
  e.tick = tick;
  e.kind = kind;
  e.point = at;
  return e;
}

NodeHandle meter_child(Game& g, std::int32_t tag) {
  return test::child(g, play_scene(g).launch_meter, tag);
}

std::string bitmap_text(const Game& g, NodeHandle label) {
  const auto* c = std::get_if<BitmapLabelContent>(&test::node_of(g, label).node_content);
  return c ? c->text : "<not a bitmap label>";
}

TEST(LaunchMeter, TheArrowSwingsOneCyclePerSecond) {
  test::ReplayRun run(test::run_setup(Skin::WayToSchool));
  // Rotation x after the tick: -90 x (elapsed / 0.5) up, then back down.
  const std::pair<int, float> ticks[] = {
      {98, 0.0f},
      {99, -3.000000238418579f},
      {113, -45.0f},
      {127, -87.00003814697266f},
      {128, -89.99996948242188f},
      {129, -86.99996948242188f},
      {157, -3.0000534057617188f},
  };
  for (const auto& [tick, rotation] : ticks) {
    run.run_until(tick);
    const play::PlayScene& r = play_scene(run.game());
    ASSERT_EQ(r.play_state.kind, play::PlayStateKind::Start);
    EXPECT_EQ(test::node_of(run.game(), meter_child(run.game(), play::kTagMeterArrow)).rotation,
              (Vec2{rotation, rotation}))
        << tick;
    EXPECT_FALSE(r.release_gate);
  }
}

TEST(LaunchMeter, PressFixesTheAngleReleaseThePower) {
  struct Case {
    int press;
    int release;
    float angle;
    float power;
    const char* angle_text;
    const char* power_text;
  };
  // The press stops the arrow as it stood after the tick before; the bar,
  // started by the press, has run (release - 1 - press) steps at the release:
  // 1 from 24 to 29 steps (the 0.4 s rise and the 0.1 s hold), just below 1
  // once the fall has begun at 30.
  const Case cases[] = {
      {114, 139, 45.0f, 100.0f, "45\"", "100%"},                          // first tick of the full bar
      {114, 144, 45.0f, 100.0f, "45\"", "100%"},                          // last tick of the full bar
      {114, 138, 45.0f, 95.83335876464844f, "45\"", "96%"},               // still rising
      {114, 145, 45.0f, 99.99996185302734f, "45\"", "100%"},              // falling
      {114, 127, 45.0f, 50.0f, "45\"", "50%"},                            // 12 steps: half way up
      {129, 150, 89.99996948242188f, 83.33334350585938f, "90\"", "83%"},  // the arrow at its top
      // At the arrow's bottom the negated rotation is -0: the label shows 0.
      {99, 120, -0.0f, 83.33334350585938f, "0\"", "83%"},
      // Press and release in one tick: the bar starts at 0 and stops at once.
      {114, 114, 45.0f, 0.0f, "45\"", "0%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "press " << c.press << ", release " << c.release);
    test::ReplaySetup setup = test::run_setup(Skin::WayToSchool);
    setup.script.push_back(pointer(c.press, ReplayEventKind::PointerPress));
    setup.script.push_back(pointer(c.release, ReplayEventKind::PointerRelease));
    test::ReplayRun run(setup);
    run.run_until(c.release - 1);
    Game& g = run.game();
    const play::PlayScene& r = play_scene(g);
    if (c.release > c.press) {
      EXPECT_TRUE(r.release_gate);
      EXPECT_FALSE(test::node_of(g, meter_child(g, play::kTagMeterPressIcon)).visible);
      EXPECT_TRUE(test::node_of(g, meter_child(g, play::kTagMeterReleaseIcon)).visible);
    }
    run.run_until(c.release);
    EXPECT_EQ(r.play_state.kind, play::PlayStateKind::Ready);
    EXPECT_EQ(r.chosen_angle, c.angle);
    EXPECT_EQ(std::signbit(r.chosen_angle), std::signbit(c.angle));
    EXPECT_EQ(r.chosen_power, c.power);
    EXPECT_EQ(bitmap_text(g, meter_child(g, play::kTagMeterAngleLabel)), c.angle_text);
    EXPECT_EQ(bitmap_text(g, meter_child(g, play::kTagMeterPowerLabel)), c.power_text);
    EXPECT_FALSE(test::node_of(g, meter_child(g, play::kTagMeterPressIcon)).visible);
    EXPECT_FALSE(test::node_of(g, meter_child(g, play::kTagMeterReleaseIcon)).visible);
    // Both stand still from then on; the labels grow in 0.2 s, the contact
    // sign slides 200 to the left in 0.5 s and hides.
    // Half way: the labels at 0.1 s of their 0.2 s, the sign at 0.25 s of
    // its 0.5 s.
    run.run_until(c.release + 6);
    EXPECT_EQ(test::node_of(g, meter_child(g, play::kTagMeterPowerLabel)).scale, (Vec2{0.5f, 0.5f}));
    EXPECT_EQ(test::node_of(g, meter_child(g, play::kTagMeterAngleLabel)).scale, (Vec2{0.5f, 0.5f}));
    run.run_until(c.release + 15);
    EXPECT_EQ(test::node_of(g, meter_child(g, play::kTagMeterContactSign)).position, (Vec2{-170.0f, 40.0f}));
    run.run_until(c.release + 31);
    EXPECT_EQ(test::node_of(g, meter_child(g, play::kTagMeterPowerBar)).scale.x * 100.0f, c.power);
    EXPECT_EQ(test::node_of(g, meter_child(g, play::kTagMeterArrow)).rotation.x, -c.angle);
    EXPECT_EQ(test::node_of(g, meter_child(g, play::kTagMeterPowerLabel)).scale, (Vec2{1.0f, 1.0f}));
    EXPECT_EQ(test::node_of(g, meter_child(g, play::kTagMeterAngleLabel)).scale, (Vec2{1.0f, 1.0f}));
    const Node& sign = test::node_of(g, meter_child(g, play::kTagMeterContactSign));
    EXPECT_EQ(sign.position, (Vec2{-270.0f, 40.0f}));
    EXPECT_FALSE(sign.visible);
    EXPECT_TRUE(r.release_gate);
  }
}

TEST(LaunchMeter, LabelsRoundHalvesAwayFromZeroAndNeverShowMinusZero) {
  const std::pair<float, const char*> angles[] = {
      {-0.0f, "0\""},  {-0.4f, "0\""},   {0.0f, "0\""},       {0.5f, "1\""},
      {44.5f, "45\""}, {44.49f, "44\""}, {89.99997f, "90\""}, {90.0f, "90\""},
  };
  for (const auto& [angle, text] : angles) EXPECT_EQ(play::angle_label_text(angle), text) << angle;
  const std::pair<float, const char*> powers[] = {
      {0.0f, "0%"}, {-0.0f, "0%"}, {99.49f, "99%"}, {99.5f, "100%"}, {100.0f, "100%"}, {2.5f, "3%"},
  };
  for (const auto& [power, text] : powers) EXPECT_EQ(play::power_label_text(power), text) << power;
}

TEST(LaunchMeter, GatesOfThePressAndTheRelease) {
  // A second press in the power phase does not restart the bar; a release
  // in the angle phase (a touch that began on the pause button) does not
  // finish the meter.
  {
    // A touch in the opening, the scene built but the start state not yet
    // begun, starts nothing; the swing that follows is the meter's first.
    test::ReplaySetup early = test::run_setup(Skin::WayToSchool);
    early.script.push_back(pointer(90, ReplayEventKind::PointerPress));
    early.script.push_back(pointer(92, ReplayEventKind::PointerRelease));
    test::ReplayRun run(early);
    run.run_until(92);
    const play::PlayScene& r = play_scene(run.game());
    ASSERT_TRUE(r.scene_built);
    ASSERT_EQ(r.play_state.kind, play::PlayStateKind::Loading);
    EXPECT_FALSE(r.release_gate);
    EXPECT_TRUE(test::node_of(run.game(), meter_child(run.game(), play::kTagMeterPowerBar)).actions.empty());
    run.run_until(110);
    EXPECT_EQ(r.play_state.kind, play::PlayStateKind::Start);
    EXPECT_FALSE(r.release_gate);
    EXPECT_EQ(test::node_of(run.game(), meter_child(run.game(), play::kTagMeterPowerBar)).scale, (Vec2{0.0f, 0.0f}));
  }
  test::ReplaySetup setup = test::run_setup(Skin::WayToSchool);
  test::ReplayRun run(setup);
  run.run_until(110);
  Game& g = run.game();
  play::PlayScene& r = play_scene(g);
  const NodeHandle pause_button = test::node_of(g, r.pause_button_menu).children.at(0);
  const Vec2 on_button = node_center(g.nodes, pause_button);
  on_pointer_press(g, on_button.x, on_button.y);
  EXPECT_FALSE(r.release_gate);
  on_pointer_release(g, on_button.x, on_button.y);
  // The button's tap paused the run; the meter was not touched.
  EXPECT_EQ(r.play_state.kind, play::PlayStateKind::Pause);
  EXPECT_EQ(r.chosen_angle, 0.0f);
  EXPECT_EQ(test::node_of(g, meter_child(g, play::kTagMeterPowerBar)).scale, (Vec2{0.0f, 0.0f}));
  play::resume_game(g);

  on_pointer_press(g, kField.x, kField.y);
  ASSERT_TRUE(r.release_gate);
  const std::size_t bar_actions = test::node_of(g, meter_child(g, play::kTagMeterPowerBar)).actions.size();
  EXPECT_EQ(bar_actions, 1u);
  EXPECT_TRUE(test::node_of(g, meter_child(g, play::kTagMeterArrow)).actions.empty());
  run.run_until(120);
  const float scale = test::node_of(g, meter_child(g, play::kTagMeterPowerBar)).scale.x;
  play::press_in_play(g, kField.x, kField.y);
  EXPECT_EQ(test::node_of(g, meter_child(g, play::kTagMeterPowerBar)).scale.x, scale);
  EXPECT_EQ(test::node_of(g, meter_child(g, play::kTagMeterPowerBar)).actions.size(), 1u);
}

TEST(LaunchMeter, ASecondStartAndTheReset) {
  auto run = test::built_run(Skin::WayToSchool);
  run->run_until(110);
  Game& g = run->game();
  play::PlayScene& r = play_scene(g);
  ASSERT_EQ(r.play_state.kind, play::PlayStateKind::Start);
  // Two starts leave one swing, from rotation 0.
  play::start_launch_meter(g);
  EXPECT_EQ(test::node_of(g, meter_child(g, play::kTagMeterArrow)).actions.size(), 1u);
  EXPECT_EQ(test::node_of(g, meter_child(g, play::kTagMeterArrow)).rotation, (Vec2{0.0f, 0.0f}));
  run->run_until(111);
  run->run_until(126);
  EXPECT_EQ(test::node_of(g, meter_child(g, play::kTagMeterArrow)).rotation.x, -45.0f);

  // After a launch the reset gives the meter its first look again.
  on_pointer_press(g, kField.x, kField.y);
  run->run_until(140);
  on_pointer_release(g, kField.x, kField.y);
  run->run_until(200);
  play::reset_launch_meter(g);
  const Node& bar = test::node_of(g, meter_child(g, play::kTagMeterPowerBar));
  EXPECT_TRUE(bar.visible);
  EXPECT_EQ(bar.position, (Vec2{3.0f, 3.0f}));
  EXPECT_EQ(bar.anchor, (Vec2{0.0f, 0.0f}));
  EXPECT_EQ(bar.scale, (Vec2{0.0f, 0.0f}));
  const Node& arrow = test::node_of(g, meter_child(g, play::kTagMeterArrow));
  EXPECT_TRUE(arrow.visible);
  EXPECT_EQ(arrow.position, (Vec2{1.0f, 1.0f}));
  EXPECT_EQ(arrow.anchor, (Vec2{0.0f, 0.5f}));
  EXPECT_EQ(arrow.rotation, (Vec2{0.0f, 0.0f}));
  EXPECT_EQ(test::node_of(g, meter_child(g, play::kTagMeterBackPlate)).anchor, (Vec2{0.0f, 0.0f}));
  EXPECT_EQ(test::node_of(g, meter_child(g, play::kTagMeterPowerLabel)).scale, (Vec2{0.0f, 0.0f}));
  EXPECT_EQ(test::node_of(g, meter_child(g, play::kTagMeterAngleLabel)).scale, (Vec2{0.0f, 0.0f}));
  const Node& sign = test::node_of(g, meter_child(g, play::kTagMeterContactSign));
  EXPECT_TRUE(sign.visible);
  EXPECT_EQ(sign.position, (Vec2{-70.0f, 40.0f}));
  EXPECT_TRUE(test::node_of(g, meter_child(g, play::kTagMeterPressIcon)).visible);
  EXPECT_FALSE(test::node_of(g, meter_child(g, play::kTagMeterReleaseIcon)).visible);
  const Node& meter = test::node_of(g, r.launch_meter);
  EXPECT_TRUE(meter.visible);
  EXPECT_EQ(meter.scale, (Vec2{1.0f, 1.0f}));
}

TEST(LaunchMeterDeath, EveryOperationChecksTheRun) {
  test::ReplayRun run(test::ReplaySetup{});
  Game& g = run.game();
  ASSERT_EQ(scene_kind(g), Scene::Title);
  EXPECT_DEATH(play::start_launch_meter(g), "la partie n'est pas la sc");
  EXPECT_DEATH(play::start_power_bar(g), "la partie n'est pas la sc");
  EXPECT_DEATH(play::reset_launch_meter(g), "la partie n'est pas la sc");
  EXPECT_DEATH(play::finish_launch_meter(g), "la partie n'est pas la sc");
  EXPECT_DEATH(play::press_in_play(g, 0.0f, 0.0f), "la partie n'est pas la sc");
}

}  // namespace
}  // namespace q
