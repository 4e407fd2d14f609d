// The synthetic package's armatures through the loader: loading completes
// and every armature can be instanced, played and drawn.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "armature/armature_draw.hpp"
#include "armature/armature_node.hpp"
#include "assets/asset_store.hpp"
#include "base/game_step.hpp"
#include "game/create_game.hpp"
#include "game/game.hpp"
#include "game/game_lists.hpp"
#include "kit/full_size_package.hpp"
#include "kit/game_package.hpp"
#include "render/recording_backend.hpp"

namespace q {
namespace {

std::unique_ptr<Game> game_on_kit_package(kit::Bytes package = kit::game_package()) {
  auto archive = build_zip_index(std::move(package));
  EXPECT_TRUE(archive.archive) << archive.error;
  GameSetup setup;
  setup.assets = std::make_shared<AssetStore>(std::move(*archive.archive));
  setup.backend = std::make_unique<RecordingBackend>();
  setup.open_audio = false;
  setup.seed_text = "1";
  setup.host.now = [] { return 0.0; };
  setup.host.drawable_size = [] { return std::array<float, 2>{1280.0f, 720.0f}; };
  return build_game(std::move(setup));
}

TEST(ArmatureLoader, TheKitPackageLoadsAndEveryArmaturePlaysEveryMovement) {
  std::unique_ptr<Game> game = game_on_kit_package();
  ASSERT_TRUE(game->loader.active);
  int steps = 0;
  while (game->loader.progress < 1.0f && steps < 100) {
    tick_game(*game);
    ++steps;
  }
  EXPECT_EQ(game->loader.progress, 1.0f);
  EXPECT_EQ(steps, 64);

  std::int32_t id = 105;
  for (const std::string& name : kit::game_armature_names()) {
    const ArmatureNodes made = make_armature_node(game->nodes, *game->assets, name, id++);
    Node* node = game->nodes.resolve(made.armature);
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node_kind(node->node_content), NodeKind::ArmatureNode) << name;
    // Every first pose shows frames, so the box is a real one.
    EXPECT_GT(node->content_size.width, 0.0f) << name;
    EXPECT_GT(node->content_size.height, 0.0f) << name;
    Armature& armature = *std::get<ArmatureNodeContent>(node->node_content).armature;
    ASSERT_TRUE(armature.data);
    ASSERT_GE(armature.data->movements.size(), 5u) << name;
    for (const auto& [movement, data] : armature.data->movements) {
      for (const std::int32_t loop : {-1, 0}) {
        play_animation(armature, movement, loop);
        std::set<ArmatureEventKind> kinds;
        for (int step = 0; step < 120; ++step) {
          for (const ArmatureEvent& e : advance_armature(armature, kGameStep)) kinds.insert(e.kind);
        }
        // Played once, every movement with a clock completes; a loop laps.
        if (data.duration > 0) {
          const bool laps = loop < 0 && data.looping;
          EXPECT_TRUE(kinds.count(laps ? ArmatureEventKind::LoopCompleted : ArmatureEventKind::MovementCompleted))
              << name << " " << movement << " loop " << loop;
        }
        // Every bone shows one of its frames.
        auto backend = std::make_unique<RecordingBackend>();
        RecordingBackend* gpu = backend.get();
        SpriteBatch batch = new_sprite_batch(std::move(backend));
        TextureCache cache;
        draw_armature(armature, DrawContext{game->nodes, *game->assets, batch, cache, &draw_armature_node},
                      kIdentityTransform, Rgba{1, 1, 1, 1});
        flush_batch(batch);
        std::size_t vertices = 0;
        for (const auto& d : gpu->draws) vertices += d.vertices.size();
        EXPECT_EQ(vertices, armature.bones.size() * 4) << name << " " << movement;
      }
    }
  }
}

// The sheets the game has loaded and the skin's are decoded on workers from
// the first armature step; the steps after the armatures write their rows a
// band a step: the loader's progress takes no more steps for them.
TEST(ArmatureLoader, TheSheetsPicturesAreWrittenAfterTheArmatureSteps) {
  std::unique_ptr<Game> game = game_on_kit_package();
  const auto textures = [&] {
    std::set<std::string> names;
    for (const auto& [name, entry] : game->texture_cache.entries) {
      if (entry.loaded.texture) names.insert(*name);
    }
    return names;
  };
  for (std::size_t step = 0; step < armature_files.size(); ++step) tick_game(*game);
  EXPECT_TRUE(textures().empty());
  EXPECT_EQ(game->texture_cache.decoding.size(), 3u);
  tick_game(*game);
  EXPECT_EQ(game->texture_cache.writing.size(), 1u);
  int steps = 0;
  while (game->loader.active && steps < 200) {
    tick_game(*game);
    ++steps;
  }
  EXPECT_FALSE(game->loader.active);
  // A fresh save file's skin is "firework_show".
  EXPECT_EQ(textures(), (std::set<std::string>{"backgrounds.png", "gamesheet.png", "merge_firework.png"}));
  EXPECT_FALSE(first_picture_ahead(game->texture_cache));
}

// A sheet whose rows outlast the sounds: the progress is complete with the
// last sound while the loader stays on, writing the sheet a band a step,
// until its last row is written; only then does it stop.
TEST(ArmatureLoader, ASheetsBandsThatOutlastTheSoundsAreAllWrittenBeforeTheLoaderStops) {
  std::unique_ptr<Game> game = game_on_kit_package(kit::tall_sheet_package());
  const SharedName sheet = std::make_shared<const std::string>("merge_firework.png");
  for (std::size_t step = 0; step < armature_files.size() + preload_sound_names.size(); ++step) tick_game(*game);
  EXPECT_EQ(game->loader.progress, 1.0f);
  ASSERT_TRUE(game->loader.active);
  const SharedName ahead = first_picture_ahead(game->texture_cache);
  ASSERT_TRUE(ahead);
  ASSERT_EQ(*ahead, *sheet);
  ASSERT_TRUE(game->texture_cache.writing.contains(sheet));
  // Every step until the last row writes more of the sheet, the loader on.
  int steps = 0;
  std::uint32_t rows = game->texture_cache.writing.at(sheet).rows_written;
  while (game->loader.active && game->texture_cache.writing.contains(sheet) && steps < 200) {
    tick_game(*game);
    ++steps;
    const auto writing = game->texture_cache.writing.find(sheet);
    if (writing == game->texture_cache.writing.end()) break;
    EXPECT_GT(writing->second.rows_written, rows) << "step " << steps;
    rows = writing->second.rows_written;
  }
  EXPECT_TRUE(game->loader.active);
  EXPECT_GT(steps, 1);
  EXPECT_FALSE(first_picture_ahead(game->texture_cache));
  ASSERT_TRUE(game->texture_cache.entries.contains(sheet));
  const LoadedTexture& texture = game->texture_cache.entries.at(sheet).loaded;
  EXPECT_TRUE(texture.texture);
  EXPECT_EQ(texture.height, static_cast<float>(kit::kTallSheetHeight));
  // The step after the last band finds none and stops the loader.
  tick_game(*game);
  EXPECT_FALSE(game->loader.active);
}

TEST(ArmatureLoader, TheKitsFramesHaveDistinctColours) {
  std::set<std::array<std::uint8_t, 4>> colours;
  for (const char* sheet : {"merge", "merge_summer", "merge_firework"}) {
    for (std::size_t i = 0; i < 64; ++i) colours.insert(kit::armature_frame_colour(sheet, i));
  }
  EXPECT_EQ(colours.size(), 3u * 64u);
}

}  // namespace
}  // namespace q
