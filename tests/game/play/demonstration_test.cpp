// The character demonstrations over a run opened from an animation page of
// the gallery: the start, the set-ups by button, the timer and the frozen
// end, the buttons, no records, and the way back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cast_fixture.hpp"
#include "game/focus.hpp"
#include "game/gallery/entry.hpp"
#include "game/gallery/page.hpp"
#include "game/play/demonstration.hpp"
#include "game/play/tags.hpp"
#include "game/scene_switch.hpp"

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

const play::Demonstration& demo(Game& g) {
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
  play::PlayScene& r = play_scene(g);
  ASSERT_TRUE(r.demonstration);
  ASSERT_TRUE(g.scene.page_over_run);
  EXPECT_EQ(demo(g).name, "Tavisa");
  EXPECT_TRUE(r.no_records);
  EXPECT_EQ(r.play_state.kind, play::PlayStateKind::Flight);

  // The column of buttons: tag 9998 on play_root over everything, the ids
  // from 1, one under the other.
  const NodeHandle menu = test::child(g, r.play_root, play::kTagDemonstrationMenu);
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
  const Node& label = test::node_of(g, test::child(g, r.play_root, play::kTagDemonstrationNameLabel));
  EXPECT_EQ(label.z_order, 9999);
  EXPECT_EQ(label.anchor, (Vec2{0.0f, 1.0f}));
  EXPECT_EQ(label.position, (Vec2{kW - label.content_size.width - 30.0f, kH - 30.0f}));
  EXPECT_EQ(label.color, (Color3{0, 0, 0}));

  // The HUD and the launch site are hidden, the flyer shown.
  for (const NodeHandle hidden :
       {r.pause_button_menu, r.best_record_label, r.record_label, r.speed_group, r.specials_panel,
        test::child(g, r.world_layer, play::kTagStandFigure), test::child(g, r.world_layer, play::kTagTargetArrow),
        test::child(g, r.world_layer, play::kTagTargetLabel)}) {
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
  // Every press restarts the flight: seven draws refill the cast queue of
  // the seven members before it is narrowed to the demonstration's ids; CFF
  // first draws its member. The generator is set to a known state before
  // the press; the states after 7 and 8 draws and the drawn members were
  // worked out by hand (CFF: from 0x9E3779B97F4A7C15 the first draw's upper
  // 31 bits are 1846393815, x 4.656613e-8 = 85.979, 85 mod 4 = 1: kiri;
  // from 0x3C6EF372FE94F82A, 1545303982 gives 71.959, 71 mod 4 = 3: youko,
  // who is replaced by misato).
  constexpr std::uint64_t kSeed = 0x9E3779B97F4A7C15;
  constexpr std::uint64_t kSeedAfter7 = 11156226912729756367u;
  struct Case {
    const char* name;
    std::int32_t button;
    std::uint64_t seed;
    std::uint64_t rng_after;
    std::vector<std::uint32_t> queued;
    float duration;
    // Flight steps until the end and one more until the freeze: the timer
    // adds 1/60 in single precision (1.5 s: 91 steps; 2 s: 121; 6 s: 360; 6.5 s:
    // 390; 7.5 s: 450).
    int ticks_to_freeze;
    // The restart clears every flag but cff_spent, which it sets; the
    // set-ups then write theirs.
    bool youko_gate, cff_ready, cff_spent, touko, misato;
  };
  const Case cases[] = {
      {"Youko", 1, kSeed, kSeedAfter7, {109}, 1.5f, 92, false, false, true, false, false},
      {"Youko", 2, kSeed, kSeedAfter7, {110}, 1.5f, 92, true, false, true, false, false},
      {"Mens", 1, kSeed, kSeedAfter7, {111}, 2.0f, 122, false, false, true, false, false},
      {"Mens", 2, kSeed, kSeedAfter7, {112}, 2.0f, 122, false, false, true, false, false},
      {"Touko", 1, kSeed, kSeedAfter7, {106}, 2.0f, 122, false, false, true, false, false},
      {"Touko", 2, kSeed, kSeedAfter7, {106}, 7.5f, 451, false, false, true, true, false},
      {"Miki", 2, kSeed, kSeedAfter7, {108, 107}, 6.0f, 361, false, false, true, false, false},
      {"Kiri", 1, kSeed, kSeedAfter7, {107}, 2.0f, 122, false, false, true, false, false},
      {"Kiri", 2, kSeed, kSeedAfter7, {107, 108}, 6.0f, 361, false, false, true, false, false},
      {"Misato", 1, kSeed, kSeedAfter7, {110}, 1.5f, 92, false, false, true, false, false},
      {"Misato", 2, kSeed, kSeedAfter7, {110}, 7.5f, 451, false, false, true, false, true},
      {"Tavisa", 3, kSeed, 15684481891198857450u, {107}, 6.5f, 391, true, true, false, false, false},
      {"Tavisa", 3, 0x3C6EF372FE94F82A, 15021283580694152409u, {110}, 6.5f, 391, true, true, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + std::to_string(c.button));
    auto run = demo_run(c.name);
    Game& g = run->game();
    run->tick();
    ASSERT_TRUE(demo(g).frozen);
    play::PlayScene& r = play_scene(g);
    // Each flag starts opposite to what the press must leave.
    r.youko_gate = !c.youko_gate;
    r.cff_ready = !c.cff_ready;
    r.cff_spent = !c.cff_spent;
    r.special_flags[0] = !c.touko;
    r.special_flags[1] = !c.misato;
    g.rng = c.seed;
    play::on_demonstration_button(g, c.button);
    EXPECT_EQ(g.rng, c.rng_after);
    std::vector<std::uint32_t> queued;
    for (const std::size_t i : r.cast_queue) queued.push_back(r.cast.at(i).id);
    EXPECT_EQ(queued, c.queued);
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
    EXPECT_EQ(ticks_until_frozen(*run, 600), c.ticks_to_freeze);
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
  // 200 units left in 0.2 s: after the first pass and 5 of 1/60 s, 83.3.
  EXPECT_NEAR(test::node_of(g, menu).position.x, -250.0f / 3.0f, 0.01f);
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
  play::PlayScene& r = play_scene(g);
  play::on_demonstration_button(g, 2);
  EXPECT_EQ(r.distance, 0.0f);
  EXPECT_EQ(r.height, 0.75f);
  EXPECT_EQ(r.velocity, (Vec2{0.0f, 0.0f}));
  EXPECT_FALSE(test::node_of(g, r.flyer_node).visible);
  EXPECT_TRUE(test::node_of(g, test::child(g, r.world_layer, play::kTagStandFigure)).visible);
  EXPECT_TRUE(demo(g).short_end);
  EXPECT_FALSE(demo(g).aerial_pending);
  // The next flight step enters the ready sequence; its 1.5 s do not count.
  run->tick();
  EXPECT_EQ(r.play_state.kind, play::PlayStateKind::Ready);
  EXPECT_FALSE(demo(g).ready_pending);
  EXPECT_EQ(demo(g).timer, 0.016666668f);
  int ready_ticks = 0;
  while (r.play_state.kind == play::PlayStateKind::Ready && ready_ticks < 200) {
    run->tick();
    ++ready_ticks;
  }
  // The ready sequence ends in the step's action pass; the same step's
  // flight update counts its second 1/60.
  EXPECT_EQ(r.play_state.kind, play::PlayStateKind::Flight);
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
  play::PlayScene& r = play_scene(g);
  EXPECT_TRUE(r.no_records);
  EXPECT_EQ(r.play_state.kind, play::PlayStateKind::Flight);
  EXPECT_EQ(save_number(g.save_store, "best_record"), 12.0);
  EXPECT_FALSE(save_number(g.save_store, "stat_total_distance"));

  // A cruise sound under way (no audio output here: an id that names none).
  r.cruise_voice = 77;
  ASSERT_TRUE(g.scene.page_over_run);
  close_gallery_page(g, NodeHandle{});
  EXPECT_EQ(r.cruise_voice, 0u);
  run->tick();
  for (int i = 0; i < 60 && scene_kind(g) == Scene::Run; ++i) run->tick();
  EXPECT_EQ(scene_kind(g), Scene::Gallery);
}

// A demonstration with a listed audio output: the voices stay in the mixer.
std::unique_ptr<test::ReplayRun> heard_demo_run(const std::string& name) {
  auto run = demo_run(name);
  Game& g = run->game();
  g.audio.mixer->set_output_format(2, 48000);
  g.audio.output = std::make_unique<test::ListedOutput>();
  run->tick();
  EXPECT_TRUE(demo(g).frozen);
  return run;
}

// The cruise's looping sounds in the mixer.
std::size_t cruise_sounds(Game& g) {
  const std::shared_ptr<const Sound> sound = get_sound(g.audio, asset_reader(g.assets), "seogg/se10.ogg");
  EXPECT_TRUE(sound);
  std::size_t n = 0;
  for (const Voice& v : g.audio.mixer->voices()) n += v.looping && v.sound == sound ? 1 : 0;
  return n;
}

// kiri's mode high up in the demonstration's flight: the next step starts
// the level flight with its looping sound.
void start_cruise(test::ReplayRun& run) {
  play::PlayScene& r = play_scene(run.game());
  r.special_mode = play::SpecialMode::Kiri;
  r.mode_gauge = 60.0f;
  r.height = 3.0f;
  run.tick();
  ASSERT_TRUE(r.cruise);
  ASSERT_NE(r.cruise_voice, 0u);
  ASSERT_EQ(cruise_sounds(run.game()), 1u);
}

TEST(Demonstration, TheCruiseSoundStopsOnARestartAndWhenThePageIsLeft) {
  // The page is left by its BACK button or by the back action (Escape).
  for (const bool by_back_action : {false, true}) {
    SCOPED_TRACE(by_back_action ? "back action" : "BACK");
    auto run = heard_demo_run("Kiri");
    Game& g = run->game();
    play::PlayScene& r = play_scene(g);
    play::on_demonstration_button(g, 2);
    start_cruise(*run);
    // Another button restarts the flight: the sound ends with the cruise.
    play::on_demonstration_button(g, 1);
    EXPECT_EQ(cruise_sounds(g), 0u);
    EXPECT_EQ(r.cruise_voice, 0u);
    EXPECT_FALSE(r.cruise);
    // Leaving the page stops it at once, before the run itself goes.
    start_cruise(*run);
    if (by_back_action) {
      on_back(g);
    } else {
      close_gallery_page(g, NodeHandle{});
    }
    ASSERT_TRUE(g.scene_request);
    EXPECT_EQ(g.scene_request->target.scene, Scene::Gallery);
    EXPECT_EQ(cruise_sounds(g), 0u);
    EXPECT_EQ(r.cruise_voice, 0u);
    for (int i = 0; i < 10; ++i) {
      run->tick();
      EXPECT_EQ(cruise_sounds(g), 0u);
    }
  }
}

TEST(Demonstration, CallsLeftByTheFlightBeforeARestartNeverPlay) {
  // youko's hit leaves three sound calls on her node; without a restart
  // they play within 0.6 s, after BLOCK's restart (misato alone) they never
  // do.
  for (const bool restart : {false, true}) {
    SCOPED_TRACE(restart);
    auto run = heard_demo_run("Youko");
    Game& g = run->game();
    const play::CastMember& youko = play_scene(g).cast.at(test::kYouko);
    play::on_demonstration_button(g, 1);
    for (int i = 0; i < 200 && youko.armed; ++i) run->tick();
    ASSERT_FALSE(youko.armed) << "youko was not hit";
    if (restart) play::on_demonstration_button(g, 2);
    for (int i = 0; i < 50; ++i) run->tick();
    const auto voices_of = [&g](std::string_view path) {
      const std::shared_ptr<const Sound> sound = get_sound(g.audio, asset_reader(g.assets), path);
      EXPECT_TRUE(sound) << path;
      int n = 0;
      for (const Voice& v : g.audio.mixer->voices()) n += v.sound == sound ? 1 : 0;
      return n;
    };
    // (se15, the first of them, is also the sound of misato's block.)
    const int expected = restart ? 0 : 1;
    EXPECT_EQ(voices_of("voiceogg/youko03.ogg"), expected);
    EXPECT_EQ(voices_of("seogg/se06.ogg"), expected);
    EXPECT_FALSE(demo(g).frozen);
  }
}

TEST(DemonstrationDeath, OperationsNeedTheRecord) {
  auto run = test::built_run(Skin::WayToSchool);
  EXPECT_DEATH(play::demonstration_state(run->game()), "pas de démonstration en cours");
}

}  // namespace
}  // namespace q
