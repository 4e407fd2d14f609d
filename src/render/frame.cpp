/*
 * Places a logical screen inside the drawable and brackets a frame's drawing. begin_frame opens
 * the pass, clears, and leaves the batch with this frame's viewport and projection and no quads.
 * Drawing then fills the batch, and end_frame sends what is still queued before it closes the
 * pass, so the two must be called in pairs.
 */
#include "render/frame.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

namespace q {

namespace {

// Converting a float outside the int32 range is undefined in C++, so not-a-number and both ends
// are dealt with before the cast.
std::int32_t truncate_saturating(float value) {
  if (std::isnan(value)) return 0;
  constexpr float kLow = -2147483648.0f;  // exactly -2^31
  constexpr float kHigh = 2147483648.0f;  // exactly 2^31, one past the largest value
  if (value <= kLow) return std::numeric_limits<std::int32_t>::min();
  if (value >= kHigh) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(value);
}

}  // namespace

PixelRect letterbox_viewport(float width, float height, float logical_width, float logical_height) {
  // fmin takes the other quotient when one is not a number.
  const float s = std::fmin(width / logical_width, height / logical_height);
  // A 1000 x 600 drawable and a 400 x 300 logical screen give s = min(2.5, 2) = 2, hence an 800 x
  // 600 area at x = 100, y = 0.
  const float game_width = logical_width * s;
  const float game_height = logical_height * s;
  PixelRect rect;
  rect.width = truncate_saturating(game_width);
  rect.height = truncate_saturating(game_height);
  rect.x = truncate_saturating((width - game_width) * 0.5f);
  rect.y = truncate_saturating((height - game_height) * 0.5f);
  return rect;
}

std::array<float, 16> logical_projection(float logical_width, float logical_height) {
  // With the last column as translation, x becomes 2x / width - 1, so 0 maps to -1 and the full
  // width to 1.
  return {2.0f / logical_width,
          0.0f,
          0.0f,
          0.0f,  //
          0.0f,
          2.0f / logical_height,
          0.0f,
          0.0f,  //
          0.0f,
          0.0f,
          1.0f,
          0.0f,  //
          -1.0f,
          -1.0f,
          0.0f,
          1.0f};
}

void clear_frame(SpriteBatch& batch) {
  batch.backend->apply_pipeline(pipeline_for_stencil(batch, StencilMode::Draw, 0));
  batch.backend->clear({0.0f, 0.0f, 0.0f, 1.0f}, 0);
}

void begin_frame(SpriteBatch& batch, const PixelRect& viewport, float logical_width, float logical_height) {
  batch.backend->begin_pass();
  clear_frame(batch);
  batch.backend->set_viewport(viewport);
  batch.backend->set_scissor(viewport);
  batch.viewport = viewport;
  batch.mvp = logical_projection(logical_width, logical_height);
  batch.logical_width = logical_width;
  batch.logical_height = logical_height;
  // Quads left over from before the clear belong to no frame.
  batch.vertices.clear();
  batch.current_texture = GpuTexture{};
  batch.stencil_mode = StencilMode::Draw;
  batch.stencil_ref = 0;
  batch.clip_depth = 0;
}

void end_frame(SpriteBatch& batch) {
  // Must precede end_pass: quads still queued would otherwise be thrown away by the next
  // begin_frame.
  flush_batch(batch);
  batch.backend->end_pass();
  batch.backend->commit();
}

}  // namespace q
