#pragma once
// The node tree of a scene: a generational slot arena of nodes named by
// handles, attaching and detaching with serials, removal of subtrees, the
// colour and opacity cascade, node transforms, hit tests and drawing order.
//
// Every operation resolves its handles first; a stale handle makes it do
// nothing (or yield false, absent or 0). Pointers from resolve() stay valid
// only until the next insert_node; never keep one across a call that may
// insert.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "base/geometry.hpp"
#include "node/action.hpp"
#include "node/affine_transform.hpp"
#include "node/node_content.hpp"
#include "node/node_handle.hpp"

namespace q {

// The drawing order of a node's children as the last tree drawing worked it
// out: the children's sort keys in attachment order and, in drawing order,
// their positions in the list. The tree drawing reuses it while the keys it
// reads are the same and works it out again otherwise; nothing else uses it.
struct ChildDrawOrder {
  std::vector<std::uint64_t> keys;
  std::vector<std::uint32_t> positions;
  // The first place in drawing order of a z-order >= 0.
  std::size_t first_non_negative = 0;
};

// A node's ChildDrawOrder, made on its first drawing with children; behind a
// pointer, so that the many nodes without children carry only that. A copy
// of a node starts without one.
class KeptDrawOrder {
 public:
  KeptDrawOrder() = default;
  KeptDrawOrder(const KeptDrawOrder&) {}
  KeptDrawOrder(KeptDrawOrder&&) noexcept = default;
  KeptDrawOrder& operator=(const KeptDrawOrder&) {
    order_.reset();
    return *this;
  }
  KeptDrawOrder& operator=(KeptDrawOrder&&) noexcept = default;
  ~KeptDrawOrder() = default;

  // Null until made.
  const ChildDrawOrder* get() const { return order_.get(); }
  ChildDrawOrder& get_or_make() {
    if (!order_) order_ = std::make_unique<ChildDrawOrder>();
    return *order_;
  }

 private:
  std::unique_ptr<ChildDrawOrder> order_;
};

// The cosine and sine of the last nonzero rotation a node's transform was
// made with, kept with the node so that a turn that has not changed since
// costs no trigonometry. Keyed by the rotation's bits: the cached values are
// the ones the computation gives.
struct TurnCache {
  std::uint32_t degree_bits = 0;
  float cosine = 1.0f;
  float sine = 0.0f;
};

// The cosine and sine of the turn of `degrees` (clockwise on screen), from
// the cache when it was the last one.
inline void cached_turn(float degrees, TurnCache& cache, float& cosine, float& sine) {
  const auto bits = std::bit_cast<std::uint32_t>(degrees);
  if (bits != cache.degree_bits) {
    const float r = -degrees * kDegreeInRadians;
    cache = TurnCache{bits, std::cos(r), std::sin(r)};
  }
  cosine = cache.cosine;
  sine = cache.sine;
}

// The tag that names no child: a new node's, and that of a child attached
// without a tag of its own.
inline constexpr std::int32_t kNoTag = -1;

struct Node {
  // In attachment order.
  std::vector<NodeHandle> children;
  // Running Actions in the order they were started.
  std::vector<ActionEntry> actions;
  NodeContent node_content;
  // In the parent's space.
  Vec2 position{0.0f, 0.0f};
  // Fractions of content_size.
  Vec2 anchor{0.5f, 0.5f};
  Size2 content_size;
  // Subtracted from anchor x content_size to give the anchor point.
  Vec2 anchor_offset{0.0f, 0.0f};
  Vec2 scale{1.0f, 1.0f};
  // Degrees, clockwise on screen: x is rotation X, y is rotation Y.
  Vec2 rotation{0.0f, 0.0f};
  // Degrees: x is skew X, y is skew Y.
  Vec2 skew{0.0f, 0.0f};
  std::optional<NodeHandle> parent;
  std::int32_t tag = kNoTag;
  std::int32_t z_order = 0;
  // Taken when attached; second key of the drawing order.
  std::uint32_t serial = 0;
  // position places the lower-left corner; the anchor only centres rotation,
  // skew and scale.
  bool ignore_anchor = false;
  bool visible = true;
  bool cascade_color = false;
  bool cascade_opacity = false;
  // The game step advances neither the Actions nor the Armature.
  bool actions_paused = false;
  Color3 color;
  std::uint8_t opacity = 255;
  Color3 displayed_color;
  std::uint8_t displayed_opacity = 255;
  // Kept by the tree drawing, which sees the node as const.
  mutable KeptDrawOrder child_draw_order;
  // Kept by node_to_parent_transform for rotation x.
  mutable TurnCache turn;
};

struct NodeSlot {
  std::optional<Node> node;
  std::uint32_t generation = 0;
};

struct NodeArena {
  std::vector<NodeSlot> slots;
  // Freed slot indices, used as a stack.
  std::vector<std::uint32_t> free_indices;
  // Grows with every add_child.
  std::uint32_t serial_counter = 0;

  // The node when the handle resolves, else null.
  Node* resolve(NodeHandle handle) {
    if (handle.index >= slots.size()) return nullptr;
    NodeSlot& slot = slots[handle.index];
    if (!slot.node || slot.generation != handle.generation) return nullptr;
    return &*slot.node;
  }
  const Node* resolve(NodeHandle handle) const { return const_cast<NodeArena*>(this)->resolve(handle); }
  bool alive(NodeHandle handle) const { return resolve(handle) != nullptr; }
  // Optional handles: absent resolves to nothing.
  Node* resolve(const std::optional<NodeHandle>& handle) { return handle ? resolve(*handle) : nullptr; }
  const Node* resolve(const std::optional<NodeHandle>& handle) const { return handle ? resolve(*handle) : nullptr; }
};

// Stores the node unattached (freed slots first, the last freed first).
NodeHandle insert_node(NodeArena& arena, Node node);

// Handles of all live nodes, in slot order.
std::vector<NodeHandle> live_node_handles(const NodeArena& arena);
// The same into `handles` (cleared first), reusing its storage.
void live_node_handles(const NodeArena& arena, std::vector<NodeHandle>& handles);

// Attaches the child as the parent's last child with a new serial. A stale
// parent still sets the child's parent, tag, z-order and serial. Refused (nothing
// changes, false) when the child is the parent or one of its ancestors;
// otherwise true.
bool add_child(NodeArena& arena, NodeHandle parent, NodeHandle child, std::int32_t tag, std::int32_t z_order);

// Takes the node out of its parent's children (every entry of it).
void detach_from_parent(NodeArena& arena, NodeHandle node);

// Detaches the node and frees it with its whole subtree (a ClippingNode's
// stencil included), depth first, without recursion.
void remove_node_tree(NodeArena& arena, NodeHandle root);

// Sets the own value and recomputes the displayed values of the node and,
// through the cascade, of its descendants.
void set_color(NodeArena& arena, NodeHandle node, Color3 color);
void set_opacity(NodeArena& arena, NodeHandle node, std::uint8_t opacity);

// The cascade step for one node and its descendants.
void update_displayed_color(NodeArena& arena, NodeHandle node, Color3 parent_color);
void update_displayed_opacity(NodeArena& arena, NodeHandle node, std::uint8_t parent_opacity);

// From the node's space into its parent's. Inline: the tree drawing takes
// it for every node.
inline AffineTransform node_to_parent_transform(const Node& node) {
  const float ax = node.anchor.x * node.content_size.width - node.anchor_offset.x;
  const float ay = node.anchor.y * node.content_size.height - node.anchor_offset.y;
  float x = node.position.x;
  float y = node.position.y;
  if (node.ignore_anchor) {
    x += ax;
    y += ay;
  }
  float cx = 1.0f, sx = 0.0f, cy = 1.0f, sy = 0.0f;
  if (node.rotation.x != 0.0f) cached_turn(node.rotation.x, node.turn, cx, sx);
  if (node.rotation.y == node.rotation.x) {
    // One turn for both axes, the usual case: the same sine and cosine.
    cy = cx;
    sy = sx;
  } else if (node.rotation.y != 0.0f) {
    const float r = -node.rotation.y * kDegreeInRadians;
    cy = std::cos(r);
    sy = std::sin(r);
  }
  const float a = cy * node.scale.x;
  const float b = sy * node.scale.x;
  const float c = -sx * node.scale.y;
  const float d = cx * node.scale.y;
  const bool anchored = ax != 0.0f || ay != 0.0f;
  if (node.skew.x == 0.0f && node.skew.y == 0.0f) {
    if (anchored) {
      x += -cy * node.scale.x * ax + sx * node.scale.y * ay;
      y += -sy * node.scale.x * ax - cx * node.scale.y * ay;
    }
    return AffineTransform{a, b, c, d, x, y};
  }
  const float tan_x = std::tan(node.skew.x * kDegreeInRadians);
  const float tan_y = std::tan(node.skew.y * kDegreeInRadians);
  const float a2 = a + tan_y * c;
  const float b2 = b + tan_y * d;
  const float c2 = c + tan_x * a;
  const float d2 = d + tan_x * b;
  if (anchored) {
    x = x - a2 * ax - c2 * ay;
    y = y - b2 * ax - d2 * ay;
  }
  return AffineTransform{a2, b2, c2, d2, x, y};
}
// Composed up the chain of live parents; identity for a stale node.
AffineTransform node_to_world_transform(const NodeArena& arena, NodeHandle node);

// Whether the point (logical screen units) lies in the node's content box.
// Looks at neither visibility nor kind.
bool hit_test_node(const NodeArena& arena, NodeHandle node, Vec2 point);

// A copy of the list in drawing order: stable by (z-order, serial); stale
// handles sort as (0, 0).
std::vector<NodeHandle> sort_nodes_by_z(const NodeArena& arena, std::span<const NodeHandle> list);

// The children of a node in drawing order, and the position of the first
// one with a z-order >= 0: those before it draw before the node's content.
struct DrawOrder {
  std::vector<NodeHandle> children;
  std::size_t split = 0;
};
DrawOrder drawing_order(const NodeArena& arena, NodeHandle node);

// The first live child with the tag.
std::optional<NodeHandle> child_by_tag(const NodeArena& arena, NodeHandle parent, std::int32_t tag);

}  // namespace q
