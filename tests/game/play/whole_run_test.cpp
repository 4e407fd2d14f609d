// Whole runs through the replay harness: angle, power, the flight to its
// rest and the result, replayed twice with the same hashes and the same save
// file, the kept ones; then AGAIN and QUIT through the result menu's buttons.
#include <gtest/gtest.h>

#include "determinism/expected_hashes.hpp"
#include "fixture.hpp"
#include "game/play/state.hpp"
#include "game/pointer_dispatch.hpp"
#include "ui/focus_geometry.hpp"

namespace q {
namespace {

using test::ReplayEvent;
using test::ReplayEventKind;

ReplayEvent pointer(int tick, ReplayEventKind kind) {
  ReplayEvent e;
  e.tick = tick;
  e.kind = kind;
  e.point = Vec2{100.0f, 250.0f};
  return e;
}

// Angle 45 (the press stops the arrow after 15 steps of its swing) and power
// 100 (the release in the full bar's window).
test::ReplaySetup launch_setup() {
  test::ReplaySetup setup = test::run_setup(Skin::LastSummer);
  setup.script.push_back(pointer(114, ReplayEventKind::PointerPress));
  setup.script.push_back(pointer(139, ReplayEventKind::PointerRelease));
  return setup;
}

constexpr int kMostTicks = 20000;

// Ticks until the result; the tick it came in, or 0.
int run_to_result(test::ReplayRun& run, std::vector<determinism::StateHash>* hashes = nullptr) {
  while (run.ticks() < kMostTicks) {
    run.tick();
    if (hashes) hashes->push_back(determinism::hash_game_state(run.game()));
    if (scene_kind(run.game()) == Scene::Run && play_scene(run.game()).play_state.kind == play::PlayStateKind::Result) {
      return run.ticks();
    }
  }
  return 0;
}

TEST(PlayWholeRun, ReplayedTwiceGivesTheSameHashesAndSaveFile) {
  std::vector<determinism::StateHash> hashes[2];
  std::string saves[2];
  int result_tick[2] = {0, 0};
  float distance = 0.0f;
  for (int i = 0; i < 2; ++i) {
    test::ReplayRun run(launch_setup());
    result_tick[i] = run_to_result(run, &hashes[i]);
    ASSERT_GT(result_tick[i], 0);
    const play::PlayScene& r = play_scene(run.game());
    EXPECT_EQ(r.launch_angle, 45.0f);
    EXPECT_EQ(r.launch_power, 100.0f);
    distance = r.play_state.distance;
    saves[i] = save_file_text(run.game().save_store);
    // The records: the best and the total are this run's distance.
    EXPECT_EQ(save_number(run.game().save_store, "best_record"), static_cast<double>(distance));
    EXPECT_EQ(save_number(run.game().save_store, "stat_total_distance"), static_cast<double>(distance));
    EXPECT_TRUE(test::unlocked(run.game(), 7));  // power 100 at 45 degrees
  }
  EXPECT_GT(distance, 100.0f);
  EXPECT_EQ(result_tick[0], result_tick[1]);
  ASSERT_EQ(hashes[0].size(), hashes[1].size());
  for (std::size_t t = 0; t < hashes[0].size(); ++t) ASSERT_EQ(hashes[0][t], hashes[1][t]) << "tick " << t + 1;
  EXPECT_EQ(saves[0], saves[1]);
  EXPECT_TRUE(determinism::matches_pinned(determinism::expected::kPlayWholeRun, hashes[0]));
  EXPECT_TRUE(determinism::matches_pinned(determinism::expected::kPlayWholeRunSave, saves[0]));
}

// The centre of the result menu's item.
Vec2 item_centre(Game& g, std::int32_t tag) {
  return node_center(g.nodes, test::child(g, play_scene(g).pause_menu, tag));
}

TEST(PlayWholeRun, AgainAndQuitFromTheResultMenu) {
  for (const bool again : {true, false}) {
    SCOPED_TRACE(again ? "AGAIN" : "QUIT");
    test::ReplayRun run(launch_setup());
    ASSERT_GT(run_to_result(run), 0);
    Game& g = run.game();
    // The menu drops in over 0.5 s and answers after 0.1 s.
    run.run_until(run.ticks() + 40);
    const Vec2 at = item_centre(g, again ? 2 : 3);
    on_pointer_press(g, at.x, at.y);
    on_pointer_release(g, at.x, at.y);
    ASSERT_TRUE(g.scene_request);
    EXPECT_FALSE(g.paused);
    bool left = false;
    for (int i = 0; i < 200 && !left; ++i) {
      run.tick();
      left = scene_kind(g) != Scene::Run;
    }
    ASSERT_TRUE(left);
    if (!again) {
      EXPECT_EQ(scene_kind(g), Scene::Title);
      continue;
    }
    // The interlude, then a new run from its loading state.
    bool new_run = false;
    for (int i = 0; i < 400 && !new_run; ++i) {
      run.tick();
      new_run = scene_kind(g) == Scene::Run;
    }
    ASSERT_TRUE(new_run);
    EXPECT_EQ(play_scene(g).play_state.kind, play::PlayStateKind::Loading);
    EXPECT_FALSE(g.paused);
  }
}

}  // namespace
}  // namespace q
