// The title's steps during the letters' flight out and the menu's fly-in, on
// the placeholder package: each iteration starts a game, runs the loading
// display to the start of the flight out, then times every step until the
// intro is over (the build of the menu and the reveal of the background
// included). The iteration's time is its worst step in thread CPU time:
// "title" times the title step alone, "game" the whole game step around it.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <memory>

#include "assets/asset_store.hpp"
#include "game/armature_pass.hpp"
#include "game/create_game.hpp"
#include "game/focus.hpp"
#include "game/game.hpp"
#include "game/scene_services.hpp"
#include "game/scene_switch.hpp"
#include "game/title/entry.hpp"
#include "game/title/state.hpp"
#include "kit/game_package.hpp"
#include "node/action_pass.hpp"
#include "render/recording_backend.hpp"

namespace {

double thread_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

const q::kit::Bytes& package() {
  static const q::kit::Bytes bytes = q::kit::game_package();
  return bytes;
}

std::unique_ptr<q::Game> title_game() {
  auto archive = q::build_zip_index(package());
  q::GameSetup setup;
  setup.assets = std::make_shared<q::AssetStore>(std::move(*archive.archive));
  setup.backend = std::make_unique<q::RecordingBackend>();
  setup.open_audio = false;
  setup.seed_text = "7";
  return q::build_game(std::move(setup));
}

// One game step as the frame loop runs it, the title step timed on its own.
double timed_step(q::Game& game, bool title_only) {
  if (!title_only) {
    const double start = thread_seconds();
    q::tick_game(game);
    return thread_seconds() - start;
  }
  ++game.steps_run;
  q::action_pass(game.nodes, game);
  q::armature_pass(game);
  q::loader_step(game);
  const double start = thread_seconds();
  q::step_title_scene(game);
  const double elapsed = thread_seconds() - start;
  q::refresh_focus(game);
  q::take_up_scene_request(game);
  return elapsed;
}

void BM_WorstTitleStep(benchmark::State& state) {
  const bool title_only = state.range(0) == 1;
  double worst_of_all = 0.0;
  int steps_timed = 0;
  for (auto _ : state) {
    auto game = title_game();
    while (q::title_scene(*game).state != q::TitlePhase::LoadingDone) q::tick_game(*game);
    double worst = 0.0;
    steps_timed = 0;
    while (!q::title_scene(*game).intro_done) {
      worst = std::max(worst, timed_step(*game, title_only));
      ++steps_timed;
    }
    worst_of_all = std::max(worst_of_all, worst);
    state.SetIterationTime(worst);
  }
  // 82 steps of the flight out and 51 of the fly-in.
  if (steps_timed != 133) state.SkipWithError("the flight out and the fly-in took other steps");
  state.counters["worst_us"] = worst_of_all * 1e6;
  state.counters["steps"] = steps_timed;
}
BENCHMARK(BM_WorstTitleStep)
    ->ArgName("title_only")
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(30);

}  // namespace

BENCHMARK_MAIN();
