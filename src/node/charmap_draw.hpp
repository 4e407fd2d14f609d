#pragma once
// Drawing a CharMapLabel: one quad per character, cut from a grid of equal
// cells in the label's character picture.
#include <cstdint>

#include "node/node_draw.hpp"

namespace q {

// Cells per row of a picture `texture_width` pixels wide whose cells are
// 2 x `cell_width` pixels wide: at least 1, saturating at the 32-bit limit.
std::uint32_t charmap_columns(float texture_width, float cell_width);

// The quads of the label's text through `world` in `color` (the node's
// premultiplied colour). Nothing without a picture; a character whose cell
// lies wholly outside the picture (below the first character or beyond the
// last cell) draws nothing either.
void draw_charmap_label_cells(const DrawContext& context, const CharMapLabelContent& content,
                              const AffineTransform& world, const Rgba& color);

}  // namespace q
