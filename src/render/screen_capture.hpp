#pragma once
// Pictures of the game area kept as textures (the transitions' old and new
// scene).
#include <optional>

#include "render/render_backend.hpp"
#include "render/sprite_batch.hpp"

namespace q {

struct ScreenCapture {
  // 0 when no texture could be made (an empty or oversized viewport).
  GpuTexture texture;
  float width = 0.0f;
  float height = 0.0f;
};

// Flushes, then reads this frame's viewport back as a texture: alpha forced
// to 255, linear filtering, rows bottom first (v = 0 is the bottom edge).
ScreenCapture capture_viewport_texture(SpriteBatch& batch);

// Flushes, then deletes the capture's texture and empties it; nothing for an
// absent capture.
void release_screen_capture(SpriteBatch& batch, std::optional<ScreenCapture>& capture);

}  // namespace q
