#pragma once
// A rendering backend without a GPU: it keeps every call as data, so the
// batch and the node drawing can be checked and measured without a context.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "render/render_backend.hpp"

namespace q {

class RecordingBackend final : public RenderBackend {
 public:
  struct Texture {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    TextureFilter filter = TextureFilter::Linear;
    // Every row's RGBA8; a texture made without pixels holds the rows
    // written so far, the first ones in order (rows written out of order fill
    // those before them with zeros).
    std::vector<std::uint8_t> pixels;
    bool deleted = false;
  };

  struct Draw {
    PipelineId pipeline;
    PipelineDesc desc;
    GpuTexture texture;
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    std::uint32_t instances = 0;
    std::array<float, 16> mvp{};
    // The vertices the draw reads (count / 6 x 4 from the buffer's start);
    // left empty when `keep_vertices` is off.
    std::vector<Vertex> vertices;
  };

  struct Shader {
    SpriteShader kind = SpriteShader::Plain;
    ShaderMeta meta;
  };

  ShaderResult create_shader(SpriteShader kind, const ShaderMeta& meta) override;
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
  std::uint32_t max_texture_size() const override { return max_texture_side; }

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

  // Pixel (x, y) of the frame reads (x mod 256, y mod 256, 7, 9).
  std::vector<std::uint8_t> read_pixels(const PixelRect& rect) override;

  // Settings.
  std::uint32_t max_texture_side = 16384;
  // When set, create_shader refuses with this message.
  std::string shader_error;
  // Off: buffer updates are not kept and draws record no vertices (set it
  // before the first update).
  bool keep_vertices = true;
  // Off: textures keep their size and filter but no pixels, as a GPU's
  // textures live outside the process.
  bool keep_pixels = true;

  // What was asked, in order: one short line per call, such as "draw",
  // "filter 3 nearest", "delete 3", "clear", "pipeline 2".
  std::vector<std::string> log;
  bool keep_log = true;
  std::vector<Shader> shaders;
  std::vector<PipelineDesc> pipelines;  // id - 1
  std::map<std::uint32_t, Texture> textures;
  std::vector<Draw> draws;
  std::vector<std::uint16_t> index_data;
  std::vector<PixelRect> viewports;
  std::vector<PixelRect> scissors;
  std::size_t clears = 0;
  std::size_t uploaded_bytes = 0;

  // Textures created and not deleted.
  std::size_t live_textures() const;

 private:
  void note(std::string line);

  std::vector<Vertex> buffer_;
  PipelineId pipeline_;
  Bindings bindings_;
  std::array<float, 16> mvp_{};
  std::uint32_t next_id_ = 1;
};

}  // namespace q
