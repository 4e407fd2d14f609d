#pragma once
// The few GPU operations the renderer needs, as an interface: the OpenGL
// implementation draws, the recording one (tests, benchmarks) keeps the calls
// as data. Handles are plain numbers; 0 is never a valid handle.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace q {

// One vertex as the vertex buffer holds it: 32 bytes, fields back to back.
// uv v = 0 is the picture's top row; the colour is premultiplied by its alpha.
struct Vertex {
  float x = 0.0f;
  float y = 0.0f;
  float u = 0.0f;
  float v = 0.0f;
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 0.0f;

  friend bool operator==(const Vertex&, const Vertex&) = default;
};
static_assert(sizeof(Vertex) == 32);

struct GpuTexture {
  std::uint32_t id = 0;

  explicit operator bool() const { return id != 0; }
  friend bool operator==(const GpuTexture&, const GpuTexture&) = default;
};

struct ShaderId {
  std::uint32_t id = 0;
  friend bool operator==(const ShaderId&, const ShaderId&) = default;
};

struct PipelineId {
  std::uint32_t id = 0;
  friend bool operator==(const PipelineId&, const PipelineId&) = default;
};

struct BufferId {
  std::uint32_t id = 0;
  friend bool operator==(const BufferId&, const BufferId&) = default;
};

// Minification and magnification filter; textures never have mipmaps.
enum class TextureFilter : std::uint8_t { Linear = 0, Nearest = 1 };

enum class StencilPassOp : std::uint8_t { Keep = 0, IncrementClamp = 1, DecrementClamp = 2 };

// The images and uniforms a shader program declares.
struct ShaderUniform {
  std::string name;
  // Only 4 x 4 float matrices are used.
  std::uint32_t matrix_columns = 4;
  std::uint32_t count = 1;

  friend bool operator==(const ShaderUniform&, const ShaderUniform&) = default;
};

struct ShaderMeta {
  std::vector<std::string> images;
  std::vector<ShaderUniform> uniforms;

  friend bool operator==(const ShaderMeta&, const ShaderMeta&) = default;
};

// A program made from sources, or the driver's message when it was refused.
struct ShaderResult {
  ShaderId shader;
  std::string error;

  bool ok() const { return shader.id != 0; }
};

// Every pipeline draws triangles of Vertex records with premultiplied
// blending (one, one minus source alpha, for colour and alpha), no depth test
// or writes and no culling; the stencil test compares equal to
// `stencil_ref` with masks 0xff and keeps the value on fail and depth fail.
struct PipelineDesc {
  ShaderId shader;
  bool color_writes = true;
  StencilPassOp stencil_pass = StencilPassOp::Keep;
  std::int32_t stencil_ref = 0;

  friend bool operator==(const PipelineDesc&, const PipelineDesc&) = default;
};

// What one draw reads: the vertex and index buffers and the one texture slot.
struct Bindings {
  BufferId vertex_buffer;
  BufferId index_buffer;
  GpuTexture texture;

  friend bool operator==(const Bindings&, const Bindings&) = default;
};

// A rectangle of window pixels, origin at the bottom left.
struct PixelRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;

  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The sprite batch's two shader programs: textured vertex colour, and the
// same discarding nearly transparent texels (stencil shapes). Each backend
// holds its own sources for them.
enum class SpriteShader : std::uint8_t { Plain = 0, AlphaTest = 1 };

class RenderBackend {
 public:
  virtual ~RenderBackend() = default;

  virtual ShaderResult create_shader(SpriteShader kind, const ShaderMeta& meta) = 0;
  virtual PipelineId create_pipeline(const PipelineDesc& desc) = 0;
  // A stream buffer of `bytes` bytes, contents undefined until updated.
  virtual BufferId create_vertex_buffer(std::size_t bytes) = 0;
  virtual BufferId create_index_buffer(std::span<const std::uint16_t> indices) = 0;
  // Writes the bytes to the start of the buffer.
  virtual void update_buffer(BufferId buffer, std::span<const std::uint8_t> bytes) = 0;

  // Exactly width x height x 4 bytes of RGBA8, rows in upload order, or
  // none: the rows are then written later; wrap clamp, the given filter, no
  // mipmaps.
  virtual GpuTexture create_texture(std::uint16_t width, std::uint16_t height, std::span<const std::uint8_t> rgba,
                                    TextureFilter filter) = 0;
  // Writes `rows` whole rows from `first_row` on: rows x width x 4 bytes of
  // RGBA8. Nothing for rows outside the texture or a size that differs.
  virtual void write_texture_rows(GpuTexture texture, std::uint16_t first_row, std::uint16_t rows,
                                  std::span<const std::uint8_t> rgba) = 0;
  virtual void set_texture_filter(GpuTexture texture, TextureFilter filter) = 0;
  virtual void delete_texture(GpuTexture texture) = 0;
  // The largest width or height a texture may have.
  virtual std::uint32_t max_texture_size() const = 0;

  // The default render pass, begun without clearing.
  virtual void begin_pass() = 0;
  virtual void end_pass() = 0;
  virtual void commit() = 0;
  // Clears colour and stencil of the whole drawable, whatever the scissor
  // and the masks of the applied pipeline; depth is left alone.
  virtual void clear(std::array<float, 4> color, std::uint8_t stencil) = 0;
  virtual void set_viewport(const PixelRect& rect) = 0;
  virtual void set_scissor(const PixelRect& rect) = 0;

  virtual void apply_pipeline(PipelineId pipeline) = 0;
  virtual void apply_bindings(const Bindings& bindings) = 0;
  // The vertex shader's "mvp": a column-major 4 x 4 matrix.
  virtual void apply_uniforms(const std::array<float, 16>& mvp) = 0;
  // Triangles from `count` indices starting at index `first`.
  virtual void draw(std::uint32_t first, std::uint32_t count, std::uint32_t instances) = 0;

  // Width x height x 4 bytes of RGBA of the drawn frame's rectangle, bottom
  // row first; empty for an empty rectangle.
  virtual std::vector<std::uint8_t> read_pixels(const PixelRect& rect) = 0;
};

}  // namespace q
