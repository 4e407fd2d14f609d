/*
 * Copies the game area through main memory into a new texture, and later deletes that texture.
 * Both ways begin with a flush: before reading, so that queued quads are in the picture, and
 * before deleting, so that quads sampling it are drawn first.
 */
#include "render/screen_capture.hpp"

#include <cstdint>
#include <vector>

namespace q {

ScreenCapture capture_viewport_texture(SpriteBatch& batch) {
  flush_batch(batch);
  const PixelRect rect = batch.viewport;
  ScreenCapture capture;
  capture.width = static_cast<float>(rect.width);
  capture.height = static_cast<float>(rect.height);
  const std::uint32_t max_side = batch.backend->max_texture_size();
  // Zero and negative sides are refused before the casts to unsigned; 65535 is the most that
  // create_texture's 16-bit sizes hold.
  if (rect.width <= 0 || rect.height <= 0 || static_cast<std::uint32_t>(rect.width) > max_side ||
      static_cast<std::uint32_t>(rect.height) > max_side || rect.width > 65535 || rect.height > 65535) {
    return capture;
  }
  std::vector<std::uint8_t> pixels = batch.backend->read_pixels(rect);
  const std::size_t expected =
      std::size_t{static_cast<std::uint32_t>(rect.width)} * static_cast<std::uint32_t>(rect.height) * 4;
  if (pixels.size() != expected) return capture;
  for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
  capture.texture = batch.backend->create_texture(
      static_cast<std::uint16_t>(rect.width), static_cast<std::uint16_t>(rect.height), pixels, TextureFilter::Linear);
  return capture;
}

void release_screen_capture(SpriteBatch& batch, std::optional<ScreenCapture>& capture) {
  if (!capture) return;
  flush_batch(batch);
  if (capture->texture) {
    // Left in place, the dead id would still match in append_quad.
    forget_texture(batch, capture->texture);
    batch.backend->delete_texture(capture->texture);
  }
  capture.reset();
}

}  // namespace q
