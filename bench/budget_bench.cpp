// The frame budget on a package of the real one's size and shape
// (kit/full_size_package.hpp): the CPU time of each frame (tick_game, then
// draw through a recording backend that keeps nothing) over a whole run from
// the launch to the result, with its busiest frames; and the longest single
// step of the background loader. Each skin is one argument: 0
// "way_to_school", 1 "last_summer", 2 "firework_show".
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "assets/asset_store.hpp"
#include "assets/image.hpp"
#include "determinism/replay.hpp"
#include "game/create_game.hpp"
#include "game/game_lists.hpp"
#include "game/play/state.hpp"
#include "game/scene_services.hpp"
#include "game/scene_switch.hpp"
#include "kit/full_size_package.hpp"
#include "platform/window.hpp"
#include "render/recording_backend.hpp"
#include "render/texture_cache.hpp"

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
  return q::play_scene(run.game()).play_state.kind == q::play::PlayStateKind::Result;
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
    const q::play::PlayScene& p = q::play_scene(game);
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

// The median and the worst of a list of times.
struct Spread {
  double median = 0.0;
  double worst = 0.0;
};
Spread spread_of(std::vector<double> times) {
  if (times.empty()) return {};
  std::sort(times.begin(), times.end());
  return Spread{times[times.size() / 2], times.back()};
}

// "<prefix>cpu_median_us", "<prefix>cpu_max_us" and the same for the wall
// time, in microseconds.
void report_spreads(benchmark::State& state, const std::string& prefix, const std::vector<double>& cpu,
                    const std::vector<double>& wall) {
  const Spread c = spread_of(cpu);
  const Spread w = spread_of(wall);
  state.counters[prefix + "cpu_median_us"] = c.median;
  state.counters[prefix + "cpu_max_us"] = c.worst;
  state.counters[prefix + "wall_median_us"] = w.median;
  state.counters[prefix + "wall_max_us"] = w.worst;
}

// The frames per iteration and the median and worst CPU and wall time of
// the frames timed, in microseconds.
void report_frames(benchmark::State& state, const std::vector<double>& cpu, const std::vector<double>& wall) {
  state.counters["frames"] = static_cast<double>(cpu.size()) / static_cast<double>(state.iterations());
  report_spreads(state, "", cpu, wall);
}

// The loader's steps by their kind: the first armature step (the skin's
// sheet and the sheets' decoding start), the other eight, the 55 sound steps
// and the steps after them (the one that ends the loader, and any that
// finish the sheets' textures).
enum class LoaderStepKind { FirstArmature, Armature, Sound, End };
constexpr std::array<std::string_view, 4> kLoaderStepKinds{"first_armature", "armature", "sound", "end"};

LoaderStepKind loader_step_kind(const q::LoaderState& loader) {
  if (loader.armature_index == 0) return LoaderStepKind::FirstArmature;
  if (loader.armature_index < q::armature_files.size()) return LoaderStepKind::Armature;
  if (loader.sound_index < q::preload_sound_names.size()) return LoaderStepKind::Sound;
  return LoaderStepKind::End;
}

// Times per kind of step: the main thread's CPU time and the wall time.
struct StepTimes {
  std::array<std::vector<double>, 4> cpu;
  std::array<std::vector<double>, 4> wall;
  void add(LoaderStepKind kind, double cpu_us, double wall_us) {
    cpu[static_cast<std::size_t>(kind)].push_back(cpu_us);
    wall[static_cast<std::size_t>(kind)].push_back(wall_us);
  }
  // "<kind>_cpu_median_us", "<kind>_cpu_max_us", the same for the wall time,
  // and "all_..." over every step.
  void report(benchmark::State& state) const {
    std::vector<double> all_cpu;
    std::vector<double> all_wall;
    for (std::size_t k = 0; k < kLoaderStepKinds.size(); ++k) {
      report_spreads(state, std::string(kLoaderStepKinds[k]) + "_", cpu[k], wall[k]);
      all_cpu.insert(all_cpu.end(), cpu[k].begin(), cpu[k].end());
      all_wall.insert(all_wall.end(), wall[k].begin(), wall[k].end());
    }
    report_spreads(state, "all_", all_cpu, all_wall);
  }
};

// A fresh game on the full-size package, on its title, with an audio output
// (SDL's dummy driver) so that the sound steps read and start their
// decoding; nothing is cached yet.
std::unique_ptr<q::Game> full_size_title_game(const q::kit::Bytes& package, q::Skin skin) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  q::GameSetup g;
  g.assets = std::make_shared<q::AssetStore>(std::move(*q::build_zip_index(package).archive));
  g.backend = quiet_backend();
  g.open_audio = true;
  g.save_store.values = q::determinism::pinned_skin(skin);
  g.host.now = [] { return 0.0; };
  g.host.drawable_size = [] { return std::array<float, 2>{1280.0f, 720.0f}; };
  return q::build_game(std::move(g));
}

// Waits out the rest of a 1/60 s frame begun at `start_us`: the workers
// started so far decode meanwhile, as in the game.
void rest_of_frame(double start_us) {
  const auto left = static_cast<int>(16667.0 - (wall_microseconds() - start_us));
  std::this_thread::sleep_for(std::chrono::microseconds(std::max(0, left)));
}

// The main thread's CPU time and the wall time of every step of the loader,
// from its restart on the title until it and the sheets' textures are done,
// one step per 1/60 s, by kind of step (median and worst), one fresh game
// per iteration.
void BM_FullSizeLoaderSteps(benchmark::State& state) {
  StepTimes times;
  double longest = 0.0;
  std::size_t steps = 0;
  std::size_t longest_index = 0;
  const q::kit::Bytes package = q::kit::full_size_package();
  // Each step's times to the standard error when QUISTRAL_LOG_STEPS is set.
  const bool log_steps = std::getenv("QUISTRAL_LOG_STEPS") != nullptr;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<q::Game> game = full_size_title_game(package, static_cast<q::Skin>(state.range(0)));
    q::restart_loader(*game, false);
    state.ResumeTiming();
    std::size_t step = 0;
    while (game->loader.active) {
      const LoaderStepKind kind = loader_step_kind(game->loader);
      const double t0 = wall_microseconds();
      const double c0 = thread_cpu_microseconds();
      q::loader_step(*game);
      const double cpu = thread_cpu_microseconds() - c0;
      const double wall = wall_microseconds() - t0;
      times.add(kind, cpu, wall);
      if (log_steps) std::fprintf(stderr, "step %zu cpu %.0f wall %.0f\n", step, cpu, wall);
      if (wall > longest) longest_index = step;
      longest = std::max(longest, wall);
      ++step;
      rest_of_frame(t0);
    }
    steps += step;
    state.PauseTiming();
    if (!game->audio.has_output()) state.SkipWithError("no audio output");
    game.reset();
    state.ResumeTiming();
  }
  times.report(state);
  state.counters["steps"] = static_cast<double>(steps) / static_cast<double>(state.iterations());
  // The longest step's place in the loader's order (from 0).
  state.counters["longest_step_index"] = static_cast<double>(longest_index);
  state.counters["package_mib"] = static_cast<double>(package.size()) / (1 << 20);
}
BENCHMARK(BM_FullSizeLoaderSteps)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(5);

// Whether the title is still loading: its loader runs, or a sheet decoded
// ahead still waits for its texture.
bool loading(const q::Game& game) {
  return game.loader.active || q::first_picture_ahead(game.texture_cache);
}

// The title's frames while it loads, on the full-size package with an audio
// output: each frame one game step and the draw through a recording backend
// (which keeps the textures' pixels in the process, as a software renderer
// does), one frame per 1/60 s; the main thread's CPU time and the wall time
// of each (median and worst). The title's build and its first draw are
// start-up and come before.
void BM_FullSizeTitleLoadingFrames(benchmark::State& state) {
  std::vector<double> cpu;
  std::vector<double> wall;
  const q::kit::Bytes package = q::kit::full_size_package();
  const bool log_steps = std::getenv("QUISTRAL_LOG_STEPS") != nullptr;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<q::Game> game = full_size_title_game(package, static_cast<q::Skin>(state.range(0)));
    q::draw_game(*game);
    forget_frame(*game);
    state.ResumeTiming();
    while (loading(*game)) {
      const double t0 = wall_microseconds();
      const double c0 = thread_cpu_microseconds();
      q::tick_game(*game);
      q::draw_game(*game);
      cpu.push_back(thread_cpu_microseconds() - c0);
      wall.push_back(wall_microseconds() - t0);
      if (log_steps) std::fprintf(stderr, "frame %zu cpu %.0f wall %.0f\n", cpu.size(), cpu.back(), wall.back());
      forget_frame(*game);
      rest_of_frame(t0);
    }
    state.PauseTiming();
    game.reset();
    state.ResumeTiming();
  }
  report_frames(state, cpu, wall);
}
BENCHMARK(BM_FullSizeTitleLoadingFrames)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same frames in the game's own window and GL context (Mesa's software
// renderer without a GPU), the textures' rows uploaded for real: each frame
// one game step, the draw and a glFinish, from the frame after the title's
// first draw until loading is over; the window presents each one.
void BM_FullSizeTitleLoadingFramesGl(benchmark::State& state) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  const q::kit::Bytes package = q::kit::full_size_package();
  std::vector<double> cpu;
  std::vector<double> wall;
  // One frame as the shell calls it: update, then draw; the game is stepped
  // once per frame whatever the clock says.
  class TimedFrames final : public q::WindowEvents {
   public:
    TimedFrames(q::WindowShell& shell, std::unique_ptr<q::WindowEvents> game, std::vector<double>& cpu,
                std::vector<double>& wall)
        : shell_(shell), game_(std::move(game)), cpu_(cpu), wall_(wall) {}
    void update() override {
      t0_ = wall_microseconds();
      c0_ = thread_cpu_microseconds();
      // The first frame only draws the freshly built title: start-up.
      if (frame_ > 0) q::tick_game(game());
    }
    void draw() override {
      q::draw_game(game());
      glFinish();
      if (frame_++ > 0) {
        cpu_.push_back(thread_cpu_microseconds() - c0_);
        wall_.push_back(wall_microseconds() - t0_);
        if (std::getenv("QUISTRAL_LOG_STEPS") != nullptr) {
          std::fprintf(stderr, "gl frame %d cpu %.0f wall %.0f\n", frame_ - 1, cpu_.back(), wall_.back());
        }
      }
      if (!loading(game())) shell_.request_quit();
    }
    void resize(int width, int height) override { game_->resize(width, height); }

   private:
    q::Game& game() { return static_cast<q::Game&>(*game_); }
    q::WindowShell& shell_;
    std::unique_ptr<q::WindowEvents> game_;
    std::vector<double>& cpu_;
    std::vector<double>& wall_;
    double t0_ = 0.0;
    double c0_ = 0.0;
    int frame_ = 0;
  };
  for (auto _ : state) {
    auto assets = std::make_shared<q::AssetStore>(std::move(*q::build_zip_index(package).archive));
    q::SaveStore store;
    store.values = q::determinism::pinned_skin(static_cast<q::Skin>(state.range(0)));
    q::WindowConfig config;
    config.title = "QUISTRAL!!";
    config.samples = 4;
    config.swap_interval = 1;
    const bool ran = q::run_window(config, [&](q::WindowShell& s) {
      return std::make_unique<TimedFrames>(s, q::create_game(s, std::move(store), assets), cpu, wall);
    });
    if (!ran) state.SkipWithError("no window");
  }
  report_frames(state, cpu, wall);
}
BENCHMARK(BM_FullSizeTitleLoadingFramesGl)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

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
