// Armatures: the game step's armature pass and the CPU side of drawing for
// 20 armatures of 30 bones, and the loader's longest single step over a
// package shaped like the real one (9 armature files, 55 sounds).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <time.h>

#include "armature/armature_draw.hpp"
#include "armature/armature_node.hpp"
#include "assets/armature_file.hpp"
#include "assets/asset_store.hpp"
#include "audio/sound_cache.hpp"
#include "base/game_step.hpp"
#include "game/armature_pass.hpp"
#include "game/create_game.hpp"
#include "game/game.hpp"
#include "game/game_lists.hpp"
#include "game/scene_services.hpp"
#include "kit/armature_writer.hpp"
#include "kit/game_package.hpp"
#include "kit/image_writer.hpp"
#include "kit/ogg_writer.hpp"
#include "kit/plist_writer.hpp"
#include "kit/zip_writer.hpp"
#include "render/frame.hpp"
#include "render/recording_backend.hpp"

namespace {

using namespace q;

constexpr int kArmatures = 20;
constexpr int kBones = 30;

std::string frame_name(int bone, int display) {
  return "bone" + std::to_string(bone) + "_" + std::to_string(display) + ".png";
}

// 30 bones with two displays each; "run" loops over 60 frames with five key
// frames per bone (eased, changing display, a frame event on every fifth
// bone), after a blend of 6 frames.
kit::ArmatureSpec skeleton_spec(const std::string& name, int bones, int movements, int key_frames) {
  kit::ArmatureSpec spec;
  spec.name = name;
  for (int b = 0; b < bones; ++b) {
    kit::ArmatureBoneSpec bone;
    bone.name = "bone" + std::to_string(b);
    bone.transform.x = (b % 6) * 10.0;
    bone.transform.y = (b / 6) * 12.0;
    bone.z = b % 7;
    bone.displays = {{frame_name(b, 0), {}}, {frame_name(b, 1), {}}};
    spec.bones.push_back(bone);
  }
  for (int m = 0; m < movements; ++m) {
    kit::ArmatureMovementSpec movement;
    movement.name = m == 0 ? "run" : "move" + std::to_string(m);
    movement.duration = 60;
    movement.blend_duration = 6;
    movement.looping = true;
    movement.tween_easing = m % 10;
    for (int b = 0; b < bones; ++b) {
      kit::ArmatureMovementBoneSpec track;
      track.name = "bone" + std::to_string(b);
      for (int k = 0; k < key_frames; ++k) {
        kit::ArmatureFrameSpec f;
        f.frame_index = k * 59 / (key_frames - 1);
        f.transform.x = k * 1.5;
        f.transform.y = (k % 2) * 2.0;
        f.transform.skew_x = k * 0.1;
        f.transform.skew_y = -k * 0.1;
        f.transform.scale_x = 1.0 + k * 0.05;
        if (k % 3 == 1) f.transform.colour = std::array<double, 4>{255, 200, 180, 255};
        f.display_index = k % 2;
        f.tween_easing = k % 4;
        if (b % 5 == 0 && k == 2) f.event = "tick";
        track.frames.push_back(f);
      }
      movement.bones.push_back(track);
    }
    spec.movements.push_back(movement);
  }
  return spec;
}

ApkArchive archive_of(const kit::ZipWriter& zip) {
  ZipIndexResult result = build_zip_index(zip.finish());
  if (!result.archive) {
    std::fprintf(stderr, "bench package: %s\n", result.error.c_str());
    std::abort();
  }
  return std::move(*result.archive);
}

// A sheet with every bone's two frames.
void add_bone_sheet(kit::ZipWriter& zip, const std::string& base) {
  std::vector<kit::PlistFrameSpec> frames;
  for (int b = 0; b < kBones; ++b) {
    for (int d = 0; d < 2; ++d) {
      const float x = static_cast<float>((b * 2 + d) % 16 * 16);
      const float y = static_cast<float>((b * 2 + d) / 16 * 16);
      frames.push_back({frame_name(b, d), x, y, 16, 16, 0, 0, 16, 16, false});
    }
  }
  zip.add_asset(base + ".png", kit::png_solid(256, 64, {200, 120, 60, 255}), 0);
  zip.add_asset(base + ".plist", kit::sprite_sheet_plist(frames, base + ".png"));
}

// 20 running armatures under one root, one no-op callback each.
struct ArmatureScene {
  ArmatureScene() : store(package()) {
    load_sprite_sheet(store, "bones.plist");
    const auto read = parse_armature_file(kit::write_armature_file({{skeleton_spec("walker", kBones, 1, 5)}, {}}));
    store.armatures.changing()->emplace("walker", read.at(0).data);
    root = insert_node(game.nodes, Node{});
    for (int i = 0; i < kArmatures; ++i) {
      const ArmatureNodes made = make_armature_node(game.nodes, store, "walker", 105 + i);
      Node* holder = game.nodes.resolve(made.holder);
      holder->visible = true;
      holder->position = Vec2{static_cast<float>(i % 5 * 110), static_cast<float>(i / 5 * 80)};
      add_child(game.nodes, root, made.holder, -1, 0);
      Armature& armature = *std::get<ArmatureNodeContent>(game.nodes.resolve(made.armature)->node_content).armature;
      play_animation(armature, "run", -1);
      // Spread the armatures over the loop.
      for (int step = 0; step < i * 3; ++step) advance_armature(armature, kGameStep);
      set_armature_event_callback(game, made.armature, [](Game&, NodeHandle, const ArmatureEvent&) {});
    }
  }
  static ApkArchive package() {
    kit::ZipWriter zip;
    add_bone_sheet(zip, "bones");
    return archive_of(zip);
  }

  Game game;
  AssetStore store;
  NodeHandle root;
};

void BM_ArmaturePass20x30(benchmark::State& state) {
  ArmatureScene scene;
  for (auto _ : state) armature_pass(scene.game);
  state.SetItemsProcessed(state.iterations() * kArmatures * kBones);
}
BENCHMARK(BM_ArmaturePass20x30)->Unit(benchmark::kMicrosecond);

void BM_ArmatureDraw20x30Recording(benchmark::State& state) {
  ArmatureScene scene;
  auto owned = std::make_unique<RecordingBackend>();
  RecordingBackend* rec = owned.get();
  rec->keep_vertices = false;
  rec->keep_log = false;
  SpriteBatch batch = new_sprite_batch(std::move(owned));
  TextureCache cache;
  const DrawContext context{scene.game.nodes, scene.store, batch, cache, &draw_armature_node};
  const PixelRect viewport{0, 0, 1280, 720};
  std::size_t draws = 0;
  for (auto _ : state) {
    rec->draws.clear();
    rec->viewports.clear();
    rec->scissors.clear();
    begin_frame(batch, viewport, kLogicalWidth, kLogicalHeight);
    draw_node_tree(context, scene.root, kIdentityTransform);
    end_frame(batch);
    draws += rec->draws.size();
    // The poses change every step, as in the game.
    state.PauseTiming();
    armature_pass(scene.game);
    state.ResumeTiming();
  }
  state.counters["draws_per_frame"] = static_cast<double>(draws) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * kArmatures * kBones);
}
BENCHMARK(BM_ArmatureDraw20x30Recording)->Unit(benchmark::kMicrosecond);

// ---- The loader ----

// The kit's package with nine large armature files (30 bones, 15 movements
// of 8 key frames per bone) and the 55 preloaded sounds (0.5 to 2 s tones).
const kit::Bytes& real_shaped_package() {
  static const kit::Bytes bytes = [] {
    kit::ZipWriter zip;
    kit::add_game_assets(zip);
    for (const std::string& name : kit::game_armature_names()) {
      zip.add_asset(name + ".ExportJson", kit::write_armature_file({{skeleton_spec(name, kBones, 15, 8)}, {}}));
    }
    std::size_t k = 0;
    for (const std::string_view sound : preload_sound_names) {
      const std::size_t frames = 22050 + (k++ % 4) * 22050;
      zip.add_asset(std::string(sound), kit::sine_ogg(44100, 2, frames, 330.0f + static_cast<float>(k) * 7.0f), 0);
    }
    return zip.finish();
  }();
  return bytes;
}

std::unique_ptr<Game> loading_game() {
  ZipIndexResult index = build_zip_index(real_shaped_package());
  if (!index.archive) std::abort();
  GameSetup setup;
  setup.assets = std::make_shared<AssetStore>(std::move(*index.archive));
  setup.backend = std::make_unique<RecordingBackend>();
  setup.open_audio = true;
  setup.seed_text = "1";
  setup.host.now = [] { return 0.0; };
  setup.host.drawable_size = [] { return std::array<float, 2>{1280.0f, 720.0f}; };
  return build_game(std::move(setup));
}

// The parts of one armature step on a file of that shape: the JSON parse
// and the records built from the parsed tree.
void BM_ArmatureFileJson(benchmark::State& state) {
  const std::string text = kit::write_armature_file({{skeleton_spec("x", kBones, 15, 8)}, {}});
  for (auto _ : state) benchmark::DoNotOptimize(parse_json(text));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ArmatureFileJson)->Unit(benchmark::kMillisecond);

void BM_ArmatureFileRecords(benchmark::State& state) {
  const std::string text = kit::write_armature_file({{skeleton_spec("x", kBones, 15, 8)}, {}});
  const auto root = parse_json(text);
  for (auto _ : state) benchmark::DoNotOptimize(read_armature_records(*root));
}
BENCHMARK(BM_ArmatureFileRecords)->Unit(benchmark::kMillisecond);

// The calling thread's CPU time in seconds.
double thread_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Each iteration loads everything into a fresh Game; its time is that of
// the longest single loader step (wall time, which the decoders started by
// earlier sound steps compete for on a busy machine; the counters also give
// the main thread's own CPU time of the longest steps).
void BM_LoaderWorstStep(benchmark::State& state) {
  // A device for the sound steps to start their decoders on.
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  double worst_armature = 0.0;
  double worst_sound = 0.0;
  double worst_cpu = 0.0;
  bool had_output = false;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<Game> game = loading_game();
    had_output = game->audio.has_output();
    restart_loader(*game, false);
    state.ResumeTiming();
    double worst = 0.0;
    while (game->loader.active) {
      const bool armature_step = game->loader.armature_index < 9;
      const double cpu_start = thread_seconds();
      const auto start = std::chrono::steady_clock::now();
      loader_step(*game);
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      worst_cpu = std::max(worst_cpu, thread_seconds() - cpu_start);
      worst = std::max(worst, seconds);
      double& kind = armature_step ? worst_armature : worst_sound;
      kind = std::max(kind, seconds);
    }
    state.SetIterationTime(worst);
    state.PauseTiming();
    game.reset();
    // Let the detached decoders finish before the next load.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    state.ResumeTiming();
  }
  state.counters["worst_armature_step_ms"] = worst_armature * 1e3;
  state.counters["worst_sound_step_ms"] = worst_sound * 1e3;
  state.counters["worst_step_cpu_ms"] = worst_cpu * 1e3;
  state.counters["audio_output"] = had_output ? 1.0 : 0.0;
  state.counters["armature_file_kb"] =
      static_cast<double>(kit::write_armature_file({{skeleton_spec("x", kBones, 15, 8)}, {}}).size()) / 1024.0;
}
BENCHMARK(BM_LoaderWorstStep)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
