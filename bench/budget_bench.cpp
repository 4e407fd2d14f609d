// The frame budget on a package of the real one's size and shape
// (kit/full_size_package.hpp): the CPU time of each frame (tick_game, then
// draw through a recording backend that keeps nothing) over a whole run from
// the launch to the result, with its busiest frames; and the longest single
// step of the background loader. Each skin is one argument: 0
// "way_to_school", 1 "last_summer", 2 "firework_show".
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

#include "assets/asset_store.hpp"
#include "assets/image.hpp"
#include "determinism/replay.hpp"
#include "game/create_game.hpp"
#include "game/game_lists.hpp"
#include "game/scene_services.hpp"
#include "game/scene_switch.hpp"
#include "kit/full_size_package.hpp"
#include "render/recording_backend.hpp"

namespace {

using q::determinism::ReplayRun;
using q::determinism::ReplaySetup;

double wall_microseconds() {
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double thread_cpu_microseconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

std::unique_ptr<q::RenderBackend> quiet_backend() {
  auto backend = std::make_unique<q::RecordingBackend>();
  backend->keep_log = false;
  backend->keep_vertices = false;
  return backend;
}

using q::determinism::kLaunchTick;

// The title's ticks before the run is asked for, as a player's START comes
// after the title's loader has ended (65 steps, one a tick).
constexpr int kTitleTicks = 120;

// The run of flight_bench (45 degrees, the power 100: the longest flight,
// through the cast) on the full-size package, after the title.
ReplaySetup full_size_run(std::int64_t skin) {
  ReplaySetup setup = q::determinism::launched_run(static_cast<q::Skin>(skin));
  for (q::determinism::ReplayEvent& e : setup.script) e.tick += kTitleTicks;
  setup.package = q::kit::full_size_package();
  setup.backend = quiet_backend;
  return setup;
}

// What the recording backend noted of the frame just drawn (its draws,
// viewports and scissors, which it would otherwise keep for the whole run)
// is dropped, so that no frame pays for the growth of those lists.
void forget_frame(q::Game& game) {
  auto& backend = static_cast<q::RecordingBackend&>(*game.sprite_batch.backend);
  backend.draws.clear();
  backend.viewports.clear();
  backend.scissors.clear();
}

bool in_result(ReplayRun& run) {
  return q::play_scene(run.game()).play_state.kind == q::PlayStateKind::Result;
}

// Frame CPU times from the launch to the result. A frame that makes a
// texture (a picture uploaded on its first draw, such as a label's, or
// decoded there when nothing decoded it ahead) is counted apart, as are the
// title's frames (its loader's steps among them) and the run's frames before
// the launch (its opening and loading). The sheets' decoding workers run
// meanwhile on other threads; only this thread's time counts.
void BM_FullSizeRunFrames(benchmark::State& state) {
  std::vector<double> frames;
  double worst_title = 0.0;
  double worst_before_launch = 0.0;
  double worst_first_draw = 0.0;
  double worst_tick = 0.0;
  double worst_draw = 0.0;
  double first_draw_frames = 0.0;
  double hits = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    auto run = std::make_unique<ReplayRun>(full_size_run(state.range(0)));
    q::Game& game = run->game();
    const auto& backend = static_cast<const q::RecordingBackend&>(*game.sprite_batch.backend);
    state.ResumeTiming();
    while (run->ticks() < kTitleTicks) {
      const double t0 = thread_cpu_microseconds();
      run->tick();
      q::draw_game(game);
      if (run->ticks() > 1) worst_title = std::max(worst_title, thread_cpu_microseconds() - t0);
      forget_frame(game);
    }
    while (run->ticks() < kTitleTicks + kLaunchTick - 1) {
      const double t0 = thread_cpu_microseconds();
      run->tick();
      q::draw_game(game);
      worst_before_launch = std::max(worst_before_launch, thread_cpu_microseconds() - t0);
      forget_frame(game);
    }
    while (!in_result(*run) && run->ticks() < kTitleTicks + 20000) {
      const std::size_t textures = backend.textures.size();
      const double t0 = thread_cpu_microseconds();
      run->tick();
      const double t1 = thread_cpu_microseconds();
      q::draw_game(game);
      const double t2 = thread_cpu_microseconds();
      forget_frame(game);
      if (backend.textures.size() != textures) {
        worst_first_draw = std::max(worst_first_draw, t2 - t0);
        first_draw_frames += 1.0;
        continue;
      }
      frames.push_back(t2 - t0);
      if (t2 - t0 >= worst_tick + worst_draw) {
        worst_tick = t1 - t0;
        worst_draw = t2 - t1;
      }
    }
    if (!in_result(*run)) state.SkipWithError("no result");
    const q::PlayScene& p = q::play_scene(game);
    hits += static_cast<double>(p.tomoki_sakuraba_hits + p.block_count);
    state.PauseTiming();
    run.reset();
    state.ResumeTiming();
  }
  std::sort(frames.begin(), frames.end());
  if (frames.empty()) return;
  double sum = 0.0;
  for (const double f : frames) sum += f;
  const auto runs = static_cast<double>(state.iterations());
  state.counters["frames"] = static_cast<double>(frames.size()) / runs;
  state.counters["reactions"] = hits / runs;
  state.counters["mean_frame_us"] = sum / static_cast<double>(frames.size());
  state.counters["p99_frame_us"] = frames[frames.size() * 99 / 100];
  state.counters["max_frame_us"] = frames.back();
  state.counters["max_frame_tick_us"] = worst_tick;
  state.counters["max_frame_draw_us"] = worst_draw;
  state.counters["first_draw_frames"] = first_draw_frames / runs;
  state.counters["worst_first_draw_frame_us"] = worst_first_draw;
  // The title's first frame, which builds and draws it, is start-up.
  state.counters["worst_title_frame_us"] = worst_title;
  state.counters["worst_opening_frame_us"] = worst_before_launch;
}
BENCHMARK(BM_FullSizeRunFrames)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);

// The wall time of every step of the loader (what the main thread waits
// for), from its restart on the title to its end, one step per 1/60 s, with
// an audio output (SDL's dummy driver) so that the sound steps read and
// start their decoding; one fresh game per iteration so that nothing is
// cached yet.
void BM_FullSizeLoaderSteps(benchmark::State& state) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  double longest = 0.0;
  double longest_cpu = 0.0;
  double longest_armature = 0.0;
  double longest_sound = 0.0;
  std::size_t steps = 0;
  std::size_t longest_index = 0;
  const q::kit::Bytes package = q::kit::full_size_package();
  for (auto _ : state) {
    state.PauseTiming();
    q::GameSetup g;
    g.assets = std::make_shared<q::AssetStore>(std::move(*q::build_zip_index(package).archive));
    g.backend = quiet_backend();
    g.open_audio = true;
    g.save_store.values = q::determinism::pinned_skin(static_cast<q::Skin>(state.range(0)));
    g.host.now = [] { return 0.0; };
    g.host.drawable_size = [] { return std::array<float, 2>{1280.0f, 720.0f}; };
    std::unique_ptr<q::Game> game = q::build_game(std::move(g));
    q::restart_loader(*game, false);
    state.ResumeTiming();
    while (game->loader.active) {
      const bool armature = game->loader.armature_index < q::armature_files.size();
      const double t0 = wall_microseconds();
      const double c0 = thread_cpu_microseconds();
      q::loader_step(*game);
      const double t = wall_microseconds() - t0;
      longest_cpu = std::max(longest_cpu, thread_cpu_microseconds() - c0);
      if (t > longest) longest_index = steps;
      longest = std::max(longest, t);
      (armature ? longest_armature : longest_sound) = std::max(armature ? longest_armature : longest_sound, t);
      ++steps;
      // One step per frame, as in the game: the workers started so far
      // decode meanwhile.
      std::this_thread::sleep_until(std::chrono::steady_clock::now() +
                                    std::chrono::microseconds(std::max(0, 16667 - static_cast<int>(t))));
    }
    state.PauseTiming();
    if (!game->audio.has_output()) state.SkipWithError("no audio output");
    game.reset();
    state.ResumeTiming();
  }
  state.counters["steps"] = static_cast<double>(steps) / static_cast<double>(state.iterations());
  // The longest step's place in the loader's order (from 0).
  state.counters["longest_step_index"] = static_cast<double>(longest_index % (steps / state.iterations()));
  state.counters["package_mib"] = static_cast<double>(package.size()) / (1 << 20);
  state.counters["longest_step_us"] = longest;
  // The main thread's own time in the longest step, without the waits for a
  // core that the decoding workers it started compete for.
  state.counters["longest_step_cpu_us"] = longest_cpu;
  state.counters["longest_armature_step_us"] = longest_armature;
  state.counters["longest_sound_step_us"] = longest_sound;
}
BENCHMARK(BM_FullSizeLoaderSteps)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(5);

// The first draw of a sprite sheet's picture: reading it from the package,
// decoding it and premultiplying it (before the upload).
void BM_FullSizeSheetDecode(benchmark::State& state) {
  const q::ApkArchive archive = *q::build_zip_index(q::kit::full_size_package()).archive;
  const std::optional<q::Bytes> png = q::archive_read(archive, "merge.png");
  if (!png) {
    state.SkipWithError("no sheet");
    return;
  }
  double decode = 0.0;
  double premultiply = 0.0;
  for (auto _ : state) {
    const double t0 = thread_cpu_microseconds();
    std::optional<q::DecodedImage> image = q::decode_image_rgba(*png);
    const double t1 = thread_cpu_microseconds();
    if (!image) state.SkipWithError("undecodable");
    q::premultiply_rgba(image->pixels);
    premultiply += thread_cpu_microseconds() - t1;
    decode += t1 - t0;
    benchmark::DoNotOptimize(image->pixels.data());
  }
  state.counters["decode_us"] = decode / static_cast<double>(state.iterations());
  state.counters["premultiply_us"] = premultiply / static_cast<double>(state.iterations());
  state.counters["file_mib"] = static_cast<double>(png->size()) / (1 << 20);
}
BENCHMARK(BM_FullSizeSheetDecode)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
