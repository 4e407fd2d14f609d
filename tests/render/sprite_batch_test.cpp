/*
 * Checks how a sprite batch turns queued quads into draws, with a recording backend in place of a
 * real GPU. A test queues quads, which gather in the batch until flush_batch, a change of texture
 * or stencil state, or a full queue sends them on. The backend keeps a log and lists of draws,
 * textures, pipelines and shaders, and the tests read those back. The batch owns the backend,
 * while the fixture keeps a plain pointer to it for inspection. Later tests cover textures tied to
 * the life of an owner object, which go away during a flush.
 */
#include "render/sprite_batch.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "render/recording_backend.hpp"
#include "render/texture_cache.hpp"

namespace q {
namespace {

struct BatchFixture : ::testing::Test {
  BatchFixture() {
    auto backend = std::make_unique<RecordingBackend>();
    // The pointer is taken before the move, because afterwards the unique_ptr here is empty and
    // the batch holds the backend.
    gpu = backend.get();
    batch = new_sprite_batch(std::move(backend));
    // A recognisable value in the matrix lets a test see that the batch's own mvp reaches the
    // draw.
    batch.mvp[0] = 0.25f;
  }

  GpuTexture make_texture() {
    static constexpr std::uint8_t kPixel[4] = {1, 2, 3, 4};
    return gpu->create_texture(1, 1, kPixel, TextureFilter::Linear);
  }

  void quad(GpuTexture texture, float x = 0.0f) {
    queue_quad(batch, texture, {Vec2{x, 0}, Vec2{x + 1, 0}, Vec2{x, 1}, Vec2{x + 1, 1}},
               {Vec2{0, 1}, Vec2{1, 1}, Vec2{0, 0}, Vec2{1, 0}}, QuadColors{});
  }

  // Returns the log's size when the line is absent, so a result below gpu->log.size() means the
  // line was found.
  std::size_t position_of(const std::string& line, std::size_t from = 0) const {
    for (std::size_t i = from; i < gpu->log.size(); ++i) {
      if (gpu->log[i] == line) return i;
    }
    return gpu->log.size();
  }

  RecordingBackend* gpu = nullptr;
  SpriteBatch batch;
};

TEST_F(BatchFixture, SetUpMakesShadersWhiteTextureAndBuffers) {
  ASSERT_EQ(gpu->shaders.size(), 2u);
  EXPECT_EQ(batch.plain_shader, ShaderId{1});
  EXPECT_EQ(batch.alpha_test_shader, ShaderId{2});
  for (const auto& shader : gpu->shaders) EXPECT_EQ(shader.meta, sprite_shader_meta());
  EXPECT_EQ(gpu->shaders[0].kind, SpriteShader::Plain);
  EXPECT_EQ(gpu->shaders[1].kind, SpriteShader::AlphaTest);

  const auto& white = gpu->textures.at(batch.white_texture.id);
  EXPECT_EQ(white.width, 1);
  EXPECT_EQ(white.height, 1);
  EXPECT_EQ(white.filter, TextureFilter::Linear);
  EXPECT_EQ(white.pixels, (std::vector<std::uint8_t>{255, 255, 255, 255}));

  // Room for 1024 quads: 4096 vertices of 32 bytes each make 131072 bytes.
  EXPECT_LT(position_of("vertex buffer 131072"), gpu->log.size());
  ASSERT_EQ(gpu->index_data.size(), 6144u);
  // Each quad is two triangles sharing the edge between corners 1 and 2, and the next quad's
  // indices are 4 higher.
  EXPECT_EQ(std::vector<std::uint16_t>(gpu->index_data.begin(), gpu->index_data.begin() + 12),
            (std::vector<std::uint16_t>{0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7}));
  // The last quad, number 1023, starts at vertex 1023 * 4 = 4092, so its indices still fit in 16
  // bits.
  EXPECT_EQ(std::vector<std::uint16_t>(gpu->index_data.end() - 6, gpu->index_data.end()),
            (std::vector<std::uint16_t>{4092, 4093, 4094, 4094, 4093, 4095}));
  EXPECT_FALSE(batch.current_texture);
  EXPECT_EQ(batch.logical_width, 1.0f);
  EXPECT_EQ(batch.clip_depth, 0);
}

TEST_F(BatchFixture, RefusedShaderIsFatalWithTheBackendsMessage) {
  // The statement runs in a child process, so the fatal error ends that process and not the test
  // run. The text is matched against what the child prints to its error output.
  EXPECT_DEATH(
      {
        auto backend = std::make_unique<RecordingBackend>();
        backend->shader_error = "0:3(1): error: syntax error, unexpected '}'";
        new_sprite_batch(std::move(backend));
      },
      "syntax error, unexpected");
}

TEST_F(BatchFixture, QueuedQuadIsDrawnWithItsCornersInOrder) {
  const GpuTexture texture = make_texture();
  // Every corner has its own position, texture coordinates and colour, so a swapped pair of
  // corners would show up in the vertex checks below.
  queue_quad(batch, texture, {Vec2{1, 2}, Vec2{3, 2}, Vec2{1, 4}, Vec2{3, 4}},
             {Vec2{0.1f, 0.9f}, Vec2{0.2f, 0.9f}, Vec2{0.1f, 0.8f}, Vec2{0.2f, 0.8f}},
             {Rgba{1, 0, 0, 1}, Rgba{0, 1, 0, 1}, Rgba{0, 0, 1, 1}, Rgba{0.25f, 0.25f, 0.25f, 0.5f}});
  EXPECT_TRUE(gpu->draws.empty());
  flush_batch(batch);
  ASSERT_EQ(gpu->draws.size(), 1u);
  const auto& draw = gpu->draws[0];
  EXPECT_EQ(draw.texture, texture);
  EXPECT_EQ(draw.first, 0u);
  EXPECT_EQ(draw.count, 6u);
  EXPECT_EQ(draw.instances, 1u);
  EXPECT_EQ(draw.mvp[0], 0.25f);
  EXPECT_EQ(draw.desc.shader, batch.plain_shader);
  EXPECT_TRUE(draw.desc.color_writes);
  EXPECT_EQ(draw.desc.stencil_pass, StencilPassOp::Keep);
  EXPECT_EQ(draw.desc.stencil_ref, 0);
  ASSERT_EQ(draw.vertices.size(), 4u);
  EXPECT_EQ(draw.vertices[0], (Vertex{1, 2, 0.1f, 0.9f, 1, 0, 0, 1}));
  EXPECT_EQ(draw.vertices[1], (Vertex{3, 2, 0.2f, 0.9f, 0, 1, 0, 1}));
  EXPECT_EQ(draw.vertices[2], (Vertex{1, 4, 0.1f, 0.8f, 0, 0, 1, 1}));
  EXPECT_EQ(draw.vertices[3], (Vertex{3, 4, 0.2f, 0.8f, 0.25f, 0.25f, 0.25f, 0.5f}));
  // The upload covers the four queued vertices, not the whole buffer.
  EXPECT_EQ(gpu->uploaded_bytes, 4 * sizeof(Vertex));
  // The queue is empty, the texture stays.
  EXPECT_TRUE(batch.vertices.empty());
  EXPECT_EQ(batch.current_texture, texture);
  // Flushing an empty queue adds no draw.
  flush_batch(batch);
  EXPECT_EQ(gpu->draws.size(), 1u);
}

TEST_F(BatchFixture, AbsentTextureMeansWhite) {
  quad(GpuTexture{});
  flush_batch(batch);
  ASSERT_EQ(gpu->draws.size(), 1u);
  EXPECT_EQ(gpu->draws[0].texture, batch.white_texture);
}

TEST_F(BatchFixture, AtMost1024QuadsPerDraw) {
  const GpuTexture texture = make_texture();
  // Quad i spans x from i to i + 1. The 1024th fills the queue but does not send it; that happens
  // when one more quad arrives.
  for (int i = 0; i < 1024; ++i) quad(texture, static_cast<float>(i));
  EXPECT_TRUE(gpu->draws.empty());
  EXPECT_EQ(batch.vertices.size(), 4096u);
  // Quad 1025 finds the queue full: the first 1024 go out as 6144 indices and this one starts the
  // next queue alone.
  quad(texture, 1024.0f);
  ASSERT_EQ(gpu->draws.size(), 1u);
  EXPECT_EQ(gpu->draws[0].count, 6144u);
  EXPECT_EQ(gpu->draws[0].vertices.back().x, 1024.0f);  // right edge of quad 1023
  EXPECT_EQ(batch.vertices.size(), 4u);
  flush_batch(batch);
  ASSERT_EQ(gpu->draws.size(), 2u);
  EXPECT_EQ(gpu->draws[1].count, 6u);
  EXPECT_EQ(gpu->draws[1].vertices[0].x, 1024.0f);
}

TEST_F(BatchFixture, TextureChangeFlushes) {
  const GpuTexture a = make_texture();
  const GpuTexture b = make_texture();
  quad(a);
  quad(a);
  quad(b);
  quad(a);
  quad(b);
  flush_batch(batch);
  ASSERT_EQ(gpu->draws.size(), 4u);
  // Neighbouring quads of one texture share a draw, here 2 * 6 = 12 indices. Quads are not sorted
  // by texture, so coming back to a costs another draw and the painting order is kept.
  const std::vector<std::pair<GpuTexture, std::uint32_t>> expected = {{a, 12}, {b, 6}, {a, 6}, {b, 6}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(gpu->draws[i].texture, expected[i].first) << i;
    EXPECT_EQ(gpu->draws[i].count, expected[i].second) << i;
  }
}

TEST_F(BatchFixture, PipelinesAreMadeOncePerStencilState) {
  struct Case {
    StencilMode mode;
    std::int32_t ref;
    ShaderId shader;
    bool color_writes;
    StencilPassOp pass;
  };
  // The two Draw rows differ in the reference value alone and still need separate pipelines. A
  // mode outside the enum, here 7, is handled like Remove.
  const Case cases[] = {
      {StencilMode::Draw, 0, batch.plain_shader, true, StencilPassOp::Keep},
      {StencilMode::Draw, 2, batch.plain_shader, true, StencilPassOp::Keep},
      {StencilMode::Add, 0, batch.alpha_test_shader, false, StencilPassOp::IncrementClamp},
      {StencilMode::Remove, 1, batch.alpha_test_shader, false, StencilPassOp::DecrementClamp},
      {static_cast<StencilMode>(7), 3, batch.alpha_test_shader, false, StencilPassOp::DecrementClamp},
  };
  for (const Case& c : cases) {
    const PipelineId first = pipeline_for_stencil(batch, c.mode, c.ref);
    EXPECT_EQ(pipeline_for_stencil(batch, c.mode, c.ref), first);
    // Pipeline ids start at 1, so the list index is one less.
    const PipelineDesc& desc = gpu->pipelines.at(first.id - 1);
    EXPECT_EQ(desc.shader, c.shader) << static_cast<int>(c.mode);
    EXPECT_EQ(desc.color_writes, c.color_writes) << static_cast<int>(c.mode);
    EXPECT_EQ(desc.stencil_pass, c.pass) << static_cast<int>(c.mode);
    EXPECT_EQ(desc.stencil_ref, c.ref) << static_cast<int>(c.mode);
  }
  // Five cases looked up twice leave five pipelines: the second lookup reuses the first, and
  // set-up makes none of its own.
  EXPECT_EQ(gpu->pipelines.size(), std::size(cases));
}

// The quads share the white texture, so the split into three draws comes from the stencil changes
// alone. Each change must flush first, or quads already queued would be drawn with the new state.
TEST_F(BatchFixture, StencilChangeFlushesWithTheOldState) {
  quad(GpuTexture{});
  set_stencil_state(batch, StencilMode::Add, 0);
  quad(GpuTexture{});
  set_stencil_state(batch, StencilMode::Draw, 1);
  quad(GpuTexture{});
  flush_batch(batch);
  ASSERT_EQ(gpu->draws.size(), 3u);
  EXPECT_EQ(gpu->draws[0].desc.stencil_pass, StencilPassOp::Keep);
  EXPECT_EQ(gpu->draws[0].desc.stencil_ref, 0);
  EXPECT_EQ(gpu->draws[1].desc.stencil_pass, StencilPassOp::IncrementClamp);
  EXPECT_FALSE(gpu->draws[1].desc.color_writes);
  EXPECT_EQ(gpu->draws[2].desc.stencil_ref, 1);
  EXPECT_TRUE(gpu->draws[2].desc.color_writes);
}

TEST_F(BatchFixture, OwnedTextureIsDeletedAfterTheFlushThatFollowsItsOwner) {
  static constexpr std::uint8_t kPixels[8] = {9, 9, 9, 9, 8, 8, 8, 8};
  // The test holds the sole counted reference, so resetting it ends the owner; the batch must not
  // keep the owner alive itself.
  auto owner = std::make_shared<int>(1);
  const LoadedTexture loaded = upload_owned_texture(batch, owner, kPixels, 2, 1);
  ASSERT_TRUE(loaded.texture);
  EXPECT_EQ(loaded.width, 2.0f);
  EXPECT_EQ(loaded.height, 1.0f);
  quad(loaded.texture);
  flush_batch(batch);
  EXPECT_FALSE(gpu->textures.at(loaded.texture.id).deleted);  // owner still alive

  quad(loaded.texture);
  owner.reset();
  EXPECT_FALSE(gpu->textures.at(loaded.texture.id).deleted);  // a quad still samples it
  flush_batch(batch);
  EXPECT_TRUE(gpu->textures.at(loaded.texture.id).deleted);
  const std::size_t deleted_at = position_of("delete " + std::to_string(loaded.texture.id));
  ASSERT_LT(deleted_at, gpu->log.size());
  // The deletion comes directly after the draw that used the texture; the other way round, the
  // draw would sample a deleted texture.
  EXPECT_EQ(gpu->log[deleted_at - 1], "draw");
  // The batch also forgets the texture as its current one, so it does not go on naming a deleted
  // id.
  EXPECT_FALSE(batch.current_texture);
  EXPECT_TRUE(batch.owned_textures.empty());
}

TEST_F(BatchFixture, ReplacedOwnedTexturesDoNotAccumulate) {
  static constexpr std::uint8_t kPixels[4] = {5, 5, 5, 5};
  const std::size_t before = gpu->live_textures();
  std::shared_ptr<int> owner;
  for (int text = 0; text < 100; ++text) {
    // Assigning the new owner frees the previous one, whose texture then goes in this round's
    // flush. After the loop just the last picture is left.
    owner = std::make_shared<int>(text);  // the label gets a new picture
    quad(upload_owned_texture(batch, owner, kPixels, 1, 1).texture);
    flush_batch(batch);
  }
  EXPECT_EQ(gpu->live_textures(), before + 1);
  EXPECT_EQ(batch.owned_textures.size(), 1u);
}

TEST_F(BatchFixture, OwnedTextureRefusesBadSizes) {
  static constexpr std::uint8_t kPixels[8] = {};
  auto owner = std::make_shared<int>(0);
  // The 8 bytes do match 2 x 1 pixels, so the side limit is the reason for this refusal.
  gpu->max_texture_side = 1;
  EXPECT_FALSE(upload_owned_texture(batch, owner, kPixels, 2, 1).texture);  // beyond the backend's limit
  gpu->max_texture_side = 16;
  EXPECT_FALSE(upload_owned_texture(batch, owner, kPixels, 0, 1).texture);
  EXPECT_FALSE(upload_owned_texture(batch, owner, kPixels, 1, 1).texture);  // 8 bytes for 1 pixel
  // Too few bytes are refused as well: 2 x 1 pixels need 8 and the span holds 4.
  EXPECT_FALSE(upload_owned_texture(batch, owner, std::span(kPixels, 4), 2, 1).texture);
  EXPECT_EQ(gpu->live_textures(), 1u);  // only the white texture
}

}  // namespace
}  // namespace q
