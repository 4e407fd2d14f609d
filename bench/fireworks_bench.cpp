// The fireworks show at its fullest: eight launched fireworks and the
// result firework, all burning (their life topped up so that none ends), in
// a built run of the skin "firework_show". One game step alone, and one
// game step together with the CPU side of drawing the frame through the
// recording backend.
#include <benchmark/benchmark.h>

#include <memory>

#include "determinism/replay.hpp"
#include "game/play/entry.hpp"
#include "game/play/fireworks.hpp"
#include "game/play/states.hpp"
#include "game/scene_switch.hpp"
#include "render/recording_backend.hpp"

namespace {

using q::determinism::ReplayEvent;
using q::determinism::ReplayEventKind;
using q::determinism::ReplayRun;
using q::determinism::ReplaySetup;

std::unique_ptr<ReplayRun> full_show() {
  ReplaySetup setup;
  setup.save_values = q::determinism::pinned_skin(q::Skin::FireworkShow);
  ReplayEvent request;
  request.tick = 1;
  request.kind = ReplayEventKind::Request;
  request.request = q::cut_request(q::SceneTarget{q::Scene::Run});
  setup.script.push_back(request);
  auto run = std::make_unique<ReplayRun>(setup);
  run->run_until(100);
  q::Game& game = run->game();
  if (!q::play_scene(game).scene_built) return nullptr;
  for (int i = 0; i < 8; ++i) q::play::launch_firework(game);
  // The special result adds its firework beyond the eight.
  q::play::PlayScene& r = q::play_scene(game);
  r.play_state.kind = q::play::PlayStateKind::Flight;
  q::play::set_play_state(game, q::play::PlayState{q::play::PlayStateKind::Result, 5.0f, 89.0f, 90.0f});
  // Past the climb: every firework has burst and draws its particles.
  for (int i = 0; i < 45; ++i) run->tick();
  return run;
}

// Keeps every firework burning.
void top_up(q::Game& game) {
  for (q::play::Firework& f : q::play_scene(game).fireworks_show->fireworks) {
    if (f.life < 0.5f) f.life = f.total_life;
  }
}

bool full(const q::Game& game) {
  const auto& show = std::get<q::SceneOwner<q::play::PlayScene>>(game.scene.record)->fireworks_show;
  if (!show || show->fireworks.size() != 9) return false;
  for (const q::play::Firework& f : show->fireworks) {
    if (!f.burst) return false;
  }
  return true;
}

void BM_FullShowStep(benchmark::State& state) {
  auto run = full_show();
  if (!run || !full(run->game())) {
    state.SkipWithError("the show is not full");
    return;
  }
  q::Game& game = run->game();
  for (auto _ : state) {
    q::tick_game(game);
    top_up(game);
  }
  state.counters["fireworks"] = static_cast<double>(q::play_scene(game).fireworks_show->fireworks.size());
}
BENCHMARK(BM_FullShowStep)->Unit(benchmark::kMicrosecond);

void BM_FullShowStepAndDraw(benchmark::State& state) {
  auto run = full_show();
  if (!run || !full(run->game())) {
    state.SkipWithError("the show is not full");
    return;
  }
  q::Game& game = run->game();
  // The recording backend keeps nothing but the draws of the last frame.
  auto* recording = dynamic_cast<q::RecordingBackend*>(game.sprite_batch.backend.get());
  if (!recording) {
    state.SkipWithError("not the recording backend");
    return;
  }
  recording->keep_vertices = false;
  recording->keep_log = false;
  for (auto _ : state) {
    recording->draws.clear();
    q::tick_game(game);
    top_up(game);
    q::draw_game(game);
  }
  const q::Node* node = game.nodes.resolve(q::play_scene(game).fireworks_show->firework_triangles);
  state.counters["triangles"] =
      node ? static_cast<double>(std::get<q::TriangleListContent>(node->node_content).triangles.size()) : 0.0;
  state.counters["fireworks"] = static_cast<double>(q::play_scene(game).fireworks_show->fireworks.size());
}
BENCHMARK(BM_FullShowStepAndDraw)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
