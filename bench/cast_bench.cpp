// The cast: cast_step over the whole cast with every member placed ahead of
// the flyer, and a busy game step of a run in flight (the game's tick with
// the cast's calls and armatures, then the cast's step as the flight makes
// it) while members react one after the other.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "base/game_step.hpp"
#include "determinism/replay.hpp"
#include "game/play/aerial_crash.hpp"
#include "game/play/cast.hpp"
#include "game/play/entry.hpp"
#include "game/scene_switch.hpp"
#include "node/action_pass.hpp"

namespace {

using q::determinism::ReplayEvent;
using q::determinism::ReplayEventKind;
using q::determinism::ReplayRun;
using q::determinism::ReplaySetup;

// A built run held in flight: its own flight step stays out, the benchmark
// moves the flyer.
std::unique_ptr<ReplayRun> run_in_flight() {
  ReplaySetup setup;
  setup.save_values = q::determinism::pinned_skin(q::Skin::WayToSchool);
  ReplayEvent request;
  request.tick = 1;
  request.kind = ReplayEventKind::Request;
  request.request = q::cut_request(q::SceneTarget{q::Scene::Run});
  setup.script.push_back(request);
  auto run = std::make_unique<ReplayRun>(setup);
  run->run_until(70);
  q::Game& game = run->game();
  q::play::PlayScene& p = q::play_scene(game);
  q::stop_all_actions(game.nodes, p.play_root);
  p.play_state.kind = q::play::PlayStateKind::Flight;
  q::play::Demonstration held;
  held.frozen = true;
  p.demonstration = held;
  p.base_step = q::kGameStep;
  p.special_mode = q::play::SpecialMode::None;
  p.tap_result = q::play::TapResult::Waiting;
  p.cff_spent = true;
  p.crash_gauge = 100.0f;
  p.falling_crashes_left = 3;
  p.aerial_crash_ready = true;
  p.aerial_crash_idle = true;
  p.velocity = q::Vec2{8.0f, -1.0f};
  p.height = 0.6f;
  q::play::refill_cast_queue(game);
  return run;
}

void cast_pass(q::Game& game) {
  q::play::PlayScene& p = q::play_scene(game);
  if (p.approach_counter > 0) {
    p.approach_counter = 0;
    if (q::Node* n = game.nodes.resolve(p.approach_lines)) {
      if (auto* list = std::get_if<q::TriangleListContent>(&n->node_content)) list->triangles.clear();
    }
  } else {
    p.approach_counter += 1;
  }
  for (std::size_t i = 0; i < p.cast.size(); ++i) {
    q::play::cast_step(game, i, p.distance, p.height);
    q::play::requeue_passed_member(game, i);
  }
}

void BM_CastStepEveryMemberPlaced(benchmark::State& state) {
  auto run = run_in_flight();
  q::Game& game = run->game();
  q::play::PlayScene& p = q::play_scene(game);
  // Within 20 units of 70: the seven members stand at 10 to 70.
  p.distance = 50.0f;
  for (std::size_t i = 0; i < p.cast.size(); ++i) q::play::spawn_cast_member(game);
  // Every member ahead and within the approach lines' reach, none hit.
  p.distance = 2.0f;
  p.height = 5.0f;
  for (auto _ : state) {
    cast_pass(game);
    benchmark::DoNotOptimize(p.cast.front().outer_node);
  }
  state.counters["placed"] = static_cast<double>(p.cast.size() - p.cast_queue.size());
}
BENCHMARK(BM_CastStepEveryMemberPlaced)->Unit(benchmark::kMicrosecond);

// The whole step: tick_game (actions, armatures, the cast's calls) and the
// cast's part of the flight step, with reactions under way and taps.
void BM_BusyFlightStep(benchmark::State& state) {
  auto run = run_in_flight();
  q::Game& game = run->game();
  q::play::PlayScene& p = q::play_scene(game);
  p.special_flags = {true, true, false, false};
  std::uint64_t steps = 0;
  for (auto _ : state) {
    run->tick();
    float dt = q::kGameStep;
    if (p.slow_steps > 0.0f) {
      p.slow_steps -= 1.0f;
      dt = std::fmin(p.slow_step, q::kGameStep);
    }
    if (p.velocity.x < 4.0f) p.velocity = q::Vec2{8.0f, -1.0f};
    p.distance += p.velocity.x * dt;
    p.height = 0.6f;
    if (p.tap_window > 0.0f && p.tap_result == q::play::TapResult::Waiting) {
      p.tap_window -= q::kGameStep;
      if (p.tap_window <= 0.0f) {
        p.tap_window = 0.0f;
        p.tap_result = q::play::TapResult::Expired;
      }
    }
    q::play::spawn_cast_member(game);
    cast_pass(game);
    q::play::update_crash_gauge(game, true, p.velocity.y < 0.0f, q::kGameStep);
    if (++steps % 50 == 0) q::play::tap_in_flight(game);
  }
  state.counters["distance"] = p.distance;
  state.counters["hits"] = static_cast<double>(p.tomoki_sakuraba_hits + p.block_count);
}
BENCHMARK(BM_BusyFlightStep)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
