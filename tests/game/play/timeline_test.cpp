// The ticks of a run from its request to the flight, worked out from the
// action model: an Action started in a step is first stepped (with no time)
// in the next action pass and then gains 0.016666668 s per pass; a Delay of
// 0.5 s has run out after 30 such passes, one of 1.5 s after 91 (the
// single-precision sums fall short at 90); a Call runs after the pass in
// which its Sequence ends.
#include <gtest/gtest.h>

#include "determinism/expected_hashes.hpp"
#include "fixture.hpp"
#include "game/play/state.hpp"
#include "game/play/tags.hpp"

namespace q {
namespace {

using test::ReplayEvent;
using test::ReplayEventKind;

ReplayEvent pointer(int tick, ReplayEventKind kind, float x, float y) {
  ReplayEvent e;
  e.tick = tick;
  e.kind = kind;
  e.point = Vec2{x, y};
  return e;
}

struct Seen {
  play::PlayStateKind kind = play::PlayStateKind::None;
  bool built = false;
  float progress = 0.0f;
  Vec2 root_scale;
  bool meter_shown = false;
  Vec2 root_anchor;
  // The target sign's y, once the scene is built.
  float sign_y = 0.0f;
};

TEST(PlayTimeline, FromTheRequestToTheFlight) {
  test::ReplaySetup setup = test::run_setup(Skin::WayToSchool);
  // Press and release on the open field in the start state.
  setup.script.push_back(pointer(100, ReplayEventKind::PointerPress, 100.0f, 250.0f));
  setup.script.push_back(pointer(110, ReplayEventKind::PointerRelease, 100.0f, 250.0f));
  test::ReplayRun run(setup);
  std::vector<Seen> seen(1);
  for (int tick = 1; tick <= 205; ++tick) {
    run.tick();
    Game& g = run.game();
    ASSERT_EQ(scene_kind(g), Scene::Run) << tick;
    const play::PlayScene& r = play_scene(g);
    const std::optional<NodeHandle> sign = child_by_tag(g.nodes, r.world_layer, play::kTagTargetArrow);
    seen.push_back(Seen{r.play_state.kind, r.scene_built, g.loader.progress, test::node_of(g, r.play_root).scale,
                        g.nodes.resolve(r.launch_meter)->visible, test::node_of(g, r.play_root).anchor,
                        sign ? test::node_of(g, *sign).position.y : 0.0f});
  }
  // The Cut switches at the end of tick 1; ticks 2 to 65 are the 9 armature
  // and 55 sound steps of the loader, the last one reaching 1.0 exactly.
  EXPECT_EQ(seen[1].kind, play::PlayStateKind::Loading);
  EXPECT_LT(seen[64].progress, 1.0f);
  EXPECT_EQ(seen[65].progress, 1.0f);
  EXPECT_FALSE(seen[65].built);
  // Tick 66's scene step sees it and builds the scene; the zoom starts at 20.
  EXPECT_TRUE(seen[66].built);
  EXPECT_EQ(seen[66].kind, play::PlayStateKind::Loading);
  EXPECT_EQ(seen[66].root_scale, (Vec2{20.0f, 20.0f}));
  // Centred on the launch site: the "TARGET" label is 48 wide and its first
  // glyph 7, so x = (0.57 W - 48 / 2 + 7 + 4) / W.
  EXPECT_FLOAT_EQ(seen[66].root_anchor.x, 0.547148466f);
  EXPECT_FLOAT_EQ(seen[66].root_anchor.y, 0.65f);
  // The zoom of 0.4 s: 24 passes after its first one, at tick 67. Eased
  // out at rate 4: one pass in, 20 - 19 x (1/24)^(1/4).
  EXPECT_NEAR(seen[68].root_scale.x, 11.4158f, 0.001f);
  EXPECT_GT(seen[90].root_scale.x, 1.0f);
  EXPECT_EQ(seen[91].root_scale, (Vec2{1.0f, 1.0f}));
  // The opening's Call, 30 passes after tick 67.
  EXPECT_EQ(seen[96].kind, play::PlayStateKind::Loading);
  EXPECT_FALSE(seen[96].meter_shown);
  EXPECT_EQ(seen[97].kind, play::PlayStateKind::Start);
  EXPECT_TRUE(seen[97].meter_shown);
  // The target sign dips 6 units and comes back every 0.4 s: a quarter of
  // the jump 4.5 down, half of it 6, the whole of it back.
  const float sign_y = seen[66].sign_y;
  EXPECT_EQ(seen[67].sign_y, sign_y);
  EXPECT_NEAR(seen[73].sign_y, sign_y - 4.5f, 0.01f);
  EXPECT_NEAR(seen[79].sign_y, sign_y - 6.0f, 0.01f);
  EXPECT_NEAR(seen[91].sign_y, sign_y, 0.01f);
  EXPECT_NEAR(seen[103].sign_y, sign_y - 6.0f, 0.01f);
  // The release before tick 110 enters the ready state; its sequence's Call
  // comes 91 passes after tick 110's.
  EXPECT_EQ(seen[109].kind, play::PlayStateKind::Start);
  EXPECT_EQ(seen[110].kind, play::PlayStateKind::Ready);
  EXPECT_EQ(seen[200].kind, play::PlayStateKind::Ready);
  EXPECT_EQ(seen[201].kind, play::PlayStateKind::Flight);
  const play::PlayScene& r = play_scene(run.game());
  EXPECT_TRUE(run.game().nodes.resolve(r.approach_indicator)->visible);
  EXPECT_TRUE(run.game().nodes.resolve(r.flyer_node)->visible);
  EXPECT_TRUE(test::unlocked(run.game(), 0));
}

TEST(PlayTimeline, APressBeforeTheStartStateDoesNothing) {
  test::ReplaySetup setup = test::run_setup(Skin::WayToSchool);
  setup.script.push_back(pointer(80, ReplayEventKind::PointerPress, 100.0f, 250.0f));
  setup.script.push_back(pointer(99, ReplayEventKind::PointerRelease, 100.0f, 250.0f));
  test::ReplayRun run(setup);
  run.run_until(99);
  EXPECT_FALSE(play_scene(run.game()).release_gate);
  run.run_until(130);
  EXPECT_EQ(play_scene(run.game()).play_state.kind, play::PlayStateKind::Start);
}

// The harness: the same script gives the same hashes, the kept ones; a
// script that differs from some tick on gives other hashes from that tick
// on, not before.
TEST(PlayReplay, TheSameScriptGivesTheSameHashes) {
  test::ReplaySetup setup = test::run_setup(Skin::LastSummer);
  setup.script.push_back(pointer(100, ReplayEventKind::PointerPress, 100.0f, 250.0f));
  setup.script.push_back(pointer(103, ReplayEventKind::PointerMove, 120.0f, 240.0f));
  setup.script.push_back(pointer(105, ReplayEventKind::PointerRelease, 120.0f, 240.0f));
  ReplayEvent key;
  key.tick = 230;
  key.kind = ReplayEventKind::KeyDown;
  key.key = Key::P;
  setup.script.push_back(key);
  key.tick = 231;
  key.kind = ReplayEventKind::KeyUp;
  setup.script.push_back(key);
  // START pressed and released on pad 0: the toggle resumes.
  ReplayEvent pad;
  pad.kind = ReplayEventKind::Pad;
  pad.tick = 240;
  pad.pad = {0x0010, 0, 0};
  setup.script.push_back(pad);
  pad.tick = 242;
  pad.pad = {0, 0, 0};
  setup.script.push_back(pad);

  const auto first = determinism::replay_hashes(setup, 260);
  const auto second = determinism::replay_hashes(setup, 260);
  ASSERT_EQ(first.size(), second.size());
  for (std::size_t i = 0; i < first.size(); ++i) ASSERT_EQ(first[i], second[i]) << "tick " << i + 1;
  EXPECT_TRUE(determinism::matches_pinned(determinism::expected::kPlayReplayScript, first));

  test::ReplaySetup other = setup;
  other.script[1].tick = 101;
  const auto moved = determinism::replay_hashes(other, 102);
  EXPECT_EQ(moved[98], first[98]);
  EXPECT_NE(moved[99].game, first[99].game);

  // The script did what it says: paused by P at tick 230, resumed by START.
  test::ReplayRun run(setup);
  run.run_until(230);
  EXPECT_TRUE(run.game().paused);
  EXPECT_EQ(play_scene(run.game()).saved_play_state.kind, play::PlayStateKind::Flight);
  run.run_until(242);
  EXPECT_FALSE(run.game().paused);
  EXPECT_EQ(play_scene(run.game()).play_state.kind, play::PlayStateKind::Flight);
}

}  // namespace
}  // namespace q
