#pragma once
// What the label tests draw with: a store over a synthetic package, an arena,
// and a sprite batch over the recording backend.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "assets/asset_store.hpp"
#include "kit/zip_writer.hpp"
#include "node/node_draw.hpp"
#include "render/recording_backend.hpp"

namespace q::test {

inline ApkArchive archive_of(const kit::ZipWriter& zip) {
  ZipIndexResult result = build_zip_index(zip.finish());
  EXPECT_TRUE(result.archive) << result.error;
  return std::move(*result.archive);
}

struct LabelScene {
  explicit LabelScene(const kit::ZipWriter& zip) : store(archive_of(zip)) {
    auto backend = std::make_unique<RecordingBackend>();
    gpu = backend.get();
    batch = new_sprite_batch(std::move(backend));
  }

  DrawContext context() { return DrawContext{arena, store, batch, cache}; }

  // Draws the tree and returns its quads, four vertices each, in drawing order.
  std::vector<std::array<Vertex, 4>> draw_quads(NodeHandle root) {
    gpu->draws.clear();
    draw_node_tree(context(), root, kIdentityTransform);
    flush_batch(batch);
    std::vector<std::array<Vertex, 4>> quads;
    for (const auto& draw : gpu->draws) {
      for (std::size_t i = 0; i + 3 < draw.vertices.size(); i += 4) {
        quads.push_back({draw.vertices[i], draw.vertices[i + 1], draw.vertices[i + 2], draw.vertices[i + 3]});
      }
    }
    return quads;
  }

  AssetStore store;
  RecordingBackend* gpu = nullptr;
  SpriteBatch batch;
  TextureCache cache;
  NodeArena arena;
};

}  // namespace q::test
