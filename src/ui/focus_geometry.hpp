#pragma once
// The geometry of keyboard and pad focus: where a node lies on the screen,
// the highlight box drawn around it, and which item a direction picks.
#include <cstddef>
#include <optional>
#include <span>

#include "base/geometry.hpp"
#include "node/node_arena.hpp"

namespace q {

enum class FocusDirection : std::uint8_t { Up = 0, Down = 1, Left = 2, Right = 3 };

// A point of the node's content box taken through the node's transform and
// then each ancestor's in turn, up to the first parent that does not
// resolve; (0, 0) when the node itself does not resolve.
Vec2 node_point_to_world(const NodeArena& arena, NodeHandle node, Vec2 local);

// The centre of the node's content box in logical (world) coordinates; (0, 0)
// when the handle does not resolve.
Vec2 node_center(const NodeArena& arena, NodeHandle node);

// The box the focus highlight covers: the extremes of the four corners of the
// node's content box in world coordinates, grown by 2 units on every side.
// A gone node gives the 4 x 4 box at (-2, -2).
Rect focus_highlight_box(const NodeArena& arena, NodeHandle node);

// The highlight node: a white ColorLayer at opacity 112, placed by its
// lower-left corner, pulsing between opacity 48 and 112 every 0.4 s;
// unattached.
NodeHandle insert_focus_highlight(NodeArena& arena);

// The item a direction picks among item centres. Without a current centre:
// the item with the least x - y (furthest left and up). With one (the focused
// item itself left out by the caller): the items more than 1 unit along the direction
// (and, for left and right, within a half-slope of the axis) scored by the
// distance along it plus half the distance across; the least score wins,
// the earliest item on a tie. None when nothing qualifies.
std::optional<std::size_t> pick_focus_item(std::span<const Vec2> centres, std::optional<Vec2> from,
                                           FocusDirection direction);

}  // namespace q
