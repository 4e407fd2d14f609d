/*
 * Turns node handles into world-space geometry and picks the next focus item from it. One walk up
 * the parent chain places a single point; the centre and the highlight box are both built on that
 * walk. The picker knows nothing of nodes: it scores plain points, with y growing upwards, and
 * keeps the lowest score.
 */
#include "ui/focus_geometry.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "node/action_pass.hpp"

namespace q {

namespace {

// Floats as signed integers in IEEE total order (-NaN < -inf < ... < +inf < +NaN).
std::int32_t total_order_key(float value) {
  const auto bits = std::bit_cast<std::int32_t>(value);
  // The right shift copies the sign bit, so a negative value gives the mask 0x7fffffff and a
  // positive one 0. Flipping the lower bits of negatives makes a larger magnitude a smaller key:
  // -0.0 becomes -1 and sorts just below +0.0 at 0.
  return bits ^ static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 31) >> 1);
}

}  // namespace

Vec2 node_point_to_world(const NodeArena& arena, NodeHandle node, Vec2 local) {
  const Node* n = arena.resolve(node);
  if (!n) return {0.0f, 0.0f};
  Vec2 p = local;
  // The bound ends the walk after one node more than there are slots, so a cycle of parents cannot
  // loop for ever.
  for (std::size_t hops = 0; n != nullptr && hops <= arena.slots.size(); ++hops) {
    p = apply_transform(node_to_parent_transform(*n), p);
    n = arena.resolve(n->parent);
  }
  return p;
}

Vec2 node_center(const NodeArena& arena, NodeHandle node) {
  const Node* n = arena.resolve(node);
  if (!n) return {0.0f, 0.0f};
  return node_point_to_world(arena, node, {n->content_size.width / 2.0f, n->content_size.height / 2.0f});
}

Rect focus_highlight_box(const NodeArena& arena, NodeHandle node) {
  const Node* n = arena.resolve(node);
  const float w = n ? n->content_size.width : 0.0f;
  const float h = n ? n->content_size.height : 0.0f;
  const Vec2 corners[4] = {node_point_to_world(arena, node, {0.0f, 0.0f}), node_point_to_world(arena, node, {w, 0.0f}),
                           node_point_to_world(arena, node, {0.0f, h}), node_point_to_world(arena, node, {w, h})};
  Vec2 lo = corners[0];
  Vec2 hi = corners[0];
  for (const Vec2& c : corners) {
    lo = {std::min(lo.x, c.x), std::min(lo.y, c.y)};
    hi = {std::max(hi.x, c.x), std::max(hi.y, c.y)};
  }
  return {lo.x - 2.0f, lo.y - 2.0f, (hi.x - lo.x) + 4.0f, (hi.y - lo.y) + 4.0f};
}

NodeHandle insert_focus_highlight(NodeArena& arena) {
  Node n;
  ColorLayerContent layer;
  for (Color4& c : layer.corner_colors) c = Color4{255, 255, 255, 255};
  n.node_content = layer;
  n.opacity = 112;
  n.displayed_opacity = 112;
  n.anchor = {0.0f, 0.0f};
  n.ignore_anchor = true;
  n.visible = true;
  const NodeHandle highlight = insert_node(arena, std::move(n));
  std::vector<Action> pulse;
  // The node starts at 112, so fading down first begins every round without a jump.
  pulse.push_back(make_fade_to(0.4f, 48));
  pulse.push_back(make_fade_to(0.4f, 112));
  run_action(arena, highlight, make_repeat_forever(make_sequence(std::move(pulse))));
  return highlight;
}

std::optional<std::size_t> pick_focus_item(std::span<const Vec2> centres, std::optional<Vec2> from,
                                           FocusDirection direction) {
  std::optional<std::size_t> best;
  std::int32_t best_key = 0;
  const auto offer = [&](std::size_t i, float score) {
    const std::int32_t key = total_order_key(score);
    if (!best || key < best_key) {
      best = i;
      best_key = key;
    }
  };
  for (std::size_t i = 0; i < centres.size(); ++i) {
    const Vec2 c = centres[i];
    if (!from) {
      offer(i, c.x - c.y);
      continue;
    }
    float d = 0.0f;
    float o = 0.0f;
    switch (direction) {
      case FocusDirection::Up:
        d = c.y - from->y, o = c.x - from->x;
        break;
      case FocusDirection::Down:
        d = from->y - c.y, o = c.x - from->x;
        break;
      case FocusDirection::Left:
        d = from->x - c.x, o = c.y - from->y;
        break;
      case FocusDirection::Right:
        d = c.x - from->x, o = c.y - from->y;
        break;
    }
    // Written as a negation so that a NaN distance is skipped as well.
    if (!(d > 1.0f)) continue;
    const bool sideways = direction == FocusDirection::Left || direction == FocusDirection::Right;
    // At 10 along, 5 across still passes and 6 does not; up and down have no such limit.
    if (sideways && !(d * 0.5f >= std::fabs(o))) continue;
    // 10 along and 4 across scores 12, so an item straight ahead at 11 wins.
    offer(i, d + std::fabs(o) * 0.5f);
  }
  return best;
}

}  // namespace q
