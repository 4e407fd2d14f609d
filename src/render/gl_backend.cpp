/*
 * Turns the renderer's calls into OpenGL state changes and draws. Shaders, buffers and textures
 * are GL objects whose names double as their ids, while a pipeline is a stored description that
 * reaches GL only when applied. A draw relies on the order pipeline, then bindings and uniforms,
 * because the matrix is written to the program the pipeline put in use. Creating or changing
 * resources disturbs the program and texture bindings, so these are applied again before drawing
 * goes on. The bound vertex buffer, the current pipeline and the scissor switch are mirrored in
 * members, which have to stay in step with GL.
 */
#include "render/gl_backend.hpp"

#include "render/gl_shaders.hpp"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace q {

namespace {

// The length GL reports includes the terminating zero, so the buffer has room for it and the loop
// below strips it along with trailing newlines. No log gives an empty string.
std::string shader_log(GLuint shader) {
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  std::string log(static_cast<std::size_t>(std::max(length, 0)), '\0');
  if (length > 0) glGetShaderInfoLog(shader, length, nullptr, log.data());
  while (!log.empty() && (log.back() == '\0' || log.back() == '\n')) log.pop_back();
  return log;
}

// Link errors are kept in the program object, not in its shaders, hence a second reader with the
// program calls.
std::string program_log(GLuint program) {
  GLint length = 0;
  glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
  std::string log(static_cast<std::size_t>(std::max(length, 0)), '\0');
  if (length > 0) glGetProgramInfoLog(program, length, nullptr, log.data());
  while (!log.empty() && (log.back() == '\0' || log.back() == '\n')) log.pop_back();
  return log;
}

// A compiled shader object, or 0 with the driver's log in `error`.
GLuint compile(GLenum stage, std::string_view source, std::string& error) {
  const GLuint shader = glCreateShader(stage);
  const GLchar* text = source.data();
  const auto length = static_cast<GLint>(source.size());
  // The length is passed explicitly because a string_view need not end in a zero byte.
  glShaderSource(shader, 1, &text, &length);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) {
    // The log has to be fetched before the shader is deleted, as it goes away with the object.
    error = std::string(stage == GL_VERTEX_SHADER ? "vertex" : "fragment") +
            " shader does not compile: " + shader_log(shader);
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

// Neither choice is a mipmap filter, which fits textures that only ever get level 0.
GLint gl_filter(TextureFilter filter) {
  return filter == TextureFilter::Nearest ? GL_NEAREST : GL_LINEAR;
}

// GL_INCR and GL_DECR stop at 255 and 0; the wrapping variants are separate GL constants.
GLenum gl_stencil_op(StencilPassOp op) {
  switch (op) {
    case StencilPassOp::IncrementClamp:
      return GL_INCR;
    case StencilPassOp::DecrementClamp:
      return GL_DECR;
    case StencilPassOp::Keep:
      break;
  }
  return GL_KEEP;
}

}  // namespace

// Reads the driver's limits once and binds the one vertex array that serves all draws. The core
// profile refuses attribute pointers and indexed draws without one.
GlBackend::GlBackend() {
  GLint max_size = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
  max_texture_size_ = static_cast<std::uint32_t>(std::max(max_size, 0));
  GLint max_renderbuffer = 0;
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &max_renderbuffer);
  max_renderbuffer_size_ = std::max(max_renderbuffer, 0);
  glGenVertexArrays(1, &vertex_array_);
  glBindVertexArray(vertex_array_);
}

// Frees the programs, both kinds of buffer, the read-back target and the vertex array. Textures
// are not tracked here, so deleting them is left to delete_texture.
GlBackend::~GlBackend() {
  for (const auto& [id, program] : programs_) glDeleteProgram(program.program);
  for (const auto& [id, size] : buffer_sizes_) glDeleteBuffers(1, &id);
  if (resolve_framebuffer_ != 0) glDeleteFramebuffers(1, &resolve_framebuffer_);
  if (resolve_renderbuffer_ != 0) glDeleteRenderbuffers(1, &resolve_renderbuffer_);
  if (vertex_array_ != 0) glDeleteVertexArrays(1, &vertex_array_);
}

ShaderResult GlBackend::create_shader(SpriteShader kind, const ShaderMeta& meta) {
  const std::string_view fragment =
      kind == SpriteShader::AlphaTest ? kSpriteAlphaTestFragmentShader : kSpritePlainFragmentShader;
  return create_program(kSpriteVertexShader, fragment, meta);
}

// Compiles both stages, links them and wires up the uniforms named in `meta`. On a failure the
// shader id keeps its default and `error` says which step refused; the GL objects made up to then
// are deleted.
ShaderResult GlBackend::create_program(std::string_view vertex_source, std::string_view fragment_source,
                                       const ShaderMeta& meta) {
  ShaderResult result;
  const GLuint vertex = compile(GL_VERTEX_SHADER, vertex_source, result.error);
  if (vertex == 0) return result;
  const GLuint fragment = compile(GL_FRAGMENT_SHADER, fragment_source, result.error);
  if (fragment == 0) {
    glDeleteShader(vertex);
    return result;
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, vertex);
  glAttachShader(program, fragment);
  glLinkProgram(program);
  // Deleting an attached shader only marks it, so both are detached first. The linked program
  // keeps its own code and no longer needs them.
  glDetachShader(program, vertex);
  glDetachShader(program, fragment);
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    result.error = "shader program does not link: " + program_log(program);
    glDeleteProgram(program);
    return result;
  }
  Program entry{program, -1};
  // glUniform1i writes to the program in use, so this one must be made current. It stays current
  // afterwards although current_pipeline_ is unchanged, so a pipeline has to be applied before the
  // next draw.
  glUseProgram(program);
  // Images take the texture units in the order the description gives them.
  for (std::size_t unit = 0; unit < meta.images.size(); ++unit) {
    const GLint location = glGetUniformLocation(program, meta.images[unit].c_str());
    // A location of -1 means the program has no active uniform of that name, for example because
    // the shader does not use it.
    if (location >= 0) glUniform1i(location, static_cast<GLint>(unit));
  }
  for (const ShaderUniform& uniform : meta.uniforms) {
    // Unless the description lists a uniform called "mvp", the location stays -1 and
    // apply_uniforms skips this program.
    if (uniform.name == "mvp") entry.mvp_location = glGetUniformLocation(program, uniform.name.c_str());
  }
  programs_[program] = entry;
  result.shader = ShaderId{program};
  return result;
}

// The id is the position plus one, so the first pipeline is 1 and 0 can mean none. Entries are
// never removed, which keeps earlier ids valid.
PipelineId GlBackend::create_pipeline(const PipelineDesc& desc) {
  pipelines_.push_back(desc);
  return PipelineId{static_cast<std::uint32_t>(pipelines_.size())};
}

// Reserves storage without filling it. The recorded size is what update_buffer later reallocates
// and caps its uploads to.
BufferId GlBackend::create_vertex_buffer(std::size_t bytes) {
  GLuint buffer = 0;
  glGenBuffers(1, &buffer);
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, GL_STREAM_DRAW);
  buffer_sizes_[buffer] = bytes;
  return BufferId{buffer};
}

BufferId GlBackend::create_index_buffer(std::span<const std::uint16_t> indices) {
  GLuint buffer = 0;
  glGenBuffers(1, &buffer);
  // The element binding is part of the vertex array's state.
  glBindVertexArray(vertex_array_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size_bytes()), indices.data(), GL_STATIC_DRAW);
  buffer_sizes_[buffer] = indices.size_bytes();
  return BufferId{buffer};
}

void GlBackend::update_buffer(BufferId buffer, std::span<const std::uint8_t> bytes) {
  const auto found = buffer_sizes_.find(buffer.id);
  if (found == buffer_sizes_.end()) return;
  // Bytes beyond the size given at creation are dropped: 100 bytes sent to a 64-byte buffer upload
  // the first 64.
  const std::size_t size = std::min(bytes.size(), found->second);
  // This binding does not invalidate bound_vertex_buffer_, because attribute pointers remember the
  // buffer that was bound when they were set.
  glBindBuffer(GL_ARRAY_BUFFER, buffer.id);
  // Orphaning the old storage lets the driver keep drawing from it while the
  // new vertices go into fresh memory.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(found->second), nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(size), bytes.data());
}

// Empty `rgba` allocates storage with undefined contents, to be filled through write_texture_rows.
// Otherwise the size must match exactly, 24 bytes for 2 x 3 pixels, or an empty handle comes back
// before any GL object is made.
GpuTexture GlBackend::create_texture(std::uint16_t width, std::uint16_t height, std::span<const std::uint8_t> rgba,
                                     TextureFilter filter) {
  if (!rgba.empty() && rgba.size() != std::size_t{width} * height * 4) return GpuTexture{};
  GLuint texture = 0;
  glGenTextures(1, &texture);
  // Unit 0 is also the unit drawing samples from, so this replaces the texture set by
  // apply_bindings, which must run again before the next draw.
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               rgba.empty() ? nullptr : rgba.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, gl_filter(filter));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, gl_filter(filter));
  // Limits sampling to level 0, the only level given storage.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  return GpuTexture{texture};
}

// Replaces whole rows of an existing texture. The dimensions are asked of GL because no table of
// textures is kept here, and a call that does not fit them changes nothing.
void GlBackend::write_texture_rows(GpuTexture texture, std::uint16_t first_row, std::uint16_t rows,
                                   std::span<const std::uint8_t> rgba) {
  if (!texture || rows == 0) return;
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture.id);
  GLint width = 0;
  GLint height = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
  // The sum is made in 32 bits, where two 16-bit values cannot wrap. At height 8, rows 6 and 7
  // pass since 6 + 2 = 8, while three rows from 6 are refused.
  if (std::uint32_t{first_row} + rows > static_cast<std::uint32_t>(height) ||
      rgba.size() != std::size_t{rows} * static_cast<std::size_t>(width) * 4) {
    return;
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, first_row, width, rows, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
}

// The filter belongs to the texture object, so it holds for later draws until it is set again.
void GlBackend::set_texture_filter(GpuTexture texture, TextureFilter filter) {
  if (!texture) return;
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture.id);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, gl_filter(filter));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, gl_filter(filter));
}

void GlBackend::delete_texture(GpuTexture texture) {
  if (!texture) return;
  glDeleteTextures(1, &texture.id);
}

std::uint32_t GlBackend::max_texture_size() const {
  return max_texture_size_;
}

// Framebuffer 0 is the window's own, as opposed to the read-back target.
void GlBackend::begin_pass() {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// OpenGL has no pass object to close.
void GlBackend::end_pass() {}

// Commands are already with GL at this point; swapping the window's buffers is not done here.
void GlBackend::commit() {}

void GlBackend::clear(std::array<float, 4> color, std::uint8_t stencil) {
  // The whole drawable, letterbox bars included, with every channel and
  // stencil bit writable.
  glDisable(GL_SCISSOR_TEST);
  // glClear obeys the write masks, so a pipeline with colour writes off would otherwise keep the
  // old picture.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glStencilMask(0xff);
  glClearColor(color[0], color[1], color[2], color[3]);
  glClearStencil(stencil);
  glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  // Restores the scissor and the colour mask that drawing had set up. The stencil mask needs no
  // restoring, since apply_pipeline uses 0xff as well.
  if (scissor_on_) glEnable(GL_SCISSOR_TEST);
  if (const PipelineDesc* pipeline = current_pipeline(); pipeline != nullptr && !pipeline->color_writes) {
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  }
}

void GlBackend::set_viewport(const PixelRect& rect) {
  // GL rejects a negative size with an error and keeps the old viewport, so such sizes become 0.
  glViewport(rect.x, rect.y, std::max(rect.width, 0), std::max(rect.height, 0));
}

void GlBackend::set_scissor(const PixelRect& rect) {
  // Remembered so that clear and read_pixels, which switch the scissor off for a moment, know to
  // switch it back on.
  scissor_on_ = true;
  glEnable(GL_SCISSOR_TEST);
  glScissor(rect.x, rect.y, std::max(rect.width, 0), std::max(rect.height, 0));
}

// Null until a valid pipeline has been applied. The pointer goes into a vector that
// create_pipeline may reallocate, so it must not be held across that call.
const PipelineDesc* GlBackend::current_pipeline() const {
  if (current_pipeline_ == 0 || current_pipeline_ > pipelines_.size()) return nullptr;
  return &pipelines_[current_pipeline_ - 1];
}

// Sets the whole fixed-function state from the description, so nothing depends on the previous
// pipeline. An unknown id is ignored and the previous pipeline stays in force.
void GlBackend::apply_pipeline(PipelineId pipeline) {
  if (pipeline.id == 0 || pipeline.id > pipelines_.size()) return;
  current_pipeline_ = pipeline.id;
  const PipelineDesc& desc = pipelines_[pipeline.id - 1];
  glUseProgram(desc.shader.id);
  glEnable(GL_BLEND);
  glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
  // Blending for premultiplied alpha: source plus destination times (1 - source alpha). Source
  // (0.5, 0, 0, 0.5) over white gives red 0.5 + 0.5 = 1 and green 0 + 0.5 = 0.5.
  glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  // A depth test that always passes and never writes is no depth test.
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glEnable(GL_STENCIL_TEST);
  glStencilFunc(GL_EQUAL, desc.stencil_ref, 0xff);
  glStencilMask(0xff);
  // Only pixels that pass the equality test change the stencil. With reference 1 and
  // IncrementClamp, a 1 becomes 2 and other values stay, so a nested shape marks only what lies
  // inside its parent.
  glStencilOp(GL_KEEP, GL_KEEP, gl_stencil_op(desc.stencil_pass));
  const GLboolean write = desc.color_writes ? GL_TRUE : GL_FALSE;
  glColorMask(write, write, write, write);
}

void GlBackend::apply_bindings(const Bindings& bindings) {
  glBindVertexArray(vertex_array_);
  // The vertex array stores the attribute layout along with its buffer, so the pointers are set
  // again only when the buffer changes.
  if (bound_vertex_buffer_ != bindings.vertex_buffer.id) {
    bound_vertex_buffer_ = bindings.vertex_buffer.id;
    glBindBuffer(GL_ARRAY_BUFFER, bindings.vertex_buffer.id);
    // Attribute numbers 0, 1 and 2 match the layout locations of pos, uv and color in the vertex
    // shader; changing one side means changing the other.
    constexpr auto kStride = static_cast<GLsizei>(sizeof(Vertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, kStride, reinterpret_cast<const void*>(offsetof(Vertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, kStride, reinterpret_cast<const void*>(offsetof(Vertex, u)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, kStride, reinterpret_cast<const void*>(offsetof(Vertex, r)));
  }
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, bindings.index_buffer.id);
  // Only unit 0 receives a texture, the unit create_program assigns to the first image.
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, bindings.texture.id);
}

// Writes to the program in use, so apply_pipeline must come first; without a pipeline or a matrix
// uniform nothing happens. GL_FALSE means no transposing, as the matrix is already column-major.
void GlBackend::apply_uniforms(const std::array<float, 16>& mvp) {
  const PipelineDesc* pipeline = current_pipeline();
  if (pipeline == nullptr) return;
  const auto found = programs_.find(pipeline->shader.id);
  if (found == programs_.end() || found->second.mvp_location < 0) return;
  glUniformMatrix4fv(found->second.mvp_location, 1, GL_FALSE, mvp.data());
}

void GlBackend::draw(std::uint32_t first, std::uint32_t count, std::uint32_t instances) {
  if (count == 0 || instances == 0) return;
  // GL wants a byte offset into the bound index buffer, so `first` = 6 becomes 12 with two-byte
  // indices.
  const auto* offset = reinterpret_cast<const void*>(std::uintptr_t{first} * sizeof(std::uint16_t));
  if (instances == 1) {
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_SHORT, offset);
  } else {
    glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_SHORT, offset,
                            static_cast<GLsizei>(instances));
  }
}

// Grows the target on demand and never shrinks it, each side on its own: 800 x 600 followed by a
// request for 600 x 900 makes 800 x 900.
void GlBackend::ensure_resolve_target(std::int32_t width, std::int32_t height) {
  if (resolve_framebuffer_ != 0 && width <= resolve_width_ && height <= resolve_height_) return;
  width = std::max(width, resolve_width_);
  height = std::max(height, resolve_height_);
  if (resolve_framebuffer_ == 0) glGenFramebuffers(1, &resolve_framebuffer_);
  if (resolve_renderbuffer_ == 0) glGenRenderbuffers(1, &resolve_renderbuffer_);
  glBindRenderbuffer(GL_RENDERBUFFER, resolve_renderbuffer_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  glBindFramebuffer(GL_FRAMEBUFFER, resolve_framebuffer_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolve_renderbuffer_);
  // Leaves the window's framebuffer bound, so later drawing does not land in the copy.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  resolve_width_ = width;
  resolve_height_ = height;
}

// Returns tightly packed RGBA rows starting at the bottom, following GL's origin. An empty or
// negative size, a negative origin or a rectangle past the renderbuffer limit gives an empty
// vector.
std::vector<std::uint8_t> GlBackend::read_pixels(const PixelRect& rect) {
  if (rect.width <= 0 || rect.height <= 0 || rect.x < 0 || rect.y < 0) return {};
  // Added in 64 bits because a large x plus a width can exceed the int32 range before the limit is
  // checked.
  const std::int64_t right = std::int64_t{rect.x} + rect.width;
  const std::int64_t top = std::int64_t{rect.y} + rect.height;
  if (right > max_renderbuffer_size_ || top > max_renderbuffer_size_) return {};
  // A multisampled framebuffer cannot be read directly: resolve the
  // rectangle into a single-sample copy first, at the same place (some
  // drivers want identical source and destination rectangles).
  ensure_resolve_target(static_cast<std::int32_t>(right), static_cast<std::int32_t>(top));
  glDisable(GL_SCISSOR_TEST);  // the scissor would clip the blit
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolve_framebuffer_);
  glBlitFramebuffer(rect.x, rect.y, static_cast<GLint>(right), static_cast<GLint>(top), rect.x, rect.y,
                    static_cast<GLint>(right), static_cast<GLint>(top), GL_COLOR_BUFFER_BIT, GL_NEAREST);
  // The copy now becomes the side that is read; the blit needed it as the side that is written.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, resolve_framebuffer_);
  std::vector<std::uint8_t> pixels(std::size_t{static_cast<std::uint32_t>(rect.width)} *
                                   static_cast<std::uint32_t>(rect.height) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(rect.x, rect.y, rect.width, rect.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (scissor_on_) glEnable(GL_SCISSOR_TEST);
  return pixels;
}

}  // namespace q
