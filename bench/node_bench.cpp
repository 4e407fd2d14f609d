// The node tree per step: the action pass over many running nodes (with its
// heap allocations counted), world transforms of a deep tree, and inserting
// and removing a whole tree in the arena.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "assets/asset_store.hpp"
#include "game/create_game.hpp"
#include "game/game.hpp"
#include "kit/zip_writer.hpp"
#include "node/action_pass.hpp"
#include "node/node_arena.hpp"
#include "render/recording_backend.hpp"

// ---- Heap allocation counter ----

namespace {

std::atomic<std::uint64_t> g_allocations{0};

void* counted_alloc(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (size == 0) size = 1;
  void* p = std::malloc(size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

void* counted_aligned_alloc(std::size_t size, std::align_val_t align) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  const auto a = static_cast<std::size_t>(align);
  std::size_t rounded = (size + a - 1) / a * a;
  if (rounded == 0) rounded = a;
  void* p = std::aligned_alloc(a, rounded);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

}  // namespace

void* operator new(std::size_t size) {
  return counted_alloc(size);
}
void* operator new[](std::size_t size) {
  return counted_alloc(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return counted_alloc(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return counted_alloc(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new(std::size_t size, std::align_val_t align) {
  return counted_aligned_alloc(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align) {
  return counted_aligned_alloc(size, align);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}

namespace {

using namespace q;

constexpr int kNodeCount = 10000;

// A Game over an empty package with the recording backend, no audio.
std::unique_ptr<Game> bench_game() {
  auto archive = build_zip_index(kit::ZipWriter{}.finish());
  GameSetup setup;
  setup.assets = std::make_shared<AssetStore>(std::move(*archive.archive));
  setup.backend = std::make_unique<RecordingBackend>();
  setup.open_audio = false;
  setup.seed_text = "42";
  setup.host.now = [] { return 1700000000.0; };
  setup.host.drawable_size = [] { return std::array<float, 2>{1280.0f, 720.0f}; };
  setup.host.request_quit = [] {};
  return build_game(std::move(setup));
}

// Move, fade and scale there and back, forever.
Action endless_move_fade_scale(int i) {
  std::vector<Action> parts;
  const float d = 0.5f + static_cast<float>(i % 7) * 0.1f;
  parts.push_back(make_move_by(d, Vec2{20.0f, 10.0f}));
  parts.push_back(make_fade_to(d, 80));
  parts.push_back(make_scale_to(d, Vec2{1.5f, 0.75f}));
  parts.push_back(make_move_by(d, Vec2{-20.0f, -10.0f}));
  parts.push_back(make_fade_to(d, 255));
  parts.push_back(make_scale_to(d, Vec2{1.0f, 1.0f}));
  return make_repeat_forever(make_sequence(std::move(parts)));
}

// Children of one root (10,000 unless varied), each running the endless
// sequence (or, for comparison, one long MoveBy); the pass runs over the
// arena on its own (nothing it queues calls back).
void BM_ActionPass(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const bool single_move = state.range(1) != 0;
  std::unique_ptr<Game> game = bench_game();
  NodeArena arena;
  const NodeHandle root = insert_node(arena, Node{});
  for (int i = 0; i < count; ++i) {
    Node node;
    node.position = Vec2{static_cast<float>(i % 100), static_cast<float>(i / 100)};
    const NodeHandle h = insert_node(arena, std::move(node));
    add_child(arena, root, h, -1, 0);
    run_action(arena, h, single_move ? make_move_by(1.0e6f, Vec2{1.0f, 1.0f}) : endless_move_fade_scale(i));
  }
  // Into the steady state: every sequence has started and capacities settled.
  for (int i = 0; i < 600; ++i) action_pass(arena, *game);

  std::uint64_t allocations = 0;
  for (auto _ : state) {
    const std::uint64_t before = g_allocations.load(std::memory_order_relaxed);
    action_pass(arena, *game);
    allocations += g_allocations.load(std::memory_order_relaxed) - before;
  }
  const double passes = static_cast<double>(state.iterations());
  state.counters["allocs_per_pass"] = static_cast<double>(allocations) / passes;
  state.counters["allocs_per_node_step"] = static_cast<double>(allocations) / passes / count;
  state.counters["ns_per_node"] = benchmark::Counter(static_cast<double>(state.iterations()) * count,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ActionPass)
    ->ArgNames({"nodes", "single_move"})
    ->Args({kNodeCount, 0})
    ->Args({1000, 0})
    ->Args({kNodeCount, 1})
    ->Unit(benchmark::kMicrosecond);

// A 10,000-node tree filled breadth first with fan-out 6 (depth 6, most
// nodes at depth 5), every node rotated, scaled, skewed and offset.
struct Tree {
  NodeArena arena;
  std::vector<NodeHandle> handles;
};

void build_tree(NodeArena& arena, std::vector<NodeHandle>& handles, int count) {
  handles.clear();
  for (int i = 0; i < count; ++i) {
    Node node;
    node.position = Vec2{static_cast<float>(i % 13) - 6.0f, static_cast<float>(i % 7) - 3.0f};
    node.content_size = Size2{10.0f, 8.0f};
    node.rotation = Vec2{static_cast<float>(i % 30), static_cast<float>(i % 30)};
    node.scale = Vec2{1.0f + static_cast<float>(i % 3) * 0.1f, 0.9f};
    node.skew = Vec2{static_cast<float>(i % 5), 0.0f};
    const NodeHandle h = insert_node(arena, std::move(node));
    if (i > 0) add_child(arena, handles[static_cast<std::size_t>((i - 1) / 6)], h, -1, 0);
    handles.push_back(h);
  }
}

void BM_WorldTransformsOfTree10000(benchmark::State& state) {
  Tree tree;
  build_tree(tree.arena, tree.handles, kNodeCount);
  for (auto _ : state) {
    for (const NodeHandle h : tree.handles) {
      AffineTransform t = node_to_world_transform(tree.arena, h);
      benchmark::DoNotOptimize(t);
    }
  }
  state.SetItemsProcessed(state.iterations() * kNodeCount);
}
BENCHMARK(BM_WorldTransformsOfTree10000)->Unit(benchmark::kMicrosecond);

// Insert and attach the whole tree, then remove it from the root; the arena
// is kept, so later rounds reuse the freed slots.
void BM_ArenaInsertAttachRemove10000(benchmark::State& state) {
  NodeArena arena;
  std::vector<NodeHandle> handles;
  handles.reserve(kNodeCount);
  for (auto _ : state) {
    build_tree(arena, handles, kNodeCount);
    remove_node_tree(arena, handles.front());
  }
  state.SetItemsProcessed(state.iterations() * kNodeCount);
}
BENCHMARK(BM_ArenaInsertAttachRemove10000)->Unit(benchmark::kMicrosecond);

// The same in a fresh arena every round: slot storage grows from empty.
void BM_ArenaInsertAttachRemove10000FreshArena(benchmark::State& state) {
  std::vector<NodeHandle> handles;
  handles.reserve(kNodeCount);
  for (auto _ : state) {
    NodeArena arena;
    build_tree(arena, handles, kNodeCount);
    remove_node_tree(arena, handles.front());
    benchmark::DoNotOptimize(arena.slots.data());
  }
  state.SetItemsProcessed(state.iterations() * kNodeCount);
}
BENCHMARK(BM_ArenaInsertAttachRemove10000FreshArena)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
