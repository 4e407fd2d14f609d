// The flight: one flight step of the whole built run scene (the HUD, the
// backgrounds, the zoom and the cast's calls included), and a whole headless
// run through the replay harness from the launch to the result, reported in
// game ticks per second.
#include <benchmark/benchmark.h>

#include <memory>

#include "determinism/replay.hpp"
#include "game/play/flight.hpp"
#include "game/scene_switch.hpp"

namespace {

using q::determinism::ReplayRun;
using q::determinism::ReplaySetup;

// A run launched at 45 degrees with the power 100.
ReplaySetup launch_setup(std::int64_t skin) {
  return q::determinism::launched_run(static_cast<q::Skin>(skin));
}

constexpr int kLaunchTick = q::determinism::kLaunchTick;
constexpr int kFlightTick = 240;

bool in_result(ReplayRun& run) {
  return q::play_scene(run.game()).play_state.kind == q::play::PlayStateKind::Result;
}

// play_step alone, over the flight's climb, descent and bounces: when the
// bounces have taken most of the speed the flight goes back to where it
// stood a few steps after the launch.
void BM_FlightStep(benchmark::State& state) {
  ReplayRun run(launch_setup(state.range(0)));
  run.run_until(kFlightTick);
  q::Game& game = run.game();
  q::play::PlayScene& r = q::play_scene(game);
  if (r.play_state.kind != q::play::PlayStateKind::Flight) state.SkipWithError("not in flight");
  const q::Vec2 velocity = r.velocity;
  const float distance = r.distance;
  const float height = r.height;
  for (auto _ : state) {
    q::play::play_step(game);
    if (r.velocity.x < 1.0f) {
      r.velocity = velocity;
      r.distance = distance;
      r.height = height;
    }
  }
  state.counters["distance"] = static_cast<double>(r.distance);
}
BENCHMARK(BM_FlightStep)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// Whole game ticks (actions, armatures, the scene step, the pending switch)
// from the launch to the result.
void BM_HeadlessRunFromLaunchToResult(benchmark::State& state) {
  std::int64_t ticks = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto run = std::make_unique<ReplayRun>(launch_setup(state.range(0)));
    run->run_until(kLaunchTick - 1);
    state.ResumeTiming();
    while (!in_result(*run) && run->ticks() < 20000) {
      run->tick();
      ++ticks;
    }
    if (!in_result(*run)) state.SkipWithError("no result");
    state.PauseTiming();
    run.reset();
    state.ResumeTiming();
  }
  state.counters["ticks_per_second"] = benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kIsRate);
  state.counters["ticks_per_run"] = benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_HeadlessRunFromLaunchToResult)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
