/*
 * Builds labels that hold only their text and cell data, and derives the node's size from the
 * number of characters, both at creation and on later text changes.
 */
#include "text/charmap_label.hpp"

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "data/utf8.hpp"

namespace q {

// Content is passed separately so that it can be filled before it is moved into the node.
void set_charmap_label_text(Node& node, CharMapLabelContent& content, std::string_view text) {
  std::size_t characters = 0;
  // Counts code points, so a two-byte character takes one cell.
  for (std::size_t pos = 0; pos < text.size(); ++characters) next_code_point(text, pos);
  content.text = std::string(text);
  node.content_size = Size2{static_cast<float>(characters) * content.cell_width, content.cell_height};
}

NodeHandle make_charmap_label(NodeArena& arena, const AssetStore& store, std::string_view text,
                              std::string_view picture_name, float cell_width, std::uint32_t first_char) {
  std::optional<std::string> resolved = resolve_asset_name(store, picture_name);
  CharMapLabelContent content;
  content.image_name = std::make_shared<const std::string>(resolved ? std::move(*resolved) : std::string());
  content.cell_width = cell_width;
  content.cell_height = kCharMapCellHeight;
  content.first_char = first_char;
  Node node;
  node.anchor = Vec2{0.0f, 0.0f};
  // Must run before the move below, which empties the local content.
  set_charmap_label_text(node, content, text);
  node.node_content = std::move(content);
  return insert_node(arena, std::move(node));
}

}  // namespace q
