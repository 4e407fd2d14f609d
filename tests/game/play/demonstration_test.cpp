// The character demonstrations over a run opened from an animation page of
// the gallery: the start, the set-ups by button, the timer and the frozen
// end, the buttons, no records, and the way back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/gallery_page.hpp"
#include "game/play/demonstration.hpp"
#include "game/scene_switch.hpp"
#include "play_fixture.hpp"

namespace q {
namespace {

constexpr std::int32_t kPage = 40;
constexpr float kW = 568.888916015625f;
constexpr float kH = 320.0f;

// The gallery page of an animation content whose hint is the name, entered
// before the first tick; ticks until the run is built.
std::unique_ptr<test::ReplayRun> demo_run(const std::string& name, SaveMap save = {}) {
  test::ReplaySetup setup = test::run_setup(Skin::WayToSchool, std::move(save));
  GalleryContent content;
  content.id = kPage;
  content.type = ContentType::Animation;
  content.hint = name;
  setup.gallery_table.push_back(content);
  setup.script[0].request = cut_request(SceneTarget{Scene::GalleryPage, false, kPage});
  auto run = std::make_unique<test::ReplayRun>(setup);
  for (int i = 0; i < 200; ++i) {
    run->tick();
    if (scene_kind(run->game()) == Scene::Run && play_scene(run->game()).scene_built) break;
  }
  EXPECT_TRUE(play_scene(run->game()).scene_built);
  return run;
}

const Demonstration& demo(Game& g) {
  return play::demonstration_state(g);
}

// Ticks until the demonstration freezes (at most the limit); the number of
// ticks taken, or -1.
int ticks_until_frozen(test::ReplayRun& run, int limit) {
  for (int i = 1; i <= limit; ++i) {
    run.tick();
    if (demo(run.game()).frozen) return i;
  }
  return -1;
}

TEST(Demonstration, TheRunStartsWithTheButtonsAndTheFirstSetUpFrozenAStepLater) {
  auto run = demo_run("Tavisa");
  Game& g = run->game();
  PlayScene& r = play_scene(g);
  ASSERT_TRUE(r.demonstration);
  ASSERT_TRUE(r.open_gallery_page);
  EXPECT_EQ(demo(g).name, "Tavisa");
  EXPECT_TRUE(r.no_records);
  EXPECT_EQ(r.play_state.kind, PlayStateKind::Flight);

  // The column of buttons: tag 9998 on play_root over everything, the ids
  // from 1, one under the other.
  const NodeHandle menu = test::child(g, r.play_root, 9998);
  EXPECT_EQ(demo(g).menu, menu);
  EXPECT_EQ(test::node_of(g, menu).z_order, 9999);
  EXPECT_TRUE(std::get<MenuContent>(test::node_of(g, menu).node_content).enabled);
  ASSERT_EQ(test::node_of(g, menu).children.size(), 3u);
  for (std::int32_t id = 1; id <= 3; ++id) {
    SCOPED_TRACE(id);
    const Node& button = test::node_of(g, test::child(g, menu, id));
    EXPECT_EQ(button.position, (Vec2{75.0f, kH - 57.0f - 40.0f * static_cast<float>(id - 1)}));
    EXPECT_EQ(button.content_size, (Size2{150.0f, 44.0f}));
  }
  const Node& label = test::node_of(g, test::child(g, r.play_root, 9997));
  EXPECT_EQ(label.z_order, 9999);
  EXPECT_EQ(label.anchor, (Vec2{0.0f, 1.0f}));
  EXPECT_EQ(label.position, (Vec2{kW - label.content_size.width - 30.0f, kH - 30.0f}));
  EXPECT_EQ(label.color, (Color3{0, 0, 0}));

  // The HUD and the launch site are hidden, the flyer shown.
  for (const NodeHandle hidden :
       {r.pause_button_menu, r.best_record_label, r.record_label, r.speed_group, r.specials_panel,
        test::child(g, r.world_layer, 104), test::child(g, r.world_layer, 202), test::child(g, r.world_layer, 201)}) {
    EXPECT_FALSE(test::node_of(g, hidden).visible);
  }
  EXPECT_TRUE(test::node_of(g, r.flyer_node).visible);

  // AERIAL is set up: from (7.5, 5) with (5, -2) for 5 s, the aerial crash
  // due; one flight step later the flight freezes with the timer at 0.
  EXPECT_EQ(demo(g).duration, 5.0f);
  EXPECT_TRUE(demo(g).aerial_pending);
  EXPECT_EQ(r.distance, 7.5f);
  EXPECT_EQ(r.height, 5.0f);
  EXPECT_EQ(r.velocity, (Vec2{5.0f, -2.0f}));
  EXPECT_TRUE(r.auto_tap);
  EXPECT_FALSE(demo(g).frozen);
  EXPECT_TRUE(demo(g).freeze_requested);
  run->tick();
  EXPECT_TRUE(demo(g).frozen);
  EXPECT_FALSE(demo(g).freeze_requested);
  for (int i = 0; i < 60; ++i) run->tick();
  EXPECT_EQ(demo(g).timer, 0.0f);
  EXPECT_TRUE(demo(g).aerial_pending);
}

TEST(Demonstration, ButtonsSetUpTheirFlightAndEndByTime) {
  struct Case {
    const char* name;
    std::int32_t button;
    float duration;
    // Flight steps until the end and one more until the freeze: the timer
    // adds 1/60 in single precision (1.5 s: 91 steps; 2 s: 121; 6.5 s: 390).
    int ticks_to_freeze;
    bool youko_gate, cff_ready, cff_spent, touko, misato;
  };
  const Case cases[] = {
      {"Youko", 1, 1.5f, 92, false, false, false, false, false},
      {"Youko", 2, 1.5f, 92, true, false, false, false, false},
      {"Mens", 2, 2.0f, 122, false, false, false, false, false},
      {"Touko", 1, 2.0f, 122, false, false, false, false, false},
      {"Touko", 2, 7.5f, -1, false, false, false, true, false},
      {"Miki", 2, 6.0f, -1, false, false, false, false, false},
      {"Kiri", 1, 2.0f, 122, false, false, false, false, false},
      {"Misato", 1, 1.5f, 92, false, false, true, false, false},
      {"Misato", 2, 7.5f, -1, false, false, false, false, true},
      {"Tavisa", 3, 6.5f, 391, true, true, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + std::to_string(c.button));
    auto run = demo_run(c.name);
    Game& g = run->game();
    run->tick();
    ASSERT_TRUE(demo(g).frozen);
    PlayScene& r = play_scene(g);
    // CFF clears the flag, Misato's NORMAL sets it; the others leave it.
    r.cff_spent = std::string(c.name) == "Tavisa";
    const std::uint64_t rng = g.rng;
    play::on_demonstration_button(g, c.button);
    EXPECT_FALSE(demo(g).frozen);
    EXPECT_FALSE(demo(g).freeze_requested);
    EXPECT_EQ(demo(g).timer, 0.0f);
    EXPECT_EQ(demo(g).duration, c.duration);
    EXPECT_EQ(r.distance, 7.5f);
    EXPECT_EQ(r.height, 2.0f);
    EXPECT_EQ(r.velocity, (Vec2{5.0f, -2.0f}));
    EXPECT_EQ(r.youko_gate, c.youko_gate);
    EXPECT_EQ(r.cff_ready, c.cff_ready);
    EXPECT_EQ(r.cff_spent, c.cff_spent);
    EXPECT_EQ(r.special_flags[0], c.touko);
    EXPECT_EQ(r.special_flags[1], c.misato);
    EXPECT_TRUE(r.auto_tap);
    // Only CFF draws: its member.
    if (std::string(c.name) == "Tavisa") {
      std::uint64_t s = rng;
      s ^= s << 13;
      s ^= s >> 7;
      s ^= s << 17;
      EXPECT_EQ(g.rng, s);
    } else {
      EXPECT_EQ(g.rng, rng);
    }
    if (c.ticks_to_freeze < 0) continue;
    EXPECT_EQ(ticks_until_frozen(*run, 500), c.ticks_to_freeze);
    // The buttons are back; the timer is not reset.
    EXPECT_EQ(test::node_of(g, demo(g).menu).position, (Vec2{0.0f, 0.0f}));
    EXPECT_GE(demo(g).timer, c.duration);
    const float timer = demo(g).timer;
    for (int i = 0; i < 30; ++i) run->tick();
    EXPECT_EQ(demo(g).timer, timer);
  }
}

TEST(Demonstration, TheColumnSlidesOffAndAHitDuringTheSlideRestartsAtOnce) {
  auto run = demo_run("Youko");
  Game& g = run->game();
  run->tick();
  play::on_demonstration_button(g, 1);
  const NodeHandle menu = demo(g).menu;
  EXPECT_TRUE(std::get<MenuContent>(test::node_of(g, menu).node_content).enabled);
  for (int i = 0; i < 6; ++i) run->tick();
  EXPECT_LT(test::node_of(g, menu).position.x, 0.0f);
  EXPECT_GT(demo(g).timer, 0.0f);
  play::on_demonstration_button(g, 2);
  EXPECT_EQ(demo(g).timer, 0.0f);
  EXPECT_TRUE(play_scene(g).youko_gate);
  for (int i = 0; i < 20; ++i) run->tick();
  // Off the screen: the first slide's rest adds to the second's.
  EXPECT_LE(test::node_of(g, menu).position.x, -200.0f);
  EXPECT_FALSE(demo(g).frozen);
}

TEST(Demonstration, CrashEndsTwoSecondsIntoItsFlightAfterTheReadySequence) {
  auto run = demo_run("Tavisa");
  Game& g = run->game();
  run->tick();
  PlayScene& r = play_scene(g);
  play::on_demonstration_button(g, 2);
  EXPECT_EQ(r.distance, 0.0f);
  EXPECT_EQ(r.height, 0.75f);
  EXPECT_EQ(r.velocity, (Vec2{0.0f, 0.0f}));
  EXPECT_FALSE(test::node_of(g, r.flyer_node).visible);
  EXPECT_TRUE(test::node_of(g, test::child(g, r.world_layer, 104)).visible);
  EXPECT_TRUE(demo(g).short_end);
  EXPECT_FALSE(demo(g).aerial_pending);
  // The next flight step enters the ready sequence; its 1.5 s do not count.
  run->tick();
  EXPECT_EQ(r.play_state.kind, PlayStateKind::Ready);
  EXPECT_FALSE(demo(g).ready_pending);
  EXPECT_EQ(demo(g).timer, 0.016666668f);
  int ready_ticks = 0;
  while (r.play_state.kind == PlayStateKind::Ready && ready_ticks < 200) {
    run->tick();
    ++ready_ticks;
  }
  // The ready sequence ends in the step's action pass; the same step's
  // flight update counts its second 1/60.
  EXPECT_EQ(r.play_state.kind, PlayStateKind::Flight);
  EXPECT_EQ(demo(g).timer, 0.0333333351f);
  // 121 timed steps in all reach 2 s, though the duration is 5 s: 119 more
  // and the freeze.
  EXPECT_EQ(ticks_until_frozen(*run, 400), 120);
  EXPECT_LT(demo(g).timer, 5.0f);
}

TEST(Demonstration, TheAerialCrashIsDueHalfASecondIn) {
  auto run = demo_run("Tavisa");
  Game& g = run->game();
  run->tick();
  play::on_demonstration_button(g, 1);
  play_scene(g).aerial_crash_ready = true;
  for (int i = 0; i < 29; ++i) run->tick();
  EXPECT_TRUE(demo(g).aerial_pending);
  EXPECT_TRUE(play_scene(g).aerial_crash_ready);
  run->tick();
  EXPECT_FALSE(demo(g).aerial_pending);
  EXPECT_FALSE(play_scene(g).aerial_crash_ready);
}

TEST(Demonstration, ANameOutsideTheTableOffersButtonsThatSetNothingUp) {
  auto run = demo_run("kiri");
  Game& g = run->game();
  const NodeHandle menu = demo(g).menu;
  ASSERT_EQ(test::node_of(g, menu).children.size(), 2u);
  run->tick();
  ASSERT_TRUE(demo(g).frozen);
  const float distance = play_scene(g).distance;
  play::on_demonstration_button(g, 2);
  EXPECT_EQ(demo(g).duration, 0.0f);
  EXPECT_EQ(play_scene(g).distance, distance);
  EXPECT_EQ(ticks_until_frozen(*run, 600), -1);
  EXPECT_GT(demo(g).timer, 9.9f);
}

TEST(Demonstration, NothingIsRecordedAndBackLeavesForTheGalleryWithTheCruiseStopped) {
  auto run = demo_run("Misato", SaveMap{{"best_record", SaveValue::of_number(12.0)}});
  Game& g = run->game();
  run->tick();
  play::on_demonstration_button(g, 1);
  for (int i = 0; i < 200; ++i) run->tick();
  PlayScene& r = play_scene(g);
  EXPECT_TRUE(r.no_records);
  EXPECT_EQ(r.play_state.kind, PlayStateKind::Flight);
  EXPECT_EQ(save_number(g.save_store, "best_record"), 12.0);
  EXPECT_FALSE(save_number(g.save_store, "stat_total_distance"));

  // A cruise sound under way (no audio output here: an id that names none).
  r.cruise_voice = 77;
  ASSERT_TRUE(r.open_gallery_page);
  close_gallery_page(g, NodeHandle{});
  EXPECT_EQ(r.cruise_voice, 0u);
  run->tick();
  for (int i = 0; i < 60 && scene_kind(g) == Scene::Run; ++i) run->tick();
  EXPECT_EQ(scene_kind(g), Scene::Gallery);
}

TEST(DemonstrationDeath, OperationsNeedTheRecord) {
  auto run = test::built_run(Skin::WayToSchool);
  EXPECT_DEATH(play::demonstration_state(run->game()), "pas de démonstration en cours");
}

}  // namespace
}  // namespace q
