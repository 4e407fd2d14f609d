#pragma once
// Which Menus and Buttons a pointer or the focus can reach: the tests of
// visibility up the parent chain, of a Menu and of a Button, and the Button
// of a Menu under a point.
#include <optional>

#include "base/geometry.hpp"
#include "node/node_arena.hpp"

namespace q {

// The node and every ancestor that still exists are visible; the walk stops
// at a node without a parent or at a parent that no longer resolves. A gone
// node itself passes.
bool visible_with_ancestors(const NodeArena& arena, NodeHandle node);

// The node exists, is an enabled Menu and it and its ancestors are visible.
bool menu_is_eligible(const NodeArena& arena, NodeHandle menu);

// The node exists, is visible and is an enabled Button.
bool button_is_usable(const NodeArena& arena, NodeHandle button);

// The first direct child of the menu, in children order, that is a usable
// Button whose rectangle holds the point; the Menu itself is not tested.
std::optional<NodeHandle> button_at(const NodeArena& arena, NodeHandle menu, Vec2 point);

}  // namespace q
