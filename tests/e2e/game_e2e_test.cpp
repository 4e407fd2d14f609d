// The game run headless on the placeholder package: determinism of the state
// over many steps, and the real binary drawing under Xvfb.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <variant>

#include "armature/armature.hpp"
#include "assets/asset_store.hpp"
#include "determinism/build_files.hpp"
#include "determinism/expected_hashes.hpp"
#include "determinism/state_hash.hpp"
#include "game/create_game.hpp"
#include "game/scene_switch.hpp"
#include "game/title/state.hpp"
#include "kit/game_clock.hpp"
#include "kit/game_package.hpp"
#include "kit/headless_game.hpp"
#include "kit/image_writer.hpp"
#include "kit/kept_pictures.hpp"
#include "kit/portable_folder.hpp"
#include "kit/process.hpp"
#include "kit/x11_window.hpp"
#include "kit/xwd_reader.hpp"

namespace q {
namespace {

using determinism::first_different_line;

std::unique_ptr<Game> headless_game(const std::string& seed, double& clock) {
  return build_game(kit::headless_game_setup(kit::game_package(), seed, [&clock] { return clock; }));
}

namespace fs = std::filesystem;
using determinism::HeadlessRun;
using determinism::StateHash;

constexpr const char* kSeed = "12345";
// Past the interlude's run, whose loading has ended by then.
constexpr int kTicks = 480;

// Every kind of Action, composites' children included, that the node runs.
void collect_kinds(const Action& a, std::set<ActionKind>& kinds) {
  kinds.insert(a.kind);
  for (std::size_t i = 0; i < 2; ++i) {
    if (const Action* c = a.children_pair[i]) collect_kinds(*c, kinds);
  }
  if (a.child) collect_kinds(*a.child, kinds);
}

TEST(GameE2E, StepsAreDeterministicFromAFixedSeed) {
  std::vector<StateHash> hashes[2];
  std::set<ActionKind> kinds;
  bool armature_played = false;
  for (std::vector<StateHash>& out : hashes) {
    HeadlessRun run(kSeed);
    for (int tick = 0; tick < kTicks; ++tick) {
      run.tick();
      out.push_back(determinism::hash_game_state(run.game()));
      for (const NodeSlot& slot : run.game().nodes.slots) {
        if (!slot.node) continue;
        for (const ActionEntry& e : slot.node->actions) collect_kinds(e.action, kinds);
        if (const auto* a = std::get_if<ArmatureNodeContent>(&slot.node->node_content); a && a->armature) {
          armature_played = armature_played || a->armature->playing;
        }
      }
    }
    const Game& game = run.game();
    EXPECT_FALSE(game.loader.active);
    EXPECT_EQ(game.loader.progress, 1.0f);
    EXPECT_EQ(scene_kind(game), Scene::Run);  // the interlude led into a run
  }
  ASSERT_EQ(hashes[0].size(), hashes[1].size());
  for (std::size_t i = 0; i < hashes[0].size(); ++i) {
    ASSERT_EQ(hashes[0][i], hashes[1][i]) << "first difference after tick " << i + 1;
  }
  EXPECT_TRUE(determinism::matches_pinned(determinism::expected::kHeadlessSteps, hashes[0]));
  // The scene ran Actions of every kind.
  const std::set<ActionKind> every_kind{
      ActionKind::Delay,          ActionKind::MoveTo,        ActionKind::MoveBy,     ActionKind::JumpBy,
      ActionKind::ScaleTo,        ActionKind::RotateTo,      ActionKind::RotateBy,   ActionKind::FadeTo,
      ActionKind::FadeIn,         ActionKind::FadeOut,       ActionKind::TintTo,     ActionKind::Blink,
      ActionKind::FrameAnimation, ActionKind::ProgressTo,    ActionKind::CosineFlip, ActionKind::Sequence,
      ActionKind::Spawn,          ActionKind::RepeatForever, ActionKind::Ease,       ActionKind::Show,
      ActionKind::Hide,           ActionKind::Call,          ActionKind::RemoveSelf};
  EXPECT_EQ(kinds, every_kind);
  EXPECT_TRUE(armature_played);
  // The hashes follow the steps: the Actions move at nearly every tick (an
  // update that runs no step leaves them), the clock at every one.
  int actions_moved = 0;
  for (std::size_t i = 1; i < hashes[0].size(); ++i) {
    EXPECT_NE(hashes[0][i].game, hashes[0][i - 1].game) << i;
    if (hashes[0][i].actions != hashes[0][i - 1].actions) ++actions_moved;
  }
  EXPECT_GE(actions_moved, kTicks * 9 / 10);
}

// Each part of the hash sees a one-bit change of a field a step writes.
TEST(GameE2E, StateHashSeesEveryKindOfField) {
  HeadlessRun run(kSeed);
  for (int tick = 0; tick < 30; ++tick) run.tick();
  Game& game = run.game();
  // A node of the showcase with a running sequence.
  Node* node = nullptr;
  for (NodeSlot& slot : game.nodes.slots) {
    if (slot.node && !slot.node->actions.empty() && slot.node->actions[0].action.child) node = &*slot.node;
  }
  ASSERT_NE(node, nullptr);
  Action& inner = *node->actions[0].action.child;
  using Part = std::uint64_t StateHash::*;
  struct Case {
    const char* field;
    std::function<void()> change;
    Part part;
  };
  const Case cases[] = {
      {"position", [&] { node->position.x = std::nextafter(node->position.x, 1e9f); }, &StateHash::nodes},
      {"colour", [&] { node->displayed_color.g ^= 1; }, &StateHash::nodes},
      {"opacity", [&] { node->opacity ^= 1; }, &StateHash::nodes},
      {"skew", [&] { node->skew.y += 1.0f; }, &StateHash::nodes},
      {"elapsed", [&] { inner.elapsed = std::nextafter(inner.elapsed, 1e9f); }, &StateHash::actions},
      {"child's elapsed",
       [&] {
         Action* first = inner.children_pair[0];
         ASSERT_NE(first, nullptr);
         first->elapsed = std::nextafter(first->elapsed, 1e9f);
       },
       &StateHash::actions},
      {"generator", [&] { game.rng ^= 1u << 20; }, &StateHash::game},
      {"loader", [&] { game.loader.sound_index += 1; }, &StateHash::game},
      {"request", [&] { game.scene_request = cut_request(SceneTarget{Scene::Options}); }, &StateHash::game},
      {"transition", [&] { game.transition = Transition{}; }, &StateHash::game},
      {"title", [&] { title_scene(game).intro_done = !title_scene(game).intro_done; }, &StateHash::game},
      {"music volume", [&] { set_music_volume(game.audio, get_music_volume(game.audio) / 2.0f); }, &StateHash::audio},
      {"effect volume", [&] { set_effect_volume(game.audio, get_effect_volume(game.audio) / 2.0f); },
       &StateHash::audio},
      {"a new effect",
       [&] { EXPECT_NE(play_effect_once(game.audio, asset_reader(game.assets), "seogg/se01.ogg"), 0u); },
       &StateHash::audio},
      {"music started", [&] { play_music(game.audio, asset_reader(game.assets), "bgmogg/bgm0.ogg", 0.5f); },
       &StateHash::audio},
      {"the music paused",
       [&] {
         ASSERT_TRUE(is_music_playing(game.audio));
         pause_music(game.audio);
       },
       &StateHash::audio},
      {"the effects stopped", [&] { stop_effects(game.audio); }, &StateHash::audio},
      {"one step heard", [&] { game.audio.output->after_game_step(); }, &StateHash::audio},
  };
  for (const Case& c : cases) {
    const StateHash before = determinism::hash_game_state(game);
    c.change();
    const StateHash after = determinism::hash_game_state(game);
    EXPECT_NE(after.*c.part, before.*c.part) << c.field;
  }
}

// The hash lines of the determinism program.
std::string program_hashes() {
  kit::ProcessOptions options;
  options.args = {kSeed, std::to_string(kTicks)};
  options.timeout = std::chrono::minutes(5);
  const kit::ProcessResult r = kit::run_process(QUISTRAL_DETERMINISM_RUN, options);
  EXPECT_EQ(r.exit_status, 0) << r.err;
  return r.out;
}

// Two processes give the same hashes at every tick, the kept ones; the
// build's hashes go to build/determinism-<build>.txt and must equal those
// every other build left there. With QUISTRAL_DETERMINISM_REFERENCE naming a
// file, that file must exist and hold the same hashes.
TEST(GameE2E, StepHashesAgreeAcrossProcessesAndBuilds) {
  const std::string first = program_hashes();
  const std::string second = program_hashes();
  ASSERT_EQ(std::count(first.begin(), first.end(), '\n'), kTicks);
  ASSERT_EQ(first_different_line(first, second), 0u) << "the second process differs";
  // The program's hashes are those of this test's own runs.
  const auto in_process = determinism::run_headless(kSeed, kTicks);
  std::string expected;
  for (std::size_t i = 0; i < in_process.size(); ++i) {
    expected += determinism::format_hash_line(i + 1, in_process[i]) + "\n";
  }
  ASSERT_EQ(first_different_line(first, expected), 0u) << "the program differs from the test's own run";
  EXPECT_TRUE(determinism::matches_pinned(determinism::expected::kHeadlessSteps, in_process));

  const determinism::BuildFiles files =
      determinism::write_build_file(QUISTRAL_BUILDS_FOLDER, "determinism-", QUISTRAL_BUILD_NAME, first);
  ASSERT_TRUE(files.reference_error.empty()) << files.reference_error;
  const fs::path& own = files.own;
  for (const fs::path& other : files.others) {
    EXPECT_EQ(first_different_line(kit::read_text_file(other), first), 0u)
        << other << " differs from " << own
        << " at that line (a stale file goes away when that build's tests run again)";
  }
}

TEST(GameE2E, ArmaturesOfThePackageAreLoaded) {
  double clock = 0.0;
  auto game = headless_game("1", clock);
  for (int i = 0; i < 10; ++i) tick_game(*game);
  auto use = game->assets->armatures.reading();
  EXPECT_EQ(use->size(), 9u);
}

TEST(GameE2E, TheBinaryRunsOnThePlaceholderPackage) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display (run under xvfb-run)";
  kit::PortableFolder folder(kit::game_package());
  kit::ProcessOptions options;
  options.env = {"TAVISA_SEED=7", "SDL_AUDIODRIVER=dummy", "QUISTRAL_TEST_CLOCK_HOLD=held"};
  kit::RunningProcess game(folder.exe(), options);
  // The first frames: the title's white backdrop fills the game area, until
  // the loading display ends (about 3.4 s of game time). The game's clock is
  // held from its first frame on and let go a step at a time, a look after
  // each, so however long a loaded machine takes to show them, they are
  // seen.
  std::optional<kit::Screenshot> shot;
  std::array<std::uint8_t, 4> centre{};
  ASSERT_TRUE(kit::wait_for_window_of(game.pid(), std::chrono::seconds(120))) << "the game window did not appear";
  {
    kit::HeldClock clock(game, kit::HeldClock::Start::FromTheFirstFrame);
    ASSERT_TRUE(clock) << "the game's clock was not held";
    // Two seconds of steps, well inside the loading display.
    for (int step = 0; step < 120; ++step) {
      shot = kit::take_root_screenshot();
      if (!shot) break;
      centre = shot->pixel(shot->width / 2, shot->height / 2);
      if (centre[0] == 255 && centre[1] == 255 && centre[2] == 255) break;
      ASSERT_TRUE(clock.step());
    }
  }
  ASSERT_TRUE(game.running());
  ASSERT_TRUE(shot) << "no screenshot (xwd -root)";
  const Bytes png = kit::png_rgba(shot->width, shot->height, shot->rgba);
  kit::write_text_file(kit::kept_picture_path("game_first_frames.png"),
                       std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
  EXPECT_EQ(centre[0], 255);
  EXPECT_EQ(centre[1], 255);
  EXPECT_EQ(centre[2], 255);
  EXPECT_EQ(game.terminate(), 0);
}

}  // namespace
}  // namespace q
