/*
 * Turns queued quads into indexed draws and looks after the GPU objects this needs. Set-up makes
 * the shaders, the white texture and the buffers; after that, quads gather in the vertex queue
 * until flush_batch uploads them and issues one draw with the pipeline of the current stencil
 * state. Whatever would change the meaning of queued vertices, such as another texture or stencil
 * state, therefore has to flush first. A flush is also the moment when textures of vanished owners
 * are deleted.
 */
#include "render/sprite_batch.hpp"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/fatal.hpp"

namespace q {

namespace {

ShaderId make_shader(RenderBackend& backend, SpriteShader kind) {
  ShaderResult result = backend.create_shader(kind, sprite_shader_meta());
  if (!result.ok()) {
    fatal_error(result.error.empty() ? std::string("shader program refused") : result.error);
  }
  return result.shader;
}

std::vector<std::uint16_t> quad_indices() {
  std::vector<std::uint16_t> indices;
  indices.reserve(kBatchIndexCount);
  for (std::uint32_t q = 0; q < kBatchMaxQuads; ++q) {
    // Quad 1 has base 4 and gives 4, 5, 6, 6, 5, 7. The last quad, 1023, ends at index 4095, so 16
    // bits are enough.
    const auto base = static_cast<std::uint16_t>(4 * q);
    // (bottom-left, bottom-right, top-left) and (top-left, bottom-right, top-right).
    for (std::uint16_t corner : {0, 1, 2, 2, 1, 3}) indices.push_back(static_cast<std::uint16_t>(base + corner));
  }
  return indices;
}

}  // namespace

ShaderMeta sprite_shader_meta() {
  return ShaderMeta{{"tex"}, {ShaderUniform{"mvp", 4, 1}}};
}

SpriteBatch new_sprite_batch(std::unique_ptr<RenderBackend> backend) {
  SpriteBatch batch;
  batch.backend = std::move(backend);
  // The reference outlasts the return of the batch, since moving the unique_ptr leaves the backend
  // object where it is.
  RenderBackend& gpu = *batch.backend;
  batch.plain_shader = make_shader(gpu, SpriteShader::Plain);
  batch.alpha_test_shader = make_shader(gpu, SpriteShader::AlphaTest);
  static constexpr std::uint8_t kWhite[4] = {255, 255, 255, 255};
  batch.white_texture = gpu.create_texture(1, 1, kWhite, TextureFilter::Linear);
  batch.bindings.vertex_buffer = gpu.create_vertex_buffer(kBatchMaxVertices * sizeof(Vertex));
  const std::vector<std::uint16_t> indices = quad_indices();
  batch.bindings.index_buffer = gpu.create_index_buffer(indices);
  batch.bindings.texture = batch.white_texture;
  return batch;
}

void flush_batch(SpriteBatch& batch) {
  if (batch.current_texture && !batch.vertices.empty()) {
    RenderBackend& gpu = *batch.backend;
    const PipelineId pipeline = pipeline_for_stencil(batch, batch.stencil_mode, batch.stencil_ref);
    const std::size_t count = batch.vertices.size();
    gpu.update_buffer(batch.bindings.vertex_buffer,
                      std::span(reinterpret_cast<const std::uint8_t*>(batch.vertices.data()), count * sizeof(Vertex)));
    batch.bindings.texture = batch.current_texture;
    gpu.apply_pipeline(pipeline);
    gpu.apply_bindings(batch.bindings);
    gpu.apply_uniforms(batch.mvp);
    // Four vertices make six indices: 8 queued vertices are two quads and draw 12 indices.
    gpu.draw(0, static_cast<std::uint32_t>(count / 4 * 6), 1);
    // The current texture stays set, so the next quad with the same texture needs no flush.
    batch.vertices.clear();
  }
  // Nothing queued now samples a texture whose owner is gone.
  std::erase_if(batch.owned_textures, [&batch](const OwnedTexture& owned) {
    if (!owned.owner.expired()) return false;
    // This may reset the current texture, which is why append_quad sets its own only after the
    // flush.
    forget_texture(batch, owned.texture);
    batch.backend->delete_texture(owned.texture);
    return true;
  });
}

// Flush before calling this: without a current texture flush_batch skips the draw, and the
// vertices left behind would go out with the next quad's texture.
void forget_texture(SpriteBatch& batch, GpuTexture texture) {
  if (batch.current_texture == texture) batch.current_texture = GpuTexture{};
  if (batch.bindings.texture == texture) batch.bindings.texture = batch.white_texture;
}

PipelineId pipeline_for_stencil(SpriteBatch& batch, StencilMode mode, std::int32_t ref) {
  const auto key = std::make_pair(mode, ref);
  if (auto found = batch.pipelines.find(key); found != batch.pipelines.end()) return found->second;
  PipelineDesc desc;
  desc.stencil_ref = ref;
  if (mode == StencilMode::Draw) {
    desc.shader = batch.plain_shader;
    desc.color_writes = true;
    desc.stencil_pass = StencilPassOp::Keep;
  } else {
    desc.shader = batch.alpha_test_shader;
    desc.color_writes = false;
    // Only pixels whose stencil equals the reference change: Add with reference 1 turns 1 into 2
    // inside the shape, and Remove with reference 2 turns it back into 1.
    desc.stencil_pass = mode == StencilMode::Add ? StencilPassOp::IncrementClamp : StencilPassOp::DecrementClamp;
  }
  const PipelineId pipeline = batch.backend->create_pipeline(desc);
  batch.pipelines.emplace(key, pipeline);
  return pipeline;
}

// The flush comes before the assignments because queued quads must be drawn with the old state.
// Setting an equal state flushes too.
void set_stencil_state(SpriteBatch& batch, StencilMode mode, std::int32_t ref) {
  flush_batch(batch);
  batch.stencil_mode = mode;
  batch.stencil_ref = ref;
}

// Add a texture once only, as each record leads to its own delete call. An owner already gone
// means deletion at the next flush.
void own_texture(SpriteBatch& batch, std::weak_ptr<const void> owner, GpuTexture texture) {
  if (!texture) return;
  batch.owned_textures.push_back(OwnedTexture{std::move(owner), texture});
}

}  // namespace q
