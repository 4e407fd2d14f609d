/*
 * Keeps nodes in reusable slots and links them into trees through handles rather than pointers. A
 * handle resolves while its generation equals the slot's, and freeing a slot raises that number.
 * Attaching sets both the child's parent field and the parent's child list, and detaching clears
 * both. Colours and opacities flow down those lists, while world transforms and hit tests climb
 * the parent fields. Drawing order is computed from z-order and attachment serial, without
 * reordering the stored children.
 */
#include "node/node_arena.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace q {

NodeHandle insert_node(NodeArena& arena, Node node) {
  if (!arena.free_indices.empty()) {
    const std::uint32_t index = arena.free_indices.back();
    arena.free_indices.pop_back();
    NodeSlot& slot = arena.slots[index];
    slot.node.emplace(std::move(node));
    // The generation was raised when the slot was freed, so handles to the former node stay stale:
    // slot 3 freed at generation 0 comes back as {3, 1}.
    return NodeHandle{index, slot.generation};
  }
  const auto index = static_cast<std::uint32_t>(arena.slots.size());
  arena.slots.push_back(NodeSlot{std::move(node), 0});
  return NodeHandle{index, 0};
}

std::vector<NodeHandle> live_node_handles(const NodeArena& arena) {
  std::vector<NodeHandle> handles;
  live_node_handles(arena, handles);
  return handles;
}

void live_node_handles(const NodeArena& arena, std::vector<NodeHandle>& handles) {
  handles.clear();
  for (std::size_t i = 0; i < arena.slots.size(); ++i) {
    if (arena.slots[i].node) handles.push_back(NodeHandle{static_cast<std::uint32_t>(i), arena.slots[i].generation});
  }
}

namespace {

// Whether `node` is `start` or one of its live ancestors. The walk is bounded
// by the number of slots, so even a damaged parent chain ends.
bool is_self_or_ancestor(const NodeArena& arena, NodeHandle node, NodeHandle start) {
  std::optional<NodeHandle> current = start;
  for (std::size_t hops = 0; current && hops <= arena.slots.size(); ++hops) {
    const Node* n = arena.resolve(*current);
    // A stale handle ends the chain, so a stale parent never causes add_child to refuse.
    if (!n) return false;
    if (*current == node) return true;
    current = n->parent;
  }
  return false;
}

}  // namespace

bool add_child(NodeArena& arena, NodeHandle parent, NodeHandle child, std::int32_t tag, std::int32_t z_order) {
  // A node that became its own ancestor would make every walk up or down the
  // tree endless.
  if (arena.alive(child) && is_self_or_ancestor(arena, child, parent)) return false;
  // Must come before the new parent is written, because detaching finds the old list through the
  // child's parent field. Attaching again to the same parent therefore moves the child to the end
  // of the list with a new serial.
  detach_from_parent(arena, child);
  arena.serial_counter += 1;
  if (Node* c = arena.resolve(child)) {
    c->parent = parent;
    c->tag = tag;
    c->z_order = z_order;
    c->serial = arena.serial_counter;
  }
  if (Node* p = arena.resolve(parent)) p->children.push_back(child);
  return true;
}

void detach_from_parent(NodeArena& arena, NodeHandle node) {
  Node* n = arena.resolve(node);
  if (!n || !n->parent) return;
  const NodeHandle parent = *n->parent;
  n->parent.reset();
  if (Node* p = arena.resolve(parent)) std::erase(p->children, node);
}

void remove_node_tree(NodeArena& arena, NodeHandle root) {
  detach_from_parent(arena, root);
  std::vector<NodeHandle> stack{root};
  while (!stack.empty()) {
    const NodeHandle handle = stack.back();
    stack.pop_back();
    // Skips handles already freed, such as a node reached twice, so that no index enters the free
    // list twice.
    if (!arena.resolve(handle)) continue;
    NodeSlot& slot = arena.slots[handle.index];
    // The node is dropped at the end of this turn, once the arena is
    // consistent again: what its content and Actions release may run code.
    Node taken = std::move(*slot.node);
    slot.node.reset();
    for (const NodeHandle& child : taken.children) stack.push_back(child);
    // A stencil is held by the content, not the child list, so it needs its own push. Being pushed
    // last, it is freed next, before the children, which then go from last to first.
    if (const auto* clip = std::get_if<ClippingNodeContent>(&taken.node_content); clip && clip->stencil) {
      stack.push_back(*clip->stencil);
    }
    // Makes all existing handles to this slot stale before its index can be handed out again.
    slot.generation += 1;
    arena.free_indices.push_back(handle.index);
  }
}

void update_displayed_color(NodeArena& arena, NodeHandle node, Color3 parent) {
  Node* n = arena.resolve(node);
  if (!n) return;
  // Integer division rounds down: a parent's 200 with an own 128 gives 25600 / 255 = 100. A parent
  // value of 255 leaves the own value unchanged.
  n->displayed_color = Color3{static_cast<std::uint8_t>(parent.r * n->color.r / 255),
                              static_cast<std::uint8_t>(parent.g * n->color.g / 255),
                              static_cast<std::uint8_t>(parent.b * n->color.b / 255)};
  // A node without the flag still takes its parent's factor itself, but its descendants keep their
  // displayed colours.
  if (!n->cascade_color || n->children.empty()) return;
  const Color3 shown = n->displayed_color;
  const std::vector<NodeHandle> children = n->children;
  for (const NodeHandle& child : children) update_displayed_color(arena, child, shown);
}

void update_displayed_opacity(NodeArena& arena, NodeHandle node, std::uint8_t parent) {
  Node* n = arena.resolve(node);
  if (!n) return;
  n->displayed_opacity = static_cast<std::uint8_t>(parent * n->opacity / 255);
  if (!n->cascade_opacity || n->children.empty()) return;
  const std::uint8_t shown = n->displayed_opacity;
  const std::vector<NodeHandle> children = n->children;
  for (const NodeHandle& child : children) update_displayed_opacity(arena, child, shown);
}

void set_color(NodeArena& arena, NodeHandle node, Color3 color) {
  Node* n = arena.resolve(node);
  if (!n) return;
  n->color = color;
  n->displayed_color = color;
  // Without the flag the own colour is shown unscaled and nothing below the node is touched.
  if (!n->cascade_color) return;
  Color3 parent_color = kWhite;
  // An absent, stale or non-cascading parent counts as white, which scales nothing. Otherwise its
  // displayed colour already includes the ancestors' factors, so one level up is enough.
  if (const Node* p = arena.resolve(n->parent); p && p->cascade_color) parent_color = p->displayed_color;
  update_displayed_color(arena, node, parent_color);
}

void set_opacity(NodeArena& arena, NodeHandle node, std::uint8_t opacity) {
  Node* n = arena.resolve(node);
  if (!n) return;
  n->opacity = opacity;
  n->displayed_opacity = opacity;
  if (!n->cascade_opacity) return;
  std::uint8_t parent_opacity = 255;
  // The parent's displayed opacity already carries the factors from above it; without a cascading
  // parent, 255 leaves the own opacity as it is.
  if (const Node* p = arena.resolve(n->parent); p && p->cascade_opacity) parent_opacity = p->displayed_opacity;
  update_displayed_opacity(arena, node, parent_opacity);
}

AffineTransform node_to_world_transform(const NodeArena& arena, NodeHandle node) {
  const Node* current = arena.resolve(node);
  if (!current) return kIdentityTransform;
  AffineTransform world = node_to_parent_transform(*current);
  // add_child keeps the chain free of cycles; the bound only guards against
  // parent fields written by hand.
  for (std::size_t hops = 0; hops < arena.slots.size(); ++hops) {
    const Node* parent = arena.resolve(current->parent);
    if (!parent) break;
    // The parent goes on the left because a point passes through the inner spaces first.
    world = compose(node_to_parent_transform(*parent), world);
    current = parent;
  }
  return world;
}

bool hit_test_node(const NodeArena& arena, NodeHandle node, Vec2 point) {
  const Node* n = arena.resolve(node);
  if (!n) return false;
  const AffineTransform w = node_to_world_transform(arena, node);
  const float det = w.a * w.d - w.b * w.c;
  float lx = point.x;
  float ly = point.y;
  // Applies the inverse of the world transform to the point. With scale 2 and tx 10, the point
  // (30, 8) has det 4 and becomes (10, 4). A zero determinant has no inverse, and the point is
  // then compared as given.
  if (det != 0.0f) {
    lx = (w.d * point.x - w.c * point.y + w.c * w.ty - w.d * w.tx) / det;
    ly = (w.a * point.y - w.b * point.x + w.b * w.tx - w.a * w.ty) / det;
  }
  // Lower edges are inside and upper edges outside, so boxes that share an edge don't both claim a
  // point on it. A box of zero width or height contains nothing.
  return 0.0f <= lx && lx < n->content_size.width && 0.0f <= ly && ly < n->content_size.height;
}

std::vector<NodeHandle> sort_nodes_by_z(const NodeArena& arena, std::span<const NodeHandle> list) {
  struct Keyed {
    std::int32_t z;
    std::uint32_t serial;
    NodeHandle handle;
  };
  // Keys are read once per handle, which spares the comparator from resolving handles during the
  // sort.
  std::vector<Keyed> keyed;
  keyed.reserve(list.size());
  for (const NodeHandle& h : list) {
    const Node* n = arena.resolve(h);
    keyed.push_back(Keyed{n ? n->z_order : 0, n ? n->serial : 0u, h});
  }
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const Keyed& l, const Keyed& r) { return l.z != r.z ? l.z < r.z : l.serial < r.serial; });
  std::vector<NodeHandle> sorted;
  sorted.reserve(keyed.size());
  for (const Keyed& k : keyed) sorted.push_back(k.handle);
  return sorted;
}

DrawOrder drawing_order(const NodeArena& arena, NodeHandle node) {
  DrawOrder order;
  const Node* n = arena.resolve(node);
  if (!n || n->children.empty()) return order;
  order.children = n->children.size() > 1 ? sort_nodes_by_z(arena, n->children) : n->children;
  // Stays at the end when no live child has a z-order of 0 or more, so all of them come before the
  // content. With z-orders 2, -1 and 0 the sorted list is -1, 0, 2 and the split is 1.
  order.split = order.children.size();
  for (std::size_t i = 0; i < order.children.size(); ++i) {
    const Node* child = arena.resolve(order.children[i]);
    if (child && child->z_order >= 0) {
      order.split = i;
      break;
    }
  }
  return order;
}

std::optional<NodeHandle> child_by_tag(const NodeArena& arena, NodeHandle parent, std::int32_t tag) {
  const Node* p = arena.resolve(parent);
  if (!p) return std::nullopt;
  // Searches direct children in attachment order, so among equal tags the earliest attached one is
  // found.
  for (const NodeHandle& child : p->children) {
    const Node* c = arena.resolve(child);
    if (c && c->tag == tag) return child;
  }
  return std::nullopt;
}

}  // namespace q
