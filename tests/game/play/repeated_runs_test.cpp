// Run after run in one game through the result menu's AGAIN: from the
// second run on, every run leaves as many cached textures, live textures and
// nodes as the one before, and the save file is written only with a text
// that differs from the one last written. The state hashes of all the runs
// are the kept ones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/file_services.hpp"
#include "determinism/expected_hashes.hpp"
#include "fixture.hpp"
#include "game/play/state.hpp"
#include "game/play/tags.hpp"
#include "game/pointer_dispatch.hpp"
#include "render/recording_backend.hpp"
#include "ui/focus_geometry.hpp"

namespace q {
namespace {

// Keeps every text written; there is no file to read.
class WrittenTexts final : public FileServices {
 public:
  std::optional<std::vector<std::uint8_t>> read_file(const std::filesystem::path&) const override {
    return std::nullopt;
  }
  bool exists(const std::filesystem::path&) const override { return false; }
  bool create_folders(const std::filesystem::path&) const override { return true; }
  bool rename_file(const std::filesystem::path&, const std::filesystem::path&) const override { return true; }
  bool write_file_replacing(const std::filesystem::path&, const std::filesystem::path&,
                            std::string_view data) const override {
    texts.emplace_back(data);
    return true;
  }
  mutable std::vector<std::string> texts;
};

struct AfterRun {
  std::size_t cached_textures = 0;
  std::size_t live_textures = 0;
  std::size_t nodes = 0;
};

bool in_result(Game& g) {
  return scene_kind(g) == Scene::Run && play_scene(g).play_state.kind == play::PlayStateKind::Result;
}

TEST(RepeatedRuns, TexturesNodesAndSaveWritesStayLevelFromTheSecondRunOn) {
  constexpr int kRuns = 5;
  test::ReplayRun run(test::run_setup(Skin::LastSummer));
  Game& g = run.game();
  WrittenTexts files;
  g.save_store.files = &files;
  g.save_store.file_path = "/soak/saves/android_save.json";
  const auto& backend = static_cast<const RecordingBackend&>(*g.sprite_batch.backend);
  std::vector<AfterRun> after;
  std::vector<determinism::StateHash> hashes;
  const auto step = [&] {
    run.tick();
    hashes.push_back(determinism::hash_game_state(g));
  };
  const auto step_until = [&](int tick) {
    while (run.ticks() < tick) step();
  };
  for (int n = 0; n < kRuns; ++n) {
    SCOPED_TRACE("run " + std::to_string(n + 1));
    // The meter starts; a press 15 steps into its swing and a release 25
    // steps later launch the run.
    for (int i = 0;
         i < 600 && !(scene_kind(g) == Scene::Run && play_scene(g).play_state.kind == play::PlayStateKind::Start);
         ++i) {
      step();
    }
    ASSERT_EQ(play_scene(g).play_state.kind, play::PlayStateKind::Start);
    step_until(run.ticks() + 15);
    on_pointer_press(g, 100.0f, 250.0f);
    step_until(run.ticks() + 25);
    on_pointer_release(g, 100.0f, 250.0f);
    for (int i = 0; i < 20000 && !in_result(g); ++i) step();
    ASSERT_TRUE(in_result(g));
    // The menu drops in over 0.5 s and answers after 0.1 s.
    step_until(run.ticks() + 40);
    draw_game(g);
    AfterRun a;
    a.cached_textures = g.texture_cache.entries.size();
    for (const auto& [id, texture] : backend.textures) a.live_textures += texture.deleted ? 0 : 1;
    a.nodes = live_node_handles(g.nodes).size();
    after.push_back(a);
    const NodeHandle again = test::child(g, play_scene(g).pause_menu, play::kTagPauseAgain);
    const Vec2 at = node_center(g.nodes, again);
    on_pointer_press(g, at.x, at.y);
    on_pointer_release(g, at.x, at.y);
    for (int i = 0; i < 600 && scene_kind(g) == Scene::Run; ++i) step();
    ASSERT_NE(scene_kind(g), Scene::Run);
  }
  EXPECT_TRUE(determinism::matches_pinned(determinism::expected::kRepeatedRuns, hashes));
  ASSERT_GT(after[1].cached_textures, 0u);
  ASSERT_GT(after[1].live_textures, 0u);
  for (int n = 2; n < kRuns; ++n) {
    SCOPED_TRACE("run " + std::to_string(n + 1));
    EXPECT_EQ(after[n].cached_textures, after[1].cached_textures);
    EXPECT_EQ(after[n].live_textures, after[1].live_textures);
    EXPECT_EQ(after[n].nodes, after[1].nodes);
  }
  // Every result changes the statistics, so each run writes; no write
  // repeats the text before it.
  EXPECT_GE(files.texts.size(), static_cast<std::size_t>(kRuns));
  for (std::size_t i = 1; i < files.texts.size(); ++i) EXPECT_NE(files.texts[i], files.texts[i - 1]) << "write " << i;
}

}  // namespace
}  // namespace q
