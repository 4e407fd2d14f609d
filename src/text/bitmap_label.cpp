/*
 * Turns text into glyph sprites in two stages. A layout pass walks the code points with a pen
 * measured in font pixels and yields placements already halved to logical units, and an update
 * pass writes those placements into the label's children. Both stages number characters the same
 * way, and that shared index links a placement to the child whose tag matches, so children are
 * reused from one text to the next. A label must be in the arena before its text is set, because
 * glyphs are attached through its handle.
 */
#include "text/bitmap_label.hpp"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "data/utf8.hpp"
#include "text/charmap_label.hpp"

namespace q {

namespace {

constexpr std::uint32_t kLineFeed = 0x0A;

// Moves the placements of each row right so that its last glyph's right edge
// lands in the middle (Center) or at the label's right edge.
void align_rows(std::vector<GlyphPlacement>& placements, const std::vector<std::size_t>& row_starts, float label_width,
                TextAlignment alignment) {
  // A row runs to the start of the next one, so starts {0, 3, 3} with five placements give 0-3, an
  // empty row that is skipped, and 3-5.
  for (std::size_t row = 0; row < row_starts.size(); ++row) {
    const std::size_t first = row_starts[row];
    const std::size_t end = row + 1 < row_starts.size() ? row_starts[row + 1] : placements.size();
    if (first == end) continue;
    const GlyphPlacement& last = placements[end - 1];
    // The position is a centre in logical units while the rectangle is in page pixels: a 20 pixel
    // glyph is 10 units wide, so its edge lies 20 / 4 = 5 units beyond the centre.
    const float right_edge = last.position.x + last.rect.width / 4.0f;
    const float shift =
        alignment == TextAlignment::Center ? (label_width - right_edge) / 2.0f : label_width - right_edge;
    for (std::size_t i = first; i < end; ++i) placements[i].position.x += shift;
  }
}

void set_bitmap_label_text(NodeArena& arena, NodeHandle label, std::string_view text) {
  // Requires a live handle whose content is BitmapLabelContent; set_label_text checks both before
  // calling.
  Node* node = arena.resolve(label);
  auto& content = std::get<BitmapLabelContent>(node->node_content);
  static const BitmapFont kNoFont;
  // The layout works on the label's own reference; the content may change below.
  const std::shared_ptr<const BitmapFont> font = content.font;
  const BitmapTextLayout layout = layout_bitmap_text(font ? *font : kNoFont, text, content.alignment);

  // Hide every glyph child and find, per character index, the first live child
  // carrying that tag. Children made below take indices that had none, so the
  // table stays right while they are appended.
  std::size_t characters = 0;
  // Counts code points, not bytes, with the same decoder as the layout, so every placement index
  // falls inside the table.
  for (std::size_t pos = 0; pos < text.size(); ++characters) next_code_point(text, pos);
  std::vector<std::optional<NodeHandle>> child_for_index(characters);
  for (const NodeHandle& child : node->children) {
    Node* c = arena.resolve(child);
    if (c == nullptr) continue;
    c->visible = false;
    // The sign test must come before the cast, which would turn a negative tag into a huge index.
    // A second child with the same tag stays hidden.
    if (c->tag >= 0 && static_cast<std::size_t>(c->tag) < characters && !child_for_index[c->tag]) {
      child_for_index[c->tag] = child;
    }
  }

  SharedName page;
  // The font is read only when something was placed. All sprites of this update share one name
  // object.
  if (!layout.placements.empty()) page = std::make_shared<const std::string>(font->page_texture);
  for (const GlyphPlacement& placement : layout.placements) {
    std::optional<NodeHandle>& slot = child_for_index[static_cast<std::size_t>(placement.index)];
    if (!slot) {
      Node glyph;
      glyph.node_content = SpriteContent{};
      const NodeHandle made = insert_node(arena, std::move(glyph));
      // The character index serves as both z-order and tag, which is how the next update finds
      // this child again.
      add_child(arena, label, made, placement.index, placement.index);
      // Resolved anew so that no node pointer is carried across the insertion.
      const Node* owner = arena.resolve(label);
      // The new glyph takes over the colour and opacity the label shows now, rather than waiting
      // for the label's next change.
      update_displayed_color(arena, made, owner->displayed_color);
      update_displayed_opacity(arena, made, owner->displayed_opacity);
      slot = made;
    }
    Node* glyph = arena.resolve(*slot);
    SpriteContent sprite;
    sprite.texture_source = page;
    sprite.rect = placement.rect;
    // Replacing the whole content also puts sprite fields not set here back to their defaults on a
    // reused child.
    glyph->node_content = std::move(sprite);
    glyph->content_size = Size2{placement.rect.width / 2.0f, placement.rect.height / 2.0f};
    glyph->position = placement.position;
    glyph->visible = true;
  }

  node = arena.resolve(label);
  node->content_size = layout.size;
  std::get<BitmapLabelContent>(node->node_content).text = std::string(text);
}

}  // namespace

BitmapTextLayout layout_bitmap_text(const BitmapFont& font, std::string_view text, TextAlignment alignment) {
  const float line_height = font.line_height;
  const auto line_feeds = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  BitmapTextLayout layout;
  // Where each row's placements begin.
  std::vector<std::size_t> row_starts{0};
  float pen = 0.0f;
  // Rows are placed from the top down in a y-up box: with two line feeds and a line height of 40
  // the bases are 80, 40 and 0.
  float row_base = static_cast<float>(line_feeds) * line_height;
  float widest = 0.0f;
  std::optional<std::uint32_t> previous;
  std::int32_t index = 0;
  // The index advances in the loop header, so line feeds and skipped characters still use up a
  // number.
  for (std::size_t pos = 0; pos < text.size(); ++index) {
    const std::uint32_t c = next_code_point(text, pos);
    if (c == kLineFeed) {
      // The previous character stays: a kerning pair may join two rows.
      row_base -= line_height;
      pen = 0.0f;
      row_starts.push_back(layout.placements.size());
      continue;
    }
    float kern = 0.0f;
    // Only characters with a glyph become `previous`, so kerning also reaches across a skipped
    // character.
    if (previous) {
      if (const std::optional<float> amount = font.find_kerning(*previous, c)) kern = *amount;
    }
    const Glyph* g = font.find_glyph(c);
    if (g == nullptr) continue;
    GlyphPlacement placement;
    placement.rect = Rect{g->x, g->y, g->width, g->height};
    // With xoffset 2, pen 10, width 20 and kern -1 the centre is (2 + 10 + 10 - 1) / 2 = 10.5.
    placement.position.x = (g->xoffset + pen + g->width / 2.0f + kern) / 2.0f;
    // The yoffset counts down from the row's top: line height 40, yoffset 4, base 0 and height 20
    // give (40 - 4 - 10) / 2 = 13.
    placement.position.y = (line_height - g->yoffset + row_base - g->height / 2.0f) / 2.0f;
    placement.index = index;
    layout.placements.push_back(placement);
    pen += kern + g->xadvance;
    // The maximum is taken after every glyph because the pen restarts at each line feed and a
    // negative kern can move it back.
    widest = std::max(widest, pen);
    previous = c;
  }
  const float rows = static_cast<float>(line_feeds + 1);
  // Empty text still counts as one row, so the label keeps half a line height with zero width.
  layout.size = Size2{widest / 2.0f, rows * line_height / 2.0f};
  if (alignment != TextAlignment::Left) align_rows(layout.placements, row_starts, layout.size.width, alignment);
  return layout;
}

NodeHandle make_bitmap_label(NodeArena& arena, AssetStore& store, std::string_view text, std::string_view font_name,
                             TextAlignment alignment) {
  Node node;
  node.cascade_color = true;
  node.cascade_opacity = true;
  std::shared_ptr<const BitmapFont> font = parse_bitmap_font(store, font_name);
  if (!font) return insert_node(arena, std::move(node));
  BitmapLabelContent content;
  content.font = std::move(font);
  content.alignment = alignment;
  node.node_content = std::move(content);
  const NodeHandle label = insert_node(arena, std::move(node));
  // Follows the insertion because the glyph children need the label's handle as their parent.
  set_label_text(arena, label, text);
  return label;
}

void set_label_text(NodeArena& arena, NodeHandle label, std::string_view text) {
  Node* node = arena.resolve(label);
  if (node == nullptr) return;
  if (std::holds_alternative<BitmapLabelContent>(node->node_content)) {
    set_bitmap_label_text(arena, label, text);
  } else if (auto* charmap = std::get_if<CharMapLabelContent>(&node->node_content)) {
    set_charmap_label_text(*node, *charmap, text);
  }
}

}  // namespace q
