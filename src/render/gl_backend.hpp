/*
 * Declares the OpenGL implementation of the backend interface and the state it carries between
 * calls. Creation methods fill the tables of programs, pipelines and buffers; drawing methods look
 * ids up there and update the members that mirror GL's current state. Any new code that changes a
 * mirrored binding directly must update its member too.
 */
#pragma once
// The rendering backend over OpenGL 3.3 core. Construct, use and destroy it
// only while its GL context is current on the calling thread.
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "render/render_backend.hpp"

namespace q {

class GlBackend final : public RenderBackend {
 public:
  GlBackend();
  // Not copyable, because the destructor deletes the GL objects and a second owner would delete
  // them again.
  GlBackend(const GlBackend&) = delete;
  GlBackend& operator=(const GlBackend&) = delete;
  ~GlBackend() override;

  ShaderResult create_shader(SpriteShader kind, const ShaderMeta& meta) override;
  // A program of the two sources; a refusal carries the driver's log.
  ShaderResult create_program(std::string_view vertex_source, std::string_view fragment_source, const ShaderMeta& meta);
  PipelineId create_pipeline(const PipelineDesc& desc) override;
  BufferId create_vertex_buffer(std::size_t bytes) override;
  BufferId create_index_buffer(std::span<const std::uint16_t> indices) override;
  void update_buffer(BufferId buffer, std::span<const std::uint8_t> bytes) override;

  GpuTexture create_texture(std::uint16_t width, std::uint16_t height, std::span<const std::uint8_t> rgba,
                            TextureFilter filter) override;
  void write_texture_rows(GpuTexture texture, std::uint16_t first_row, std::uint16_t rows,
                          std::span<const std::uint8_t> rgba) override;
  void set_texture_filter(GpuTexture texture, TextureFilter filter) override;
  void delete_texture(GpuTexture texture) override;
  std::uint32_t max_texture_size() const override;

  void begin_pass() override;
  void end_pass() override;
  void commit() override;
  void clear(std::array<float, 4> color, std::uint8_t stencil) override;
  void set_viewport(const PixelRect& rect) override;
  void set_scissor(const PixelRect& rect) override;

  void apply_pipeline(PipelineId pipeline) override;
  void apply_bindings(const Bindings& bindings) override;
  void apply_uniforms(const std::array<float, 16>& mvp) override;
  void draw(std::uint32_t first, std::uint32_t count, std::uint32_t instances) override;

  std::vector<std::uint8_t> read_pixels(const PixelRect& rect) override;

 private:
  struct Program {
    std::uint32_t program = 0;
    // -1 is GL's own value for no such uniform; apply_uniforms then does nothing.
    std::int32_t mvp_location = -1;
  };

  const PipelineDesc* current_pipeline() const;
  void ensure_resolve_target(std::int32_t width, std::int32_t height);

  // Keyed by the GL program name, which is also the ShaderId value.
  std::unordered_map<std::uint32_t, Program> programs_;
  // Pipeline n sits at index n - 1.
  std::vector<PipelineDesc> pipelines_;
  // Bytes allocated for each vertex and index buffer, keyed by GL name; the destructor also uses
  // it as the list of buffers to delete.
  std::unordered_map<std::uint32_t, std::size_t> buffer_sizes_;
  std::uint32_t vertex_array_ = 0;
  // The buffer the attribute pointers were last set for, which can differ from the one currently
  // bound to GL_ARRAY_BUFFER.
  std::uint32_t bound_vertex_buffer_ = 0;
  // 0 until the first pipeline is applied.
  std::uint32_t current_pipeline_ = 0;
  std::uint32_t max_texture_size_ = 0;
  std::int32_t max_renderbuffer_size_ = 0;
  bool scissor_on_ = false;
  // Single-sample copy of the default framebuffer for read-backs.
  std::uint32_t resolve_framebuffer_ = 0;
  // Colour storage attached to the framebuffer above.
  std::uint32_t resolve_renderbuffer_ = 0;
  // Allocated size, at least as large as any rectangle corner read so far.
  std::int32_t resolve_width_ = 0;
  std::int32_t resolve_height_ = 0;
};

}  // namespace q
