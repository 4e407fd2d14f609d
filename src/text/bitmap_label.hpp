#pragma once
// Bitmap-font labels: one child Sprite per placed glyph, cut out of the
// font's page texture. Glyph children are tagged (and z-ordered) with the
// index of their character in the text, line feeds and characters without a
// glyph counted too, so callers can reach single letters by tag.
#include <cstdint>
#include <string_view>
#include <vector>

#include "assets/asset_store.hpp"
#include "assets/bitmap_font.hpp"
#include "base/geometry.hpp"
#include "node/node_arena.hpp"

namespace q {

// One glyph placed by the layout.
struct GlyphPlacement {
  // The glyph's rectangle in page pixels.
  Rect rect;
  // The glyph's centre in the label's content box (origin bottom left, y up),
  // logical units.
  Vec2 position;
  // Index of the character in the text.
  std::int32_t index = 0;
};

struct BitmapTextLayout {
  // In text order.
  std::vector<GlyphPlacement> placements;
  // The label's content size.
  Size2 size;
};

// Lays the text out in the font (the first row highest, kerning also across
// line feeds, characters without a glyph skipped without advancing). Rows
// are shifted right to be centred (Center) or to end at the right edge (Right
// or any other value but Left).
BitmapTextLayout layout_bitmap_text(const BitmapFont& font, std::string_view text, TextAlignment alignment);

// A new unattached label of the font file (read through the store's font
// cache) showing the text: anchor (0.5, 0.5), colour and opacity cascading.
// Without the font an Empty node that shows nothing and takes no text.
NodeHandle make_bitmap_label(NodeArena& arena, AssetStore& store, std::string_view text, std::string_view font_name,
                             TextAlignment alignment);

// Sets the text of a BitmapLabel (its glyph children are hidden, then the
// placed ones re-shown and updated, missing ones made) or of a CharMapLabel
// (its size follows the text). Other kinds and stale handles are left alone.
void set_label_text(NodeArena& arena, NodeHandle label, std::string_view text);

}  // namespace q
