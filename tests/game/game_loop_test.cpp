/*
 * Runs whole games on a recording backend through their update loop, and checks step counts, scene
 * requests, transitions, pads and the seed parser. A test moves a game on in two ways: steps_after
 * advances the harness clock and calls update, which cuts the elapsed time into fixed steps, while
 * tick_game runs a single step without the clock. Drawing is a separate call with an effect of its
 * own: a fade or shutter request becomes a pending switch in a step and is carried out by the next
 * draw, whereas a cut changes the scene inside the step. The transition tests then read the
 * vertices of the last recorded draw.
 */
#include <gtest/gtest.h>

#include "assets/asset_store.hpp"
#include "game/create_game.hpp"
#include "game/gallery/state.hpp"
#include "game/game.hpp"
#include "game/input.hpp"
#include "game/pad_decoding_cases.hpp"
#include "game/play/state.hpp"
#include "game/scene_switch.hpp"
#include "game/title/state.hpp"
#include "kit/headless_game.hpp"
#include "kit/zip_writer.hpp"
#include "node/action_pass.hpp"
#include "render/recording_backend.hpp"

namespace q {
namespace {

// The host callbacks capture this, so a Harness must stay where it was built: a moved or copied
// one would leave the game reading the clock and size of the old object.
struct Harness {
  double now = 1700000000.0;
  std::array<float, 2> size{1280.0f, 720.0f};
  int quits = 0;
  RecordingBackend* backend = nullptr;
  std::unique_ptr<Game> game;

  explicit Harness(kit::ZipWriter package = {}) {
    GameSetup setup = kit::headless_game_setup(package.finish(), "42", [this] { return now; });
    // Taken before setup is moved into build_game, which receives the owning pointer. This one is
    // a borrowed view for reading the recorded draws.
    backend = static_cast<RecordingBackend*>(setup.backend.get());
    setup.host.drawable_size = [this] { return size; };
    setup.host.request_quit = [this] { ++quits; };
    game = build_game(std::move(setup));
  }
  std::uint64_t steps_after(double seconds) {
    const std::uint64_t before = game->steps_run;
    now += seconds;
    game->update();
    return game->steps_run - before;
  }
};

TEST(GameLoop, StartsOnTheTitle) {
  Harness h;
  EXPECT_EQ(scene_kind(*h.game), Scene::Title);
  EXPECT_EQ(h.game->rng, 43u);
  EXPECT_TRUE(h.game->loader.active);
  ASSERT_TRUE(h.game->root);
}

// The root of a fresh game sits at index 0, generation 0, so a default handle must not be treated
// as that pair. Otherwise every unset handle field would point at the root.
TEST(GameLoop, DefaultHandleNamesNoNodeOfAFreshGame) {
  Harness h;
  Game& g = *h.game;
  ASSERT_TRUE(g.root);
  ASSERT_EQ(g.root->index, 0u);
  ASSERT_EQ(g.root->generation, 0u);
  EXPECT_EQ(g.nodes.resolve(NodeHandle{}), nullptr);
  EXPECT_FALSE(g.nodes.alive(NodeHandle{}));
  // The "no node" fields of a fresh game name nothing, not the root.
  EXPECT_FALSE(g.nodes.alive(g.pressed_button));
  EXPECT_FALSE(g.nodes.alive(g.pressed_menu));
  EXPECT_FALSE(g.nodes.alive(g.focus.node));
}

TEST(GameLoop, StepCounting) {
  Harness h;
  // 0.01 s is shorter than a step of 1/60 s, so nothing runs and the time is carried over in the
  // accumulator.
  EXPECT_EQ(h.steps_after(0.01), 0u);
  EXPECT_NEAR(h.game->step_accumulator, 0.01, 1e-6);
  Harness stall;
  // The 2 s stall counts as 0.25 s. After 14 steps the rest is 0.01666665, just under the
  // single-precision step of 0.01666667, so a 15th does not run.
  EXPECT_EQ(stall.steps_after(2.0), 14u);
  // 0.25 less 14 widened single-precision steps.
  EXPECT_EQ(stall.game->step_accumulator, 0.016666654497385025);
  // A clock that goes back runs nothing, and going forward again resumes.
  Harness back;
  // The clock goes to 5 s before the start, then to 0.1 s before it, and last to 0.25 s after it.
  // The middle call would run steps if the loop had taken the earlier time as its new reference.
  EXPECT_EQ(back.steps_after(-5.0), 0u);
  EXPECT_EQ(back.steps_after(4.9), 0u);
  EXPECT_EQ(back.steps_after(0.35), 14u);
}

TEST(GameLoop, RequestsAndPendingSwitch) {
  Harness h;
  Game& g = *h.game;
  request_scene(g, fade_request(SceneTarget{Scene::Options}, 0.6f));
  request_scene(g, fade_request(SceneTarget{Scene::Gallery}, 0.5f));  // the later one wins
  h.steps_after(5 * 0.0167);
  ASSERT_TRUE(g.pending_switch);
  EXPECT_EQ(g.pending_switch->target.scene, Scene::Gallery);
  const std::uint64_t blocked_steps = g.steps_run;
  request_scene(g, cut_request(SceneTarget{Scene::Options}));
  h.steps_after(0.1);
  EXPECT_EQ(g.steps_run, blocked_steps);  // a pending switch blocks every step
  g.draw();
  EXPECT_FALSE(g.pending_switch);
  EXPECT_EQ(scene_kind(g), Scene::Gallery);
  ASSERT_TRUE(g.transition);
  EXPECT_EQ(g.transition->elapsed, 0.0f);
  // The waiting Cut is taken up by the first step after the switch.
  h.steps_after(0.017);
  // The cut changes the scene within the step but does not end the fade already running, which the
  // loop below still finds active.
  EXPECT_EQ(scene_kind(g), Scene::Options);
  // The 0.5 s transition ends in the 30th step after its switch.
  for (int i = 2; i < 30; ++i) {
    tick_game(g);
    ASSERT_TRUE(g.transition) << i;
  }
  // One step came from steps_after(0.017) and the loop ran steps 2 to 29, so this is the 30th: 30
  // / 60 = 0.5 s.
  tick_game(g);
  EXPECT_FALSE(g.transition);
  g.draw();
  EXPECT_FALSE(g.old_capture);
}

TEST(GameLoop, PausedStepsOnlyRunTransitionsAndRequests) {
  Harness h;
  Game& g = *h.game;
  const float progress = g.loader.progress;
  g.paused = true;
  g.transition = Transition{TransitionKind::Fade, 1.0f, 0, 0, 0, 0, 0.0f};
  tick_game(g);
  EXPECT_EQ(g.loader.progress, progress);
  EXPECT_EQ(g.transition->elapsed, 0.016666668f);
  request_scene(g, cut_request(SceneTarget{Scene::Options}));
  tick_game(g);
  EXPECT_EQ(scene_kind(g), Scene::Options);
  EXPECT_FALSE(g.paused);  // the switch resets the pause
}

TEST(GameLoop, InterludeEndsInARunAfterTheDelay) {
  Harness h;
  Game& g = *h.game;
  request_scene(g, cut_request(SceneTarget{Scene::Interlude}));
  tick_game(g);
  EXPECT_EQ(scene_kind(g), std::nullopt);
  int steps = 0;
  // An empty scene_kind also differs from Scene::Run, so the loop keeps going through the
  // interlude. The limit of 200 stops it if the run never comes; the expected 72 to 74 steps are
  // about 1.2 s.
  while (scene_kind(g) != Scene::Run && steps < 200) {
    tick_game(g);
    ++steps;
  }
  EXPECT_EQ(scene_kind(g), Scene::Run);
  EXPECT_GE(steps, 72);
  EXPECT_LE(steps, 74);
}

TEST(GameLoop, TutorialRunAndTitleVariants) {
  Harness h;
  Game& g = *h.game;
  // RunWithTutorial is a target, not a kind that scene_kind reports: the game lands in Run with a
  // tutorial set, and the true in the target arrives as from_options.
  switch_scene(g, SceneTarget{Scene::RunWithTutorial, true, 0});
  ASSERT_EQ(scene_kind(g), Scene::Run);
  ASSERT_TRUE(play_scene(g).tutorial);
  EXPECT_TRUE(play_scene(g).tutorial->from_options);
  switch_scene(g, title_target(TitleEntry::BackToMenu));
  EXPECT_TRUE(title_scene(g).from_menu);
  switch_scene(g, SceneTarget{Scene::Title, false, 7});
  EXPECT_EQ(scene_kind(g), Scene::Title);
  switch_scene(g, SceneTarget{Scene::GalleryPage, false, 12345});
  EXPECT_EQ(scene_kind(g), std::nullopt);
}

// The content's type decides what a page target opens. Id 3 with type 1 becomes a GalleryPage
// scene, while id 7 with type 2 starts a run whose demonstration is named by the hint, with the
// page kept in page_over_run.
TEST(GameLoop, GalleryPageOfAnAnimationShowsOverARun) {
  kit::ZipWriter package;
  package.add_asset("gallery.xml",
                    "<gallery><content><id>3</id><type>1</type></content>"
                    "<content><id>7</id><type>2</type><hint>demo_kiri</hint></content></gallery>");
  Harness h(std::move(package));
  Game& g = *h.game;
  switch_scene(g, SceneTarget{Scene::GalleryPage, false, 3});
  ASSERT_EQ(scene_kind(g), Scene::GalleryPage);
  EXPECT_EQ(gallery_page_scene(g).content_id, 3);
  // Cleared by hand so that the check after the next switch can tell a restarted loader from one
  // that was still active.
  g.loader.active = false;
  switch_scene(g, SceneTarget{Scene::GalleryPage, false, 7});
  ASSERT_EQ(scene_kind(g), Scene::Run);
  EXPECT_TRUE(g.loader.active);  // the run restarts the loader
  EXPECT_EQ(play_scene(g).demonstration_name, "demo_kiri");
  ASSERT_TRUE(g.scene.page_over_run);
  EXPECT_EQ(g.scene.page_over_run->content_id, 7);
}

TEST(GameLoopDeath, SceneOfAnotherKindIsFatal) {
  Harness h;
  EXPECT_DEATH(play_scene(*h.game), "la partie n'est pas la sc");
}

TEST(GameLoop, PadsAndQuitChord) {
  Harness h;
  int calls = 0;
  int pad1_calls = 0;
  std::array<std::int32_t, 3> state{0, 0, 0};
  h.game->host.poll_pad = [&](int i) -> std::optional<std::array<std::int32_t, 3>> {
    ++calls;
    if (i == 1) ++pad1_calls;
    if (i != 0) return std::nullopt;
    return state;
  };
  h.steps_after(0.1);  // polled once per update, not per step
  EXPECT_EQ(calls, 4);
  state = {0x0030, 0, 0};
  // Zero seconds run no step, yet the update still reads the pads, so button changes can be tested
  // without moving the game on.
  h.steps_after(0.0);
  EXPECT_EQ(h.quits, 1);
  h.steps_after(0.0);
  EXPECT_EQ(h.quits, 1);  // only when they become held together
  // A failing pad rests for the next 120 updates: 3 updates so far.
  EXPECT_EQ(pad1_calls, 1);
  // Slot 1 failed in update 1 and rests for updates 2 to 121. Three updates have run, so 118 more
  // reach 121, and the next one, the 122nd, polls it again.
  for (int i = 0; i < 118; ++i) h.steps_after(0.0);
  EXPECT_EQ(pad1_calls, 1);
  h.steps_after(0.0);
  EXPECT_EQ(pad1_calls, 2);
}

// Each update decodes what the pads answer: the held buttons it keeps for
// the next update are those of the one pad there.
TEST(GameInput, PadDecodingTable) {
  Harness h;
  std::array<std::int32_t, 3> state{0, 0, 0};
  h.game->host.poll_pad = [&](int i) -> std::optional<std::array<std::int32_t, 3>> {
    if (i != 0) return std::nullopt;
    return state;
  };
  for (const test::PadDecodingCase& c : test::pad_decoding_cases()) {
    state = c.raw;
    h.steps_after(0.0);
    EXPECT_EQ(h.game->previous_pads, c.state) << c.raw[0] << " " << c.raw[1] << " " << c.raw[2];
  }
}

// The whole text must be decimal digits after an optional plus. Spaces, a minus sign and a lone
// plus give no seed, and one above the 64-bit maximum is refused instead of wrapping to 0.
TEST(GameSetup, SeedTextTable) {
  const std::string max = "18446744073709551615";
  struct Case {
    std::string text;
    std::optional<std::uint64_t> seed;
  } cases[] = {{"+42", 42},
               {"42", 42},
               {"0", 0},
               {"-1", std::nullopt},
               {" 42", std::nullopt},
               {"42 ", std::nullopt},
               {"", std::nullopt},
               {"+", std::nullopt},
               {max, UINT64_MAX},
               {"18446744073709551616", std::nullopt},
               {"007", 7}};
  for (const Case& c : cases) EXPECT_EQ(parse_seed(c.text), c.seed) << c.text;
}

}  // namespace
}  // namespace q

namespace q {
namespace {

// The corners of the last draw's last quad, in logical units.
std::array<Vec2, 4> last_quad(const RecordingBackend& b) {
  // Needs a recorded draw with at least four vertices: back() has no element on an empty list, and
  // n - 4 is unsigned and would wrap. Corners 0 and 1 span the width at the bottom; 2 and 3 lie at
  // the top.
  const auto& v = b.draws.back().vertices;
  const std::size_t n = v.size();
  return {Vec2{v[n - 4].x, v[n - 4].y}, Vec2{v[n - 3].x, v[n - 3].y}, Vec2{v[n - 2].x, v[n - 2].y},
          Vec2{v[n - 1].x, v[n - 1].y}};
}

TEST(Transitions, ShutterClosesTowardsItsCentre) {
  Harness h;
  Game& g = *h.game;
  request_scene(g, shutter_request(SceneTarget{Scene::Options}, 0.5f, 0.5f, 0.0f, 1.0f, 0.0f));
  tick_game(g);
  g.draw();  // the switch frame: g = 1, the old picture everywhere
  auto q = last_quad(*h.backend);
  EXPECT_FLOAT_EQ(q[0].x, 0.0f);
  EXPECT_FLOAT_EQ(q[3].x, kLogicalWidth);
  EXPECT_FLOAT_EQ(q[3].y, kLogicalHeight);
  for (int i = 0; i < 15; ++i) tick_game(g);  // half way: width g centred
  g.draw();
  q = last_quad(*h.backend);
  // 0.25 s of 0.5: half of the 568.889 units wide, around 284.444.
  EXPECT_NEAR(q[1].x - q[0].x, 284.444f, 0.01f);
  // The mean of the two x values is the quad's centre, which shows that it shrinks from both sides
  // and does not slide to one.
  EXPECT_NEAR((q[1].x + q[0].x) * 0.5f, 284.444f, 0.01f);
  EXPECT_FLOAT_EQ(q[0].y, 0.0f);
  EXPECT_FLOAT_EQ(q[2].y, kLogicalHeight);
}

TEST(Transitions, FadeDrawsTheFrozenNewPictureUnderTheOldOne) {
  Harness h;
  Game& g = *h.game;
  request_scene(g, fade_request(SceneTarget{Scene::Gallery}, 0.6f));
  tick_game(g);
  g.draw();
  ASSERT_TRUE(g.old_capture);
  ASSERT_TRUE(g.new_capture);
  // Kept to show that the new scene's picture is captured once: the draw 18 steps later must still
  // use this texture.
  const GpuTexture frozen = g.new_capture->texture;
  for (int i = 0; i < 18; ++i) tick_game(g);
  g.draw();
  EXPECT_EQ(g.new_capture->texture, frozen);
  const auto& v = h.backend->draws.back().vertices;
  // 0.3 s of 0.6: the old picture half covers the new one.
  EXPECT_NEAR(v.back().a, 0.5f, 1e-5f);
  // After the end both pictures are released.
  for (int i = 0; i < 30; ++i) tick_game(g);
  // The fade needs 36 steps and 48 have run by now. The check comes after a draw because the
  // captures are looked at once the finished transition has been drawn.
  g.draw();
  EXPECT_FALSE(g.old_capture);
  EXPECT_FALSE(g.new_capture);
}

}  // namespace
}  // namespace q
