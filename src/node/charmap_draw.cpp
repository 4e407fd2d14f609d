/*
 * Turns a label's text into textured quads, one grid cell per character. The picture is loaded by
 * name first, and its pixel size fixes how many cells fit in a row. Each code point then becomes a
 * cell number, a texture rectangle and a position along the baseline, which passes through the
 * world transform into the sprite batch.
 */
#include "node/charmap_draw.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "data/utf8.hpp"
#include "node/package_pictures.hpp"

namespace q {

namespace {

// Whether the span between two texture coordinates reaches into 0..1.
bool overlaps_picture(float a, float b) {
  // Both comparisons are strict, so a cell that merely touches the picture's edge, such as 1.0 to
  // 1.125, doesn't count.
  return std::min(a, b) < 1.0f && std::max(a, b) > 0.0f;
}

}  // namespace

std::uint32_t charmap_columns(float texture_width, float cell_width) {
  const float columns = std::floor(texture_width / (2.0f * cell_width));
  if (!(columns >= 1.0f)) return 1;  // also not-a-number
  // Converting a float of 2^32 or more to 32 bits is undefined, so the limit is returned before
  // the cast.
  if (columns >= 4294967296.0f) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(columns);
}

void draw_charmap_label_cells(const DrawContext& context, const CharMapLabelContent& content,
                              const AffineTransform& world, const Rgba& color) {
  if (!content.image_name || content.image_name->empty()) return;
  const LoadedTexture loaded = load_texture_by_name(context.texture_cache, context.sprite_batch,
                                                    PackagePictures(context.assets), content.image_name);
  if (!loaded.texture) return;
  const float tw = loaded.width;
  const float th = loaded.height;
  const float cw = content.cell_width;
  const float ch = content.cell_height;
  const float cell_pixels_w = 2.0f * cw;
  const float cell_pixels_h = 2.0f * ch;
  const std::uint32_t columns = charmap_columns(tw, cw);
  const QuadColors colors{color, color, color, color};

  // Counts characters, not bytes, and advances in the loop header, so a skipped character still
  // leaves its gap in the line.
  std::uint64_t i = 0;
  for (std::size_t pos = 0; pos < content.text.size(); ++i) {
    const std::uint32_t c = next_code_point(content.text, pos);
    // Codes below the first character wrap around to far beyond the last cell.
    const std::uint32_t k = c - content.first_char;
    // With first_char 32 and 16 columns, code 65 gives k = 33: column 1, row 2. Both are 64-bit so
    // that adding 1 below can't wrap to 0.
    const std::uint64_t column = k % columns;
    const std::uint64_t row = k / columns;
    const float u0 = static_cast<float>(column) * cell_pixels_w / tw;
    const float u1 = static_cast<float>(column + 1) * cell_pixels_w / tw;
    // Picture rows run from the top: the quad's top edge takes the smaller v.
    const float v_top = static_cast<float>(row) * cell_pixels_h / th;
    const float v_bottom = static_cast<float>(row + 1) * cell_pixels_h / th;
    if (!overlaps_picture(u0, u1) || !overlaps_picture(v_top, v_bottom)) continue;
    const float x0 = static_cast<float>(i) * cw;
    const float x1 = static_cast<float>(i + 1) * cw;
    const QuadPoints positions =
        transform_quad_corners({Vec2{x0, 0.0f}, Vec2{x1, 0.0f}, Vec2{x0, ch}, Vec2{x1, ch}}, world);
    const QuadPoints uvs{Vec2{u0, v_bottom}, Vec2{u1, v_bottom}, Vec2{u0, v_top}, Vec2{u1, v_top}};
    queue_quad(context.sprite_batch, loaded.texture, positions, uvs, colors);
  }
}

}  // namespace q
