#pragma once
// Small node helpers of the run's builders: making sprites and containers,
// editing a node through its handle, attaching and looking children up.
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "game/game.hpp"
#include "game/play/state.hpp"
#include "node/action.hpp"
#include "node/action_pass.hpp"
#include "node/node_arena.hpp"
#include "node/sprite_builders.hpp"

namespace q::play {

// Runs f on the node when the handle resolves. The reference lasts only for
// the call: f must not insert nodes.
template <typename F>
void edit(Game& game, NodeHandle node, F f) {
  if (Node* n = game.nodes.resolve(node)) f(*n);
}

inline NodeHandle frame_sprite(Game& game, std::string_view frame_name) {
  return sprite_from_frame(game.nodes, *game.assets, frame_name);
}

inline NodeHandle picture_sprite(Game& game, std::string_view picture_name) {
  return sprite_from_image_file(game.nodes, *game.assets, picture_name);
}

inline void attach(Game& game, NodeHandle parent, NodeHandle child, std::int32_t tag, std::int32_t z_order) {
  add_child(game.nodes, parent, child, tag, z_order);
}

inline void set_visible(Game& game, NodeHandle node, bool visible) {
  edit(game, node, [visible](Node& n) { n.visible = visible; });
}

inline void set_position(Game& game, NodeHandle node, Vec2 position) {
  edit(game, node, [position](Node& n) { n.position = position; });
}

inline Size2 content_size(const Game& game, NodeHandle node) {
  const Node* n = game.nodes.resolve(node);
  return n ? n->content_size : Size2{};
}

// A ColorLayer of the size with the anchor (0.5, 0.5) and ignore_anchor, its
// four corners white.
inline NodeHandle color_layer(Game& game, Size2 size) {
  Node n;
  n.node_content = ColorLayerContent{};
  n.content_size = size;
  n.ignore_anchor = true;
  return insert_node(game.nodes, std::move(n));
}

// The invisible container: a ColorLayer of own colour black and opacity 0,
// whose children draw normally.
inline NodeHandle container_layer(Game& game, Size2 size = {}) {
  const NodeHandle layer = color_layer(game, size);
  set_color(game.nodes, layer, Color3{0, 0, 0});
  set_opacity(game.nodes, layer, 0);
  return layer;
}

// An Empty node of the size, anchor (0.5, 0.5).
inline NodeHandle empty_node(Game& game, Size2 size = {}, bool ignore_anchor = false) {
  Node n;
  n.content_size = size;
  n.ignore_anchor = ignore_anchor;
  return insert_node(game.nodes, std::move(n));
}

inline std::optional<NodeHandle> child_tagged(const Game& game, NodeHandle parent, std::int32_t tag) {
  return child_by_tag(game.nodes, parent, tag);
}

// The child tagged so, or the null handle (which resolves to nothing).
inline NodeHandle child_or_null(const Game& game, NodeHandle parent, std::int32_t tag) {
  return child_by_tag(game.nodes, parent, tag).value_or(NodeHandle{});
}

// Slides the title across the screen at its own height: placed at x -200 and
// shown, after 0.333 s it moves to the middle in 0.333 s, stays there for
// `hold` seconds, moves to 200 past the right edge in 0.333 s and hides.
inline void slide_title_across(Game& game, NodeHandle title, float hold) {
  const float w = game.logical_size[0];
  float y = 0.0f;
  edit(game, title, [&y](Node& n) {
    n.position.x = -200.0f;
    y = n.position.y;
  });
  run_action(game.nodes, title,
             make_sequence(make_show(), make_delay(0.333f), make_move_to(0.333f, Vec2{w / 2.0f, y}), make_delay(hold),
                           make_move_to(0.333f, Vec2{w + 200.0f, y}), make_hide()));
}

}  // namespace q::play
