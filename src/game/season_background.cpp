/*
 * Builds one of three layered landscapes and places its moving sprites from a single phase number.
 * The builder for the selected skin fills the tile list in a fixed order, and
 * scroll_season_background addresses the tiles by index in that order, so the order of adding, the
 * counts and the indices must change together. Positions are computed afresh from the phase and
 * not accumulated, so equal phases give equal pictures. The stored skin name, not the current
 * selection, decides how a built background scrolls.
 */
#include "game/season_background.hpp"

#include <cmath>
#include <cstddef>
#include <span>

#include "node/sprite_builders.hpp"

namespace q {

namespace {

// These view string literals, so a SeasonBackground can keep one without owning the text.
// Comparisons with them select both the builder and the scrolling rule.
constexpr std::string_view kWayToSchool = "way_to_school";
constexpr std::string_view kLastSummer = "last_summer";
constexpr std::string_view kFireworkShow = "firework_show";

// Any value that names no skin counts as the first.
std::string_view skin_name_of(Skin skin) {
  switch (skin) {
    case Skin::FireworkShow:
      return kFireworkShow;
    case Skin::LastSummer:
      return kLastSummer;
    case Skin::WayToSchool:
      break;
  }
  return kWayToSchool;
}

NodeHandle insert_empty(NodeArena& arena, Size2 size, Vec2 anchor, bool ignore_anchor) {
  Node node;
  node.content_size = size;
  node.anchor = anchor;
  node.ignore_anchor = ignore_anchor;
  return insert_node(arena, std::move(node));
}

float content_height(const NodeArena& arena, NodeHandle node) {
  const Node* n = arena.resolve(node);
  return n ? n->content_size.height : 0.0f;
}

void place(NodeArena& arena, NodeHandle node, Vec2 position) {
  if (Node* n = arena.resolve(node)) n->position = position;
}

// Two sprites of the frame at the two x positions, y = their height + rise.
void add_cloud_pair(NodeArena& arena, const AssetStore& store, NodeHandle layer, std::string_view frame, float x0,
                    float x1, float rise, std::int32_t first_tag, std::vector<NodeHandle>& tiles) {
  std::int32_t tag = first_tag;
  for (const float x : {x0, x1}) {
    const NodeHandle cloud = sprite_from_frame(arena, store, frame);
    place(arena, cloud, Vec2{x, content_height(arena, cloud) + rise});
    add_child(arena, layer, cloud, tag++, 1);
    tiles.push_back(cloud);
  }
}

// Tiles 0 to 5 are the mountains, 6 and 7 the first cloud pair, 8 and 9 the second; the tags match
// these indices. The x values given here last only until the first scroll: at phase 0 the second
// pair moves from 200 and 700 to 0 and 500.
void build_way_to_school(Game& game, NodeHandle root, NodeHandle layer, std::vector<NodeHandle>& tiles) {
  NodeArena& arena = game.nodes;
  const AssetStore& store = *game.assets;
  const Size2 screen{game.logical_size[0], game.logical_size[1]};
  add_gradient_layer(arena, screen, root, Color4{128, 208, 253, 255}, Color4{255, 255, 255, 255});
  add_sprite_row(arena, store, layer, "mountelement.png", 6, -10.0f, 0, 0, tiles);
  add_cloud_pair(arena, store, layer, "cloud1.png", 0.0f, 600.0f, 200.0f, 6, tiles);
  add_cloud_pair(arena, store, layer, "cloud2.png", 200.0f, 700.0f, 125.0f, 8, tiles);
}

void build_last_summer(Game& game, NodeHandle root, NodeHandle layer, std::vector<NodeHandle>& tiles) {
  NodeArena& arena = game.nodes;
  const NodeHandle sky = sprite_from_image_file(arena, *game.assets, "last_summer_sky.jpg");
  place(arena, sky, Vec2{game.logical_size[0] / 2.0f, game.logical_size[1] / 2.0f});
  add_child(arena, root, sky, kNoTag, 0);
  add_sprite_row(arena, *game.assets, layer, "sealine.png", 4, -30.0f, 0, 0, tiles);
  // The island joins the layer but not the tile list, so scrolling leaves it in place while the
  // four sea tiles move.
  const NodeHandle island = sprite_from_frame(arena, *game.assets, "island.png");
  place(arena, island, Vec2{100.0f, 75.0f});
  add_child(arena, layer, island, 4, 1);
}

void build_firework_show(Game& game, NodeHandle root, NodeHandle layer, std::vector<NodeHandle>& tiles) {
  NodeArena& arena = game.nodes;
  const Size2 screen{game.logical_size[0], game.logical_size[1]};
  add_gradient_layer(arena, screen, root, Color4{14, 6, 108, 255}, Color4{180, 148, 187, 255});
  add_sprite_row(arena, *game.assets, layer, "n_mountain.png", 6, 100.0f, 0, 0, tiles);
  // These become tiles 6 to 10, after the six mountains, and their z-order of 4 sets them apart
  // from the mountains' 0.
  add_sprite_row(arena, *game.assets, layer, "nightscape.png", 5, -30.0f, 4, 6, tiles);
}

// p / d in double precision rounded to single, less its whole part.
float phase_fraction(float phase, double divisor) {
  // Phase 750 with divisor 300 gives 2.5 and so 0.5. Truncation goes toward zero, so a negative
  // phase would give a negative fraction.
  const auto q = static_cast<float>(static_cast<double>(phase) / divisor);
  return q - std::trunc(q);
}

void move_tile(NodeArena& arena, std::span<const NodeHandle> tiles, std::size_t entry, float x) {
  if (entry >= tiles.size()) return;
  Node* tile = arena.resolve(tiles[entry]);
  if (tile == nullptr) return;
  tile->position.x = x;
  tile->visible = true;
}

// Tiles first .. first + count - 1 at width x (i - 1) - width x f, in double
// precision.
void scroll_row(NodeArena& arena, std::span<const NodeHandle> tiles, std::size_t first, int count, double width,
                float f) {
  // The row starts one tile left of the origin to keep its left side covered as it moves. With
  // width 172 and f = 0.5, tiles 0 and 1 stand at -258 and -86. As f nears 1, each tile approaches
  // the place its left neighbour has at f = 0, so the wrap does not show between equal sprites.
  for (int i = 0; i < count; ++i) {
    const double x = width * (i - 1) - width * static_cast<double>(f);
    move_tile(arena, tiles, first + static_cast<std::size_t>(i), static_cast<float>(x));
  }
}

}  // namespace

void add_gradient_layer(NodeArena& arena, Size2 size, NodeHandle parent, Color4 top, Color4 bottom) {
  Node node;
  // Bottom-left, bottom-right, top-left, top-right.
  node.node_content = ColorLayerContent{{bottom, bottom, top, top}};
  node.content_size = size;
  node.anchor = Vec2{0.0f, 0.0f};
  node.ignore_anchor = true;
  const NodeHandle layer = insert_node(arena, std::move(node));
  add_child(arena, parent, layer, 10, -1);
}

void add_sprite_row(NodeArena& arena, const AssetStore& store, NodeHandle parent, std::string_view frame_name,
                    int count, float y, std::int32_t z_order, std::int32_t first_tag, std::vector<NodeHandle>& tiles) {
  // This sprite exists only to measure the frame and is removed before the row is built. If it
  // does not resolve, the width is 0 and the tiles all share x = 0; a width of 172 would put tile
  // 3 at 516.
  const NodeHandle probe = sprite_from_frame(arena, store, frame_name);
  const Node* measured = arena.resolve(probe);
  const float width = measured ? measured->content_size.width : 0.0f;
  remove_node_tree(arena, probe);
  for (int i = 0; i < count; ++i) {
    const NodeHandle tile = sprite_from_frame(arena, store, frame_name);
    if (Node* n = arena.resolve(tile)) {
      n->anchor = Vec2{0.5f, 0.0f};
      n->position = Vec2{static_cast<float>(i) * width, y};
    }
    add_child(arena, parent, tile, first_tag + i, z_order);
    tiles.push_back(tile);
  }
}

SeasonBackground build_season_background(Game& game, NodeHandle parent, std::int32_t z_order) {
  SeasonBackground background;
  background.skin_name = skin_name_of(selected_skin(game.save_store));
  const Size2 screen{game.logical_size[0], game.logical_size[1]};
  background.root = insert_empty(game.nodes, screen, Vec2{0.5f, 0.5f}, true);
  const NodeHandle layer = insert_empty(game.nodes, Size2{}, Vec2{0.0f, 0.0f}, false);
  if (background.skin_name == kLastSummer) {
    build_last_summer(game, background.root, layer, background.tiles);
  } else if (background.skin_name == kFireworkShow) {
    build_firework_show(game, background.root, layer, background.tiles);
  } else {
    build_way_to_school(game, background.root, layer, background.tiles);
  }
  // The skin's builder has already attached its gradient or sky to the root, and the root joins
  // the parent last, as a finished tree.
  add_child(game.nodes, background.root, layer, kNoTag, 0);
  add_child(game.nodes, parent, background.root, kNoTag, z_order);
  return background;
}

void scroll_season_background(NodeArena& arena, const SeasonBackground& background, float phase) {
  const std::span<const NodeHandle> tiles = background.tiles;
  if (background.skin_name == kLastSummer) {
    // One tile width of 640 passes per 1000 units of phase. At f = 0.25 tile 0 stands at -800 and
    // tile 3 at 1120.
    const float f = phase_fraction(phase, 1000.0);
    for (int i = 0; i < 4; ++i) {
      move_tile(arena, tiles, static_cast<std::size_t>(i),
                static_cast<float>((static_cast<double>(i) - 1.0 - static_cast<double>(f)) * 640.0));
    }
  } else if (background.skin_name == kFireworkShow) {
    // Both rows share one fraction but have different widths, so over 300 units the mountains move
    // 355 and the nightscape 490.
    const float f = phase_fraction(phase, 300.0);
    scroll_row(arena, tiles, 0, 6, 355.0, f);
    scroll_row(arena, tiles, 6, 5, 490.0, f);
  } else {
    const float f = phase_fraction(phase, 300.0);
    scroll_row(arena, tiles, 0, 6, 172.0, f);
    // The clouds in single precision.
    const float g = phase_fraction(phase, 450.0);
    // Each pair moves left together, one full spacing apart: g = 0.5 puts the first pair at -300
    // and 300. The second pair uses the mountains' fraction f with a spacing of 500.
    move_tile(arena, tiles, 6, -600.0f * g);
    move_tile(arena, tiles, 7, (1.0f - g) * 600.0f);
    move_tile(arena, tiles, 8, -500.0f * f);
    move_tile(arena, tiles, 9, (1.0f - f) * 500.0f);
  }
}

float next_season_phase(float phase) {
  const float next = phase + 0.16666667f;
  // The negated comparison also catches a value that is not a number, which a plain >= test would
  // let through.
  if (!(next < 1e8f)) return 0.0f;
  return next;
}

}  // namespace q
