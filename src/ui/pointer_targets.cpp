#include "ui/pointer_targets.hpp"

#include <variant>

namespace q {

bool visible_with_ancestors(const NodeArena& arena, NodeHandle node) {
  const Node* n = arena.resolve(node);
  // The parent chain has no cycles (add_child refuses them); the bound only
  // guards against parent fields written by hand.
  for (std::size_t hops = 0; n != nullptr && hops <= arena.slots.size(); ++hops) {
    if (!n->visible) return false;
    n = arena.resolve(n->parent);
  }
  return true;
}

bool menu_is_eligible(const NodeArena& arena, NodeHandle menu) {
  const Node* n = arena.resolve(menu);
  if (!n) return false;
  const auto* content = std::get_if<MenuContent>(&n->node_content);
  return content != nullptr && content->enabled != 0 && visible_with_ancestors(arena, menu);
}

bool button_is_usable(const NodeArena& arena, NodeHandle button) {
  const Node* n = arena.resolve(button);
  if (!n || !n->visible) return false;
  const auto* content = std::get_if<ButtonContent>(&n->node_content);
  return content != nullptr && content->enabled != 0;
}

std::optional<NodeHandle> button_at(const NodeArena& arena, NodeHandle menu, Vec2 point) {
  const Node* m = arena.resolve(menu);
  if (!m) return std::nullopt;
  // Nothing here inserts nodes, so the children list stays put while it is read.
  for (const NodeHandle child : m->children) {
    if (button_is_usable(arena, child) && hit_test_node(arena, child, point)) return child;
  }
  return std::nullopt;
}

}  // namespace q
