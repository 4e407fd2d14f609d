#pragma once
// The frame around the node drawing: the letterboxed game area, the clear,
// the projection and the per-frame resets of the batch.
#include "render/render_backend.hpp"
#include "render/sprite_batch.hpp"

namespace q {

// The centred game area of a logical screen fitted into a drawable of
// width x height pixels, in single precision with every value truncated
// toward zero (saturating; not-a-number gives 0).
PixelRect letterbox_viewport(float width, float height, float logical_width, float logical_height);

// The column-major projection mapping logical units to the viewport: origin
// at the bottom left, y upwards.
std::array<float, 16> logical_projection(float logical_width, float logical_height);

// Applies the pipeline of stencil mode 0 and reference 0 and clears the
// whole drawable to opaque black and the stencil to 0.
void clear_frame(SpriteBatch& batch);

// Begins the render pass, clears, sets viewport and scissor to `viewport`,
// stores it with the projection and the logical size, and resets the
// current texture and the stencil state.
void begin_frame(SpriteBatch& batch, const PixelRect& viewport, float logical_width, float logical_height);

// Flushes, ends the pass and commits the frame.
void end_frame(SpriteBatch& batch);

}  // namespace q
