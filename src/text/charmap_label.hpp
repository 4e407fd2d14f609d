#pragma once
// Character-map labels: fixed cells of a character picture, one per
// character, drawn straight from the text without child nodes.
#include <cstdint>
#include <string_view>

#include "assets/asset_store.hpp"
#include "node/node_arena.hpp"

namespace q {

// Cells are 18 logical units high (36 pixels in the picture).
inline constexpr float kCharMapCellHeight = 18.0f;

// A new unattached CharMapLabel of the picture (the "hd/" variant preferred;
// the empty name when the package lacks it) whose first cell shows
// `first_char`; anchor (0, 0), no cascading, size (characters x cell width, 18).
NodeHandle make_charmap_label(NodeArena& arena, const AssetStore& store, std::string_view text,
                              std::string_view picture_name, float cell_width, std::uint32_t first_char);

// Stores the text and sizes the node to it; `content` is the node's content.
void set_charmap_label_text(Node& node, CharMapLabelContent& content, std::string_view text);

}  // namespace q
