#pragma once
// The batched sprite renderer: quads are queued as vertices and drawn with
// one indexed draw per run of quads that share a texture and a stencil state.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "base/geometry.hpp"
#include "render/render_backend.hpp"
#include "render/texture.hpp"

namespace q {

// A colour of four floats in 0..1; vertex colours are premultiplied.
struct Rgba {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 0.0f;

  friend bool operator==(const Rgba&, const Rgba&) = default;
};

// Four corners in the order bottom-left, bottom-right, top-left, top-right.
using QuadPoints = std::array<Vec2, 4>;
using QuadColors = std::array<Rgba, 4>;

inline constexpr std::size_t kBatchMaxVertices = 4096;
inline constexpr std::size_t kBatchMaxQuads = kBatchMaxVertices / 4;
inline constexpr std::size_t kBatchIndexCount = kBatchMaxQuads * 6;

// Stencil modes: draw where the stencil equals the reference, add the
// stencil node's shape to the stencil, take it away again.
enum class StencilMode : std::uint8_t { Draw = 0, Add = 1, Remove = 2 };

// The vertices waiting to be drawn, in storage for kBatchMaxVertices made
// once: appending hands out room at the end, which the caller fills, with no
// check and without clearing it first. Callers keep to the capacity.
class VertexQueue {
 public:
  VertexQueue() : storage_(std::make_unique<Vertex[]>(kBatchMaxVertices)) {}

  const Vertex* data() const { return storage_.get(); }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  void clear() { size_ = 0; }

  // The next `count` vertices, to be written by the caller.
  Vertex* append(std::size_t count) {
    Vertex* room = storage_.get() + size_;
    size_ += count;
    return room;
  }

 private:
  std::unique_ptr<Vertex[]> storage_;
  std::size_t size_ = 0;
};

struct SpriteBatch {
  // The GPU context every call goes through.
  std::unique_ptr<RenderBackend> backend;
  // Vertex buffer, index buffer and the one texture slot.
  Bindings bindings;
  // Vertices waiting to be drawn; the storage is kept from frame to frame.
  VertexQueue vertices;
  // 1 x 1 opaque white, drawn for quads without a texture.
  GpuTexture white_texture;
  // Texture of the queued vertices; 0 when there is none.
  GpuTexture current_texture;
  StencilMode stencil_mode = StencilMode::Draw;
  std::int32_t stencil_ref = 0;
  // (stencil mode, reference) -> pipeline, made on first use, never emptied.
  std::map<std::pair<StencilMode, std::int32_t>, PipelineId> pipelines;
  ShaderId plain_shader;
  ShaderId alpha_test_shader;
  // Column-major projection of logical units to the viewport.
  std::array<float, 16> mvp{};
  float logical_width = 1.0f;
  float logical_height = 1.0f;
  // This frame's game area in window pixels.
  PixelRect viewport;
  // ClippingNodes currently drawing their children.
  std::int32_t clip_depth = 0;
  // Textures made for objects the batch does not own (node images); those
  // whose owner is gone are deleted after a flush.
  std::vector<OwnedTexture> owned_textures;
};

// The render set-up: both shader programs (a program the backend refuses is
// a fatal error carrying the backend's message), the white texture and the
// two buffers.
SpriteBatch new_sprite_batch(std::unique_ptr<RenderBackend> backend);

// Images ["tex"], uniforms [("mvp", 4 x 4 matrix, one)].
ShaderMeta sprite_shader_meta();

// Draws and empties the queue with the current stencil state, then deletes
// the owned textures whose owner is gone.
void flush_batch(SpriteBatch& batch);

// Room for one quad at the queue's end, for the caller to fill with its four
// corners; a texture of id 0 means the white texture. Flushes first when the
// texture changes or the queue cannot take four more vertices. Inline, so
// that a caller's corners go straight into the queue.
inline Vertex* append_quad(SpriteBatch& batch, GpuTexture texture) {
  if (!texture) texture = batch.white_texture;
  if (!batch.current_texture || batch.current_texture != texture || batch.vertices.size() > kBatchMaxVertices - 4) {
    flush_batch(batch);
    batch.current_texture = texture;
  }
  return batch.vertices.append(4);
}

// Appends one quad (see append_quad).
inline void queue_quad(SpriteBatch& batch, GpuTexture texture, const QuadPoints& positions, const QuadPoints& uvs,
                       const QuadColors& colors) {
  Vertex* quad = append_quad(batch, texture);
  for (std::size_t i = 0; i < 4; ++i) {
    quad[i] =
        Vertex{positions[i].x, positions[i].y, uvs[i].x, uvs[i].y, colors[i].r, colors[i].g, colors[i].b, colors[i].a};
  }
}

// The cached pipeline of (mode, ref), made on first use.
PipelineId pipeline_for_stencil(SpriteBatch& batch, StencilMode mode, std::int32_t ref);

// Changing the stencil state affects the next flush, so this flushes first.
void set_stencil_state(SpriteBatch& batch, StencilMode mode, std::int32_t ref);

// Drops every reference the batch holds to a texture about to be deleted.
void forget_texture(SpriteBatch& batch, GpuTexture texture);

// Makes the texture follow the owner's lifetime (see OwnedTexture).
void own_texture(SpriteBatch& batch, std::weak_ptr<const void> owner, GpuTexture texture);

}  // namespace q
