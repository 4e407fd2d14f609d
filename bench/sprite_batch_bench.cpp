// Queueing and flushing quads, and drawing a node tree, with the recording
// backend (no GPU): the CPU cost of the renderer per frame.
#include <benchmark/benchmark.h>

#include <memory>

#include "node/node_draw.hpp"
#include "render/recording_backend.hpp"
#include "render/sprite_batch.hpp"

namespace {

q::SpriteBatch quiet_batch() {
  auto backend = std::make_unique<q::RecordingBackend>();
  backend->keep_vertices = false;
  backend->keep_log = false;
  return q::new_sprite_batch(std::move(backend));
}

void clear_draws(q::SpriteBatch& batch) {
  static_cast<q::RecordingBackend&>(*batch.backend).draws.clear();
}

// 10,000 quads of a 500 x 20 grid, `run` in a row sharing a texture, and the
// flush. Out of line, so that a profiler can count its instructions on their
// own.
[[gnu::noinline]] void queue_and_flush_grid(q::SpriteBatch& batch, const q::GpuTexture (&textures)[2], int run) {
  const q::QuadPoints uvs{q::Vec2{0, 1}, q::Vec2{1, 1}, q::Vec2{0, 0}, q::Vec2{1, 0}};
  const q::Rgba white{1, 1, 1, 1};
  const q::QuadColors colors{white, white, white, white};
  for (int i = 0; i < 10000; ++i) {
    const float x = static_cast<float>(i % 500);
    const float y = static_cast<float>(i / 500);
    q::queue_quad(batch, textures[(i / run) % 2],
                  {q::Vec2{x, y}, q::Vec2{x + 1, y}, q::Vec2{x, y + 1}, q::Vec2{x + 1, y + 1}}, uvs, colors);
  }
  q::flush_batch(batch);
}

// The tree drawn and the batch flushed; out of line like the grid.
[[gnu::noinline]] void draw_and_flush_tree(const q::DrawContext& context, q::NodeHandle root) {
  q::draw_node_tree(context, root, q::kIdentityTransform);
  q::flush_batch(context.sprite_batch);
}

// 10,000 quads per frame; `state.range(0)` quads in a row share a texture.
void BM_QueueAndFlush10000Quads(benchmark::State& state) {
  q::SpriteBatch batch = quiet_batch();
  static constexpr std::uint8_t kPixel[4] = {255, 255, 255, 255};
  const q::GpuTexture textures[2] = {batch.backend->create_texture(1, 1, kPixel, q::TextureFilter::Linear),
                                     batch.backend->create_texture(1, 1, kPixel, q::TextureFilter::Linear)};
  const auto run = static_cast<int>(state.range(0));
  for (auto _ : state) {
    queue_and_flush_grid(batch, textures, run);
    clear_draws(batch);
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_QueueAndFlush10000Quads)->Arg(10000)->Arg(100)->Arg(1);

// A scene of 10,000 solid sprites under one root, drawn through draw_node_tree.
void BM_DrawNodeTree10000Sprites(benchmark::State& state) {
  q::SpriteBatch batch = quiet_batch();
  q::ApkArchive archive;
  q::AssetStore store(std::move(archive));
  q::TextureCache cache;
  q::NodeArena arena;
  const q::NodeHandle root = q::insert_node(arena, q::Node{});
  for (int i = 0; i < 10000; ++i) {
    q::Node node;
    q::SpriteContent sprite;
    sprite.rect = q::Rect{0, 0, 4, 4};
    node.node_content = sprite;
    node.position = q::Vec2{static_cast<float>(i % 500), static_cast<float>(i / 500)};
    node.rotation = q::Vec2{15, 15};
    q::add_child(arena, root, q::insert_node(arena, std::move(node)), -1, i % 3 - 1);
  }
  const q::DrawContext context{arena, store, batch, cache};
  for (auto _ : state) {
    draw_and_flush_tree(context, root);
    clear_draws(batch);
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_DrawNodeTree10000Sprites);

}  // namespace

BENCHMARK_MAIN();
