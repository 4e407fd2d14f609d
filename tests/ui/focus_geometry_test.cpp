#include "ui/focus_geometry.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "node/node_arena.hpp"

namespace q {
namespace {

struct PickCase {
  std::string name;
  std::optional<Vec2> from;
  FocusDirection direction;
  std::vector<Vec2> centres;
  std::optional<std::size_t> chosen;
};

TEST(FocusGeometry, PickTable) {
  const Vec2 c{100.0f, 100.0f};
  const std::vector<PickCase> cases = {
      {"no focus: least x - y", std::nullopt, FocusDirection::Down, {{5, 100}, {10, 300}, {200, 310}}, 1},
      {"no focus: first of equal x - y", std::nullopt, FocusDirection::Up, {{0, 10}, {10, 20}}, 0},
      {"no focus, no items", std::nullopt, FocusDirection::Up, {}, std::nullopt},
      // Up: A scores 50 + 0, B 20 + 200 / 2.
      {"up: nearest along the axis", c, FocusDirection::Up, {{100, 150}, {300, 120}}, 0},
      // The only item above is far to the side (d 1.5, o 300) and still wins.
      {"up: far to the side", c, FocusDirection::Up, {{100, 50}, {400, 101.5f}}, 1},
      {"up: 1 unit is not enough", c, FocusDirection::Up, {{100, 101}}, std::nullopt},
      // Down: A scores 60, B 40 + 30 / 2.
      {"down: score mixes both", c, FocusDirection::Down, {{100, 40}, {130, 60}}, 1},
      // Left: A is 26 across at 50 along (beyond the half-slope), B 25 across.
      {"left: cone", c, FocusDirection::Left, {{50, 126}, {50, 125}}, 1},
      {"left: nothing inside the cone", c, FocusDirection::Left, {{50, 126}, {99, 100}}, std::nullopt},
      // Right: A scores 100, B 20 + 5 / 2.
      {"right: the nearer", c, FocusDirection::Right, {{200, 100}, {120, 105}}, 1},
      {"right: tie keeps the earlier", c, FocusDirection::Right, {{150, 110}, {150, 90}}, 0},
      {"right: only behind", c, FocusDirection::Right, {{40, 100}}, std::nullopt},
  };
  for (const PickCase& k : cases) {
    EXPECT_EQ(pick_focus_item(k.centres, k.from, k.direction), k.chosen) << k.name;
  }
}

// A parent moved to (100, 50) and doubled, and a 10 x 20 child centred at
// (5, 5) turned a quarter clockwise: the child spans x -5..15 and y 0..10 in
// the parent, so x 90..130 and y 50..70 on the screen.
TEST(FocusGeometry, HighlightBoxAndCentreThroughTheChain) {
  NodeArena arena;
  Node root;
  root.ignore_anchor = true;
  const NodeHandle r = insert_node(arena, std::move(root));
  Node parent;
  parent.position = {100.0f, 50.0f};
  parent.anchor = {0.0f, 0.0f};
  parent.scale = {2.0f, 2.0f};
  const NodeHandle p = insert_node(arena, std::move(parent));
  add_child(arena, r, p, -1, 0);
  Node child;
  child.content_size = {10.0f, 20.0f};
  child.position = {5.0f, 5.0f};
  child.rotation = {90.0f, 90.0f};
  const NodeHandle k = insert_node(arena, std::move(child));
  add_child(arena, p, k, -1, 0);

  const Rect box = focus_highlight_box(arena, k);
  EXPECT_NEAR(box.x, 88.0f, 1e-4f);
  EXPECT_NEAR(box.y, 48.0f, 1e-4f);
  EXPECT_NEAR(box.width, 44.0f, 1e-4f);
  EXPECT_NEAR(box.height, 24.0f, 1e-4f);
  const Vec2 centre = node_center(arena, k);
  EXPECT_NEAR(centre.x, 110.0f, 1e-4f);
  EXPECT_NEAR(centre.y, 60.0f, 1e-4f);

  // The parent alone: 0 x 0 at (100, 50).
  EXPECT_EQ(focus_highlight_box(arena, p), (Rect{98.0f, 48.0f, 4.0f, 4.0f}));
  remove_node_tree(arena, p);
  EXPECT_EQ(focus_highlight_box(arena, k), (Rect{-2.0f, -2.0f, 4.0f, 4.0f}));
  EXPECT_EQ(node_center(arena, k), (Vec2{0.0f, 0.0f}));
}

TEST(FocusGeometry, HighlightNode) {
  NodeArena arena;
  const NodeHandle h = insert_focus_highlight(arena);
  const Node* n = arena.resolve(h);
  ASSERT_TRUE(n);
  EXPECT_EQ(node_kind(n->node_content), NodeKind::ColorLayer);
  for (const Color4& c : std::get<ColorLayerContent>(n->node_content).corner_colors) {
    EXPECT_EQ(c, (Color4{255, 255, 255, 255}));
  }
  EXPECT_EQ(n->opacity, 112);
  EXPECT_EQ(n->displayed_opacity, 112);
  EXPECT_EQ(n->anchor, (Vec2{0.0f, 0.0f}));
  EXPECT_TRUE(n->ignore_anchor);
  EXPECT_TRUE(n->visible);
  EXPECT_FALSE(n->cascade_color);
  EXPECT_FALSE(n->cascade_opacity);
  ASSERT_EQ(n->actions.size(), 1u);
  EXPECT_EQ(n->actions[0].action.kind, ActionKind::RepeatForever);
}

}  // namespace
}  // namespace q
