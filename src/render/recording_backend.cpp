/*
 * Records the renderer's calls in memory instead of drawing anything. Creation methods hand out
 * ids and keep descriptions, the apply methods remember the latest state, and draw copies that
 * state into an entry which later calls cannot alter. Switches decide how much is kept: keep_log
 * for the text log, keep_vertices for vertex data and keep_pixels for texture contents. Counters
 * and lists are updated whatever the log switch says.
 */
#include "render/recording_backend.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

namespace q {

namespace {

const char* filter_name(TextureFilter filter) {
  return filter == TextureFilter::Nearest ? "nearest" : "linear";
}

}  // namespace

// Callers test keep_log themselves, which also avoids building the string when the log is off.
void RecordingBackend::note(std::string line) {
  log.push_back(std::move(line));
}

ShaderResult RecordingBackend::create_shader(SpriteShader kind, const ShaderMeta& meta) {
  if (keep_log) note("shader");
  // A non-empty shader_error makes each creation fail with that text and a default id, and no
  // shader is recorded.
  if (!shader_error.empty()) return ShaderResult{ShaderId{}, shader_error};
  shaders.push_back(Shader{kind, meta});
  // Taken after the push, so the first shader gets id 1.
  return ShaderResult{ShaderId{static_cast<std::uint32_t>(shaders.size())}, {}};
}

PipelineId RecordingBackend::create_pipeline(const PipelineDesc& desc) {
  pipelines.push_back(desc);
  if (keep_log) note("create pipeline " + std::to_string(pipelines.size()));
  return PipelineId{static_cast<std::uint32_t>(pipelines.size())};
}

BufferId RecordingBackend::create_vertex_buffer(std::size_t bytes) {
  if (keep_log) note("vertex buffer " + std::to_string(bytes));
  buffer_.reserve(bytes / sizeof(Vertex));
  // Buffers and textures draw on the same counter, so their ids never coincide, whereas shaders
  // and pipelines are numbered by their own lists.
  return BufferId{next_id_++};
}

BufferId RecordingBackend::create_index_buffer(std::span<const std::uint16_t> indices) {
  if (keep_log) note("index buffer " + std::to_string(indices.size()));
  // Only the contents of the latest index buffer are held.
  index_data.assign(indices.begin(), indices.end());
  return BufferId{next_id_++};
}

// The buffer id is ignored: there is a single vertex store, and each kept upload replaces its
// whole contents.
void RecordingBackend::update_buffer(BufferId, std::span<const std::uint8_t> bytes) {
  if (keep_log) note("update " + std::to_string(bytes.size()));
  uploaded_bytes += bytes.size();
  // Only a draw that keeps its vertices reads the buffer back.
  if (!keep_vertices) return;
  // The division drops an incomplete vertex at the end, and the copy below is sized by the whole
  // vertices that remain.
  buffer_.resize(bytes.size() / sizeof(Vertex));
  // memcpy must not be given a null pointer even for zero bytes, and an empty span may hold one.
  if (!bytes.empty()) std::memcpy(buffer_.data(), bytes.data(), buffer_.size() * sizeof(Vertex));
}

GpuTexture RecordingBackend::create_texture(std::uint16_t width, std::uint16_t height,
                                            std::span<const std::uint8_t> rgba, TextureFilter filter) {
  const std::uint32_t id = next_id_++;
  Texture& made = textures[id] = Texture{width, height, filter, {}, false};
  if (keep_pixels) {
    made.pixels.assign(rgba.begin(), rgba.end());
    // Rows written later go into memory reserved now but touched only then.
    if (rgba.empty()) made.pixels.reserve(std::size_t{width} * height * 4);
  }
  if (keep_log)
    note("texture " + std::to_string(id) + " " + std::to_string(width) + "x" + std::to_string(height) + " " +
         filter_name(filter));
  return GpuTexture{id};
}

void RecordingBackend::write_texture_rows(GpuTexture texture, std::uint16_t first_row, std::uint16_t rows,
                                          std::span<const std::uint8_t> rgba) {
  const auto found = textures.find(texture.id);
  if (found == textures.end() || rows == 0) return;
  Texture& t = found->second;
  const std::size_t row_bytes = std::size_t{t.width} * 4;
  // Rows past the bottom edge or a byte count that is not exactly width * 4 * rows leave the
  // texture and the log untouched.
  if (std::uint32_t{first_row} + rows > t.height || rgba.size() != row_bytes * rows) return;
  if (keep_log)
    note("rows " + std::to_string(texture.id) + " " + std::to_string(first_row) + "+" + std::to_string(rows));
  if (!keep_pixels) return;
  const std::size_t at = row_bytes * first_row;
  // Grows only as far as the rows written, filling any gap with zeros. For a texture 2 wide,
  // writing row 3 first gives at = 24 and a size of 32, with bytes 0 to 23 zero.
  if (t.pixels.size() < at + rgba.size()) t.pixels.resize(at + rgba.size());
  std::copy(rgba.begin(), rgba.end(), t.pixels.begin() + static_cast<std::ptrdiff_t>(at));
}

void RecordingBackend::set_texture_filter(GpuTexture texture, TextureFilter filter) {
  if (auto found = textures.find(texture.id); found != textures.end()) found->second.filter = filter;
  if (keep_log) note("filter " + std::to_string(texture.id) + " " + filter_name(filter));
}

void RecordingBackend::delete_texture(GpuTexture texture) {
  // The entry is only marked, so its size, filter and pixels can still be looked up after
  // deletion.
  if (auto found = textures.find(texture.id); found != textures.end()) found->second.deleted = true;
  if (keep_log) note("delete " + std::to_string(texture.id));
}

void RecordingBackend::begin_pass() {
  if (keep_log) note("begin pass");
}

void RecordingBackend::end_pass() {
  if (keep_log) note("end pass");
}

void RecordingBackend::commit() {
  if (keep_log) note("commit");
}

// The colour and stencil values are not kept, just the number of clears.
void RecordingBackend::clear(std::array<float, 4>, std::uint8_t) {
  ++clears;
  if (keep_log) note("clear");
}

void RecordingBackend::set_viewport(const PixelRect& rect) {
  viewports.push_back(rect);
  if (keep_log) note("viewport");
}

void RecordingBackend::set_scissor(const PixelRect& rect) {
  scissors.push_back(rect);
  if (keep_log) note("scissor");
}

void RecordingBackend::apply_pipeline(PipelineId pipeline) {
  // Stored unchecked; draw tests the id before using it as an index.
  pipeline_ = pipeline;
  if (keep_log) note("pipeline " + std::to_string(pipeline.id));
}

void RecordingBackend::apply_bindings(const Bindings& bindings) {
  bindings_ = bindings;
  if (keep_log) note("bindings " + std::to_string(bindings.texture.id));
}

void RecordingBackend::apply_uniforms(const std::array<float, 16>& mvp) {
  mvp_ = mvp;
  if (keep_log) note("uniforms");
}

void RecordingBackend::draw(std::uint32_t first, std::uint32_t count, std::uint32_t instances) {
  Draw entry;
  entry.pipeline = pipeline_;
  // The description is copied at draw time. An id outside the list leaves the entry's description
  // at its default.
  if (pipeline_.id != 0 && pipeline_.id <= pipelines.size()) entry.desc = pipelines[pipeline_.id - 1];
  entry.texture = bindings_.texture;
  entry.first = first;
  entry.count = count;
  entry.instances = instances;
  entry.mvp = mvp_;
  if (keep_vertices) {
    // A quad has six indices and four vertices, so count 12 means 12 / 6 * 4 = 8 vertices, capped
    // at what was uploaded. They are taken from the start of the store, whatever `first` says.
    const std::size_t vertices = std::min<std::size_t>(std::size_t{count} / 6 * 4, buffer_.size());
    entry.vertices.assign(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(vertices));
  }
  draws.push_back(std::move(entry));
  if (keep_log) note("draw");
}

// Makes up a pattern that depends on position, so a caller can tell which pixel ended up where.
// Red follows x and green follows y, rows running upwards in y from rect.y.
std::vector<std::uint8_t> RecordingBackend::read_pixels(const PixelRect& rect) {
  if (keep_log) note("read pixels");
  if (rect.width <= 0 || rect.height <= 0) return {};
  std::vector<std::uint8_t> pixels;
  pixels.reserve(std::size_t{static_cast<std::uint32_t>(rect.width)} * static_cast<std::uint32_t>(rect.height) * 4);
  for (std::int32_t row = 0; row < rect.height; ++row) {
    for (std::int32_t column = 0; column < rect.width; ++column) {
      // Only the low eight bits survive: column 10 of a rectangle at x = 250 gives 260, stored as
      // 4.
      pixels.push_back(static_cast<std::uint8_t>(rect.x + column));
      pixels.push_back(static_cast<std::uint8_t>(rect.y + row));
      pixels.push_back(7);
      pixels.push_back(9);
    }
  }
  return pixels;
}

// Deleted textures remain in the map, so its size alone would count too many.
std::size_t RecordingBackend::live_textures() const {
  return static_cast<std::size_t>(
      std::count_if(textures.begin(), textures.end(), [](const auto& entry) { return !entry.second.deleted; }));
}

}  // namespace q
