// The game run headless on the placeholder package: determinism of the state
// over many steps, and the real binary drawing under Xvfb.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "assets/asset_store.hpp"
#include "game/create_game.hpp"
#include "game/scene_switch.hpp"
#include "kit/game_package.hpp"
#include "kit/image_writer.hpp"
#include "kit/portable_folder.hpp"
#include "kit/process.hpp"
#include "kit/xwd_reader.hpp"
#include "render/recording_backend.hpp"

namespace q {
namespace {

std::unique_ptr<Game> headless_game(const std::string& seed, double& clock) {
  auto archive = build_zip_index(kit::game_package());
  GameSetup setup;
  setup.assets = std::make_shared<AssetStore>(std::move(*archive.archive));
  setup.backend = std::make_unique<RecordingBackend>();
  setup.open_audio = false;
  setup.seed_text = seed;
  setup.host.now = [&clock] { return clock; };
  setup.host.drawable_size = [] { return std::array<float, 2>{1280.0f, 720.0f}; };
  return build_game(std::move(setup));
}

// A hash of what the steps change: the node tree, the loader and the rng.
std::uint64_t state_hash(const Game& g) {
  std::uint64_t h = 1469598103934665603ull;
  const auto mix = [&h](std::uint64_t v) {
    h ^= v;
    h *= 1099511628211ull;
  };
  mix(g.rng);
  mix(g.loader.armature_index);
  mix(g.loader.sound_index);
  mix(scene_kind(g) ? static_cast<std::uint64_t>(*scene_kind(g)) + 1 : 0);
  for (const NodeSlot& slot : g.nodes.slots) {
    mix(slot.generation);
    if (!slot.node) continue;
    mix(static_cast<std::uint64_t>(slot.node->tag) ^ (std::uint64_t{slot.node->serial} << 32));
    std::uint32_t bits;
    std::memcpy(&bits, &slot.node->position.x, 4);
    mix(bits);
  }
  return h;
}

TEST(GameE2E, StepsAreDeterministicFromAFixedSeed) {
  std::uint64_t hashes[2];
  for (std::uint64_t& out : hashes) {
    double clock = 1000.0;
    auto game = headless_game("12345", clock);
    for (int frame = 0; frame < 320; ++frame) {
      clock += 1.0 / 60.0;
      game->update();
      game->draw();
      if (frame == 80) request_scene(*game, cut_request(SceneTarget{Scene::Interlude}));
    }
    EXPECT_FALSE(game->loader.active);
    EXPECT_EQ(game->loader.progress, 1.0f);
    EXPECT_EQ(scene_kind(*game), Scene::Run);  // the interlude led into a run
    out = state_hash(*game);
  }
  EXPECT_EQ(hashes[0], hashes[1]);
}

TEST(GameE2E, ArmaturesOfThePackageAreLoaded) {
  double clock = 0.0;
  auto game = headless_game("1", clock);
  for (int i = 0; i < 10; ++i) tick_game(*game);
  auto use = game->assets->armatures.reading();
  EXPECT_EQ(use->size(), 9u);
}

TEST(GameE2E, TheBinaryRunsOnThePlaceholderPackage) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs a display (run under xvfb-run)";
  kit::PortableFolder folder(kit::game_package());
  kit::ProcessOptions options;
  options.env = {"TAVISA_SEED=7", "SDL_AUDIODRIVER=dummy"};
  kit::RunningProcess game(folder.exe(), options);
  std::this_thread::sleep_for(std::chrono::seconds(4));
  ASSERT_TRUE(game.running());
  // The first frames: the title's white backdrop fills the game area.
  const auto shot = kit::take_root_screenshot();
  if (shot) {
    const Bytes png = kit::png_rgba(shot->width, shot->height, shot->rgba);
    kit::write_text_file("game_first_frames.png",
                         std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
    const auto centre = shot->pixel(shot->width / 2, shot->height / 2);
    EXPECT_EQ(centre[0], 255);
    EXPECT_EQ(centre[1], 255);
    EXPECT_EQ(centre[2], 255);
  }
  EXPECT_EQ(game.terminate(), 0);
}

}  // namespace
}  // namespace q
