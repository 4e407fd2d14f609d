// The run: building its scene graph (it runs inside one game step), and a
// steady game step of the built run in its start state together with the
// CPU side of drawing it through the recording backend. Each skin is one
// argument: 0 "way_to_school", 1 "last_summer", 2 "firework_show".
#include <benchmark/benchmark.h>

#include <memory>

#include "determinism/replay.hpp"
#include "game/play/construction.hpp"
#include "game/scene_switch.hpp"

namespace {

using q::determinism::ReplayEvent;
using q::determinism::ReplayEventKind;
using q::determinism::ReplayRun;
using q::determinism::ReplaySetup;

std::unique_ptr<ReplayRun> run_in_skin(std::int64_t skin) {
  ReplaySetup setup;
  setup.save_values = q::determinism::pinned_skin(static_cast<q::Skin>(skin));
  ReplayEvent request;
  request.tick = 1;
  request.kind = ReplayEventKind::Request;
  request.request = q::cut_request(q::SceneTarget{q::Scene::Run});
  setup.script.push_back(request);
  return std::make_unique<ReplayRun>(setup);
}

void BM_BuildPlayScene(benchmark::State& state) {
  auto run = run_in_skin(state.range(0));
  // Loads the sheets and armatures once; every build afterwards reads them
  // from the caches, as a run's build does.
  run->run_until(70);
  q::Game& game = run->game();
  if (!q::play_scene(game).scene_built) state.SkipWithError("the run was not built");
  std::size_t nodes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    q::switch_scene(game, q::SceneTarget{q::Scene::Run});
    state.ResumeTiming();
    q::play::build_play_scene(game);
    benchmark::DoNotOptimize(q::play_scene(game).pause_menu);
  }
  nodes = q::live_node_handles(game.nodes).size();
  state.counters["nodes"] = static_cast<double>(nodes);
}
BENCHMARK(BM_BuildPlayScene)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// One frame of the built run waiting in its start state: tick_game, then
// draw with the recording backend.
void BM_SteadyRunFrame(benchmark::State& state) {
  auto run = run_in_skin(state.range(0));
  run->run_until(100);
  q::Game& game = run->game();
  if (q::play_scene(game).play_state.kind != q::play::PlayStateKind::Start)
    state.SkipWithError("not in the start state");
  for (auto _ : state) {
    q::tick_game(game);
    q::draw_game(game);
  }
}
BENCHMARK(BM_SteadyRunFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_SteadyRunTick(benchmark::State& state) {
  auto run = run_in_skin(state.range(0));
  run->run_until(100);
  q::Game& game = run->game();
  for (auto _ : state) q::tick_game(game);
}
BENCHMARK(BM_SteadyRunTick)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_SteadyRunDraw(benchmark::State& state) {
  auto run = run_in_skin(state.range(0));
  run->run_until(100);
  q::Game& game = run->game();
  for (auto _ : state) q::draw_game(game);
}
BENCHMARK(BM_SteadyRunDraw)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
