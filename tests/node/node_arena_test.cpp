/*
 * Tests for the node arena: slot reuse, tree edits, draw order, colour and opacity cascades,
 * transforms and hit tests. Each test builds its own arena or standalone nodes, so no state passes
 * between tests. Nodes are named by handles, an index paired with a generation, and resolve turns
 * a live handle into the node itself. Many tests write fields straight through resolve and then
 * call a free function to see what it derives from them. Expected numbers are worked out by hand,
 * so a change in rounding or order shows up here.
 */
#include "node/node_arena.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace q {
namespace {

// Inserts a default node with no parent; tests that need a tree attach it afterwards.
NodeHandle add(NodeArena& arena) {
  return insert_node(arena, Node{});
}

// Uses EXPECT rather than ASSERT because ASSERT macros return without a value and so need a void
// function. Each successful call also takes one serial from the arena, which tests that compare
// serials have to count.
NodeHandle add_under(NodeArena& arena, NodeHandle parent, std::int32_t tag = -1, std::int32_t z = 0) {
  const NodeHandle h = add(arena);
  EXPECT_TRUE(add_child(arena, parent, h, tag, z));
  return h;
}

TEST(NodeArena, FreedSlotsAreReusedLastFreedFirstWithGrownGenerations) {
  NodeArena arena;
  std::vector<NodeHandle> h;
  for (int i = 0; i < 6; ++i) h.push_back(add(arena));
  EXPECT_EQ(h[5], (NodeHandle{5, 0}));
  // Slot 5 is freed before slot 2, so the free list acts as a stack: the next insert takes 2, the
  // one after takes 5. Both come back with generation 1, which is what keeps the old handles dead.
  remove_node_tree(arena, h[5]);
  remove_node_tree(arena, h[2]);
  EXPECT_FALSE(arena.alive(h[2]));
  EXPECT_FALSE(arena.alive(h[5]));

  const NodeHandle first = add(arena);
  const NodeHandle second = add(arena);
  EXPECT_EQ(first, (NodeHandle{2, 1}));
  EXPECT_EQ(second, (NodeHandle{5, 1}));
  EXPECT_FALSE(arena.alive(h[2]));  // the old node of slot 2 stays gone
  EXPECT_TRUE(arena.alive(first));
  // With the free list empty again the arena grows, and a brand new slot starts at generation 0.
  EXPECT_EQ(add(arena), (NodeHandle{6, 0}));

  // All seven slots are live here, so the position in the list equals the slot index. The reused
  // slots sit at 2 and 5, not at the end where insertion order would put them.
  const std::vector<NodeHandle> live = live_node_handles(arena);
  ASSERT_EQ(live.size(), 7u);
  EXPECT_EQ(live[2], first);
  EXPECT_EQ(live[5], second);
}

// Covers two kinds of stale handle: one whose slot now holds a newer node, and one whose index
// lies past the last slot. Writers must leave the arena untouched and readers must return a
// neutral result.
TEST(NodeArena, StaleHandlesDoNothing) {
  NodeArena arena;
  const NodeHandle parent = add(arena);
  const NodeHandle old = add_under(arena, parent);
  remove_node_tree(arena, old);
  const NodeHandle reused = add(arena);  // same slot, next generation
  ASSERT_EQ(reused.index, old.index);
  const NodeHandle beyond{99, 0};

  for (const NodeHandle stale : {old, beyond}) {
    set_color(arena, stale, Color3{1, 2, 3});
    set_opacity(arena, stale, 7);
    detach_from_parent(arena, stale);
    remove_node_tree(arena, stale);
    EXPECT_FALSE(hit_test_node(arena, stale, Vec2{0, 0}));
    EXPECT_EQ(node_to_world_transform(arena, stale), kIdentityTransform);
    EXPECT_FALSE(child_by_tag(arena, stale, -1));
  }
  // If generations were ignored, the calls above would have recoloured or removed the node now
  // living in the slot.
  EXPECT_TRUE(arena.alive(reused));
  EXPECT_EQ(arena.resolve(reused)->color, kWhite);
  EXPECT_TRUE(arena.resolve(parent)->children.empty());
}

TEST(NodeArena, RemovalFreesDepthFirstLastChildFirstStencilBeforeChildren) {
  NodeArena arena;
  const NodeHandle root = add(arena);
  const NodeHandle a = add_under(arena, root);
  const NodeHandle b = add_under(arena, root);
  const NodeHandle c = add_under(arena, root);
  const NodeHandle a1 = add_under(arena, a);
  const NodeHandle c1 = add_under(arena, c);
  // An outer parent that survives, to show that removal also takes the root out of its parent's
  // child list.
  const NodeHandle keep = add(arena);
  add_child(arena, keep, root, -1, 0);

  remove_node_tree(arena, root);
  // The free list doubles as a record of the removal order: each node comes before its own
  // children, and siblings go from last to first. The order matters because it decides which slot
  // the next insert gets; here that would be a1's.
  const std::vector<std::uint32_t> freed = arena.free_indices;
  EXPECT_EQ(freed, (std::vector<std::uint32_t>{root.index, c.index, c1.index, b.index, a.index, a1.index}));
  EXPECT_TRUE(arena.resolve(keep)->children.empty());
  EXPECT_TRUE(arena.alive(keep));

  NodeArena clip_arena;
  const NodeHandle clip = add(clip_arena);
  const NodeHandle stencil = add(clip_arena);
  // The stencil is not in the child list; the clipping content alone refers to it. Removing the
  // clip node must therefore free it separately, before the children, or its slot would stay live.
  clip_arena.resolve(clip)->node_content = ClippingNodeContent{0, stencil};
  const NodeHandle child = add_under(clip_arena, clip);
  remove_node_tree(clip_arena, clip);
  EXPECT_EQ(clip_arena.free_indices, (std::vector<std::uint32_t>{clip.index, stencil.index, child.index}));
  EXPECT_TRUE(live_node_handles(clip_arena).empty());
}

TEST(NodeArena, AttachingTakesNewSerialsAndMovesBetweenParents) {
  NodeArena arena;
  const NodeHandle p = add(arena);
  const NodeHandle q = add(arena);
  const NodeHandle other = add_under(arena, q, 3, 0);
  const NodeHandle n = add_under(arena, p, 5, 2);
  // Serials start at 1 and attaching `other` took the first, so this node has the second.
  EXPECT_EQ(arena.resolve(n)->serial, 2u);
  EXPECT_EQ(arena.resolve(n)->tag, 5);
  EXPECT_EQ(arena.resolve(n)->z_order, 2);

  // Attaching a node that already has a parent moves it: it leaves the old list, joins the end of
  // the new one and takes a fresh serial, tag and z-order.
  ASSERT_TRUE(add_child(arena, q, n, 6, -1));
  EXPECT_TRUE(arena.resolve(p)->children.empty());
  EXPECT_EQ(arena.resolve(q)->children, (std::vector<NodeHandle>{other, n}));
  EXPECT_EQ(arena.resolve(n)->serial, 3u);
  EXPECT_EQ(arena.resolve(n)->parent, q);

  // Re-attaching to the same parent is also a detach and an append, so the node goes to the end of
  // the list and is not listed twice.
  ASSERT_TRUE(add_child(arena, q, other, 3, 0));
  EXPECT_EQ(arena.resolve(q)->children, (std::vector<NodeHandle>{n, other}));
  EXPECT_EQ(arena.resolve(other)->serial, 4u);

  // A stale child still uses up a serial (and its handle is listed, to no
  // effect: stale entries are skipped everywhere).
  const NodeHandle gone = add(arena);
  remove_node_tree(arena, gone);
  add_child(arena, q, gone, 3, 0);
  EXPECT_EQ(arena.serial_counter, 5u);
  EXPECT_EQ(arena.resolve(q)->children, (std::vector<NodeHandle>{n, other, gone}));
  EXPECT_EQ(child_by_tag(arena, q, 3), other);
  EXPECT_EQ(child_by_tag(arena, q, 6), n);
}

// A stale parent is not a refusal. The child leaves its old parent and records the dead handle
// along with the new tag and z-order.
TEST(NodeArena, StaleParentStillSetsTheChildsFields) {
  NodeArena arena;
  const NodeHandle root = add(arena);
  const NodeHandle gone = add(arena);
  remove_node_tree(arena, gone);
  const NodeHandle n = add(arena);  // reuses the slot of `gone`
  const NodeHandle child = add_under(arena, root);
  arena.resolve(root)->position = Vec2{50, 50};
  arena.resolve(child)->position = Vec2{10, 20};
  arena.resolve(child)->anchor = Vec2{0, 0};

  ASSERT_TRUE(add_child(arena, gone, child, 8, 4));
  const Node& c = *arena.resolve(child);
  EXPECT_EQ(c.parent, gone);
  EXPECT_EQ(c.tag, 8);
  EXPECT_EQ(c.z_order, 4);
  EXPECT_TRUE(arena.resolve(root)->children.empty());
  // The live node in the reused slot must not gain a child through the older handle, which differs
  // from its own in the generation alone.
  EXPECT_TRUE(arena.resolve(n)->children.empty());
  // A top node for the world transform.
  EXPECT_EQ(node_to_world_transform(arena, child), (AffineTransform{1, 0, 0, 1, 10, 20}));
}

TEST(NodeArena, DetachRemovesEveryEntryOfTheNode) {
  NodeArena arena;
  const NodeHandle p = add(arena);
  const NodeHandle a = add_under(arena, p);
  const NodeHandle b = add_under(arena, p);
  // Makes the list a, b, a. A detach that stopped at the first match would leave a second entry
  // for a node that no longer has this parent.
  arena.resolve(p)->children.push_back(a);  // a direct list write
  detach_from_parent(arena, a);
  EXPECT_EQ(arena.resolve(p)->children, (std::vector<NodeHandle>{b}));
  EXPECT_FALSE(arena.resolve(a)->parent);
}

// A cycle would make any walk up the parents or down the children endless, so the attach returns
// false when the new parent is the node itself or lies below it.
TEST(NodeArena, AttachingANodeBelowItselfIsRefused) {
  NodeArena arena;
  const NodeHandle root = add(arena);
  const NodeHandle mid = add_under(arena, root, 1, 0);
  const NodeHandle leaf = add_under(arena, mid, 2, 0);
  const std::uint32_t serials = arena.serial_counter;

  EXPECT_FALSE(add_child(arena, leaf, root, 9, 9));  // grandparent under grandchild
  EXPECT_FALSE(add_child(arena, mid, mid, 9, 9));    // under itself
  EXPECT_FALSE(add_child(arena, leaf, mid, 9, 9));

  // The refusal has to come before any change: no serial is used, and parents, tags and lists stay
  // as they were. A stale child, by contrast, does use up a serial.
  EXPECT_EQ(arena.serial_counter, serials);
  EXPECT_FALSE(arena.resolve(root)->parent);
  EXPECT_EQ(arena.resolve(mid)->parent, root);
  EXPECT_EQ(arena.resolve(mid)->tag, 1);
  EXPECT_EQ(arena.resolve(root)->children, (std::vector<NodeHandle>{mid}));
  EXPECT_EQ(arena.resolve(mid)->children, (std::vector<NodeHandle>{leaf}));
  EXPECT_TRUE(arena.resolve(leaf)->children.empty());
  // Moving a subtree sideways is still fine.
  const NodeHandle side = add_under(arena, root);
  // The new parent is a sibling of the leaf's old one, not a descendant of the leaf, so no cycle
  // arises.
  EXPECT_TRUE(add_child(arena, side, leaf, 2, 0));
  EXPECT_EQ(node_to_world_transform(arena, leaf), kIdentityTransform);
}

TEST(NodeArena, DrawingOrderIsZThenSerialWithNegativesBeforeTheContent) {
  NodeArena arena;
  const NodeHandle p = add(arena);
  const NodeHandle z1 = add_under(arena, p, -1, 1);
  const NodeHandle zm1 = add_under(arena, p, -1, -1);
  const NodeHandle z0a = add_under(arena, p, -1, 0);
  const NodeHandle zm2 = add_under(arena, p, -1, -2);
  const NodeHandle z0b = add_under(arena, p, -1, 0);
  // The extreme z-orders catch a comparison done by subtraction, since the difference between them
  // overflows a 32-bit integer.
  const NodeHandle top = add_under(arena, p, -1, std::numeric_limits<std::int32_t>::max());
  const NodeHandle bottom = add_under(arena, p, -1, std::numeric_limits<std::int32_t>::min());

  const DrawOrder order = drawing_order(arena, p);
  EXPECT_EQ(order.children, (std::vector<NodeHandle>{bottom, zm2, zm1, z0a, z0b, z1, top}));
  // The split is the number of children with negative z-order, and so the index of the first child
  // drawn after the parent's own content. Here bottom, zm2 and zm1 come before it.
  EXPECT_EQ(order.split, 3u);

  // Re-attaching takes a new serial: the node moves behind its equals.
  add_child(arena, p, z0a, -1, 0);
  EXPECT_EQ(drawing_order(arena, p).children[3], z0b);

  // A stale handle sorts as (0, 0), ahead of live z-order-0 siblings.
  const NodeHandle gone{1000, 0};
  EXPECT_EQ(sort_nodes_by_z(arena, std::vector<NodeHandle>{z1, z0b, gone, zm1}),
            (std::vector<NodeHandle>{zm1, gone, z0b, z1}));

  NodeArena only_negative;
  const NodeHandle q = add(only_negative);
  add_under(only_negative, q, -1, -3);
  // With no child at zero or above, the split equals the size of the list, so it must not be used
  // as an index without a check.
  EXPECT_EQ(drawing_order(only_negative, q).split, 1u);
}

TEST(NodeArena, ColourCascadesThroughCascadingNodes) {
  NodeArena arena;
  const NodeHandle parent = add(arena);
  const NodeHandle node = add_under(arena, parent);
  const NodeHandle child = add_under(arena, node);
  const NodeHandle grandchild = add_under(arena, child);
  // The flags are written directly, which recomputes nothing, so they have to be set before the
  // set_color calls that read them.
  arena.resolve(parent)->cascade_color = true;
  arena.resolve(node)->cascade_color = true;
  set_color(arena, parent, Color3{128, 128, 128});

  // Each channel is own times parent divided by 255, rounded down: 255 * 128 / 255 = 128, 128 *
  // 128 / 255 = 64.25 gives 64, and 0 stays 0. The white child then shows its parent's result
  // unchanged.
  set_color(arena, node, Color3{255, 128, 0});
  EXPECT_EQ(arena.resolve(node)->color, (Color3{255, 128, 0}));
  EXPECT_EQ(arena.resolve(node)->displayed_color, (Color3{128, 64, 0}));
  // The child takes the factor even though it does not cascade itself...
  EXPECT_EQ(arena.resolve(child)->displayed_color, (Color3{128, 64, 0}));
  // ...but the cascade stops there.
  EXPECT_EQ(arena.resolve(grandchild)->displayed_color, kWhite);

  // A node that does not cascade shows its own colour under any parent.
  set_color(arena, child, Color3{10, 20, 30});
  EXPECT_EQ(arena.resolve(child)->displayed_color, (Color3{10, 20, 30}));

  // Under a parent that does not cascade, white is the factor.
  arena.resolve(parent)->cascade_color = false;
  set_color(arena, node, Color3{200, 100, 50});
  EXPECT_EQ(arena.resolve(node)->displayed_color, (Color3{200, 100, 50}));
  EXPECT_EQ(arena.resolve(child)->displayed_color, (Color3{7, 7, 5}));  // 200*10/255, 100*20/255, 50*30/255

  // Attaching changes nothing by itself.
  const NodeHandle late = add(arena);
  add_child(arena, node, late, -1, 0);
  EXPECT_EQ(arena.resolve(late)->displayed_color, kWhite);
}

TEST(NodeArena, OpacityCascadesLikeColour) {
  NodeArena arena;
  const NodeHandle parent = add(arena);
  const NodeHandle node = add_under(arena, parent);
  const NodeHandle child = add_under(arena, node);
  arena.resolve(parent)->cascade_opacity = true;
  arena.resolve(node)->cascade_opacity = true;
  set_opacity(arena, parent, 128);
  // A full opacity of 255 leaves the parent's factor as it is: 128 * 255 / 255 = 128.
  set_opacity(arena, node, 255);
  EXPECT_EQ(arena.resolve(node)->displayed_opacity, 128);
  EXPECT_EQ(arena.resolve(child)->displayed_opacity, 128);
  set_opacity(arena, node, 101);
  EXPECT_EQ(arena.resolve(node)->displayed_opacity, 50);  // 128 * 101 / 255 = 50.7
  EXPECT_EQ(arena.resolve(child)->displayed_opacity, 50);
  // Colour and opacity cascade independently.
  EXPECT_EQ(arena.resolve(child)->displayed_color, kWhite);
  // Hands the child a parent factor directly, without going through the parent: 255 * 51 / 255 =
  // 51.
  update_displayed_opacity(arena, child, 51);
  EXPECT_EQ(arena.resolve(child)->displayed_opacity, 51);
}

// Leaves the other fields at their defaults; the expected values below rely on the default anchor
// being the middle of the box.
Node sized(Vec2 position, Size2 size) {
  Node node;
  node.position = position;
  node.content_size = size;
  return node;
}

TEST(NodeTransform, AnchorPlacesTheContentBox) {
  Node node = sized(Vec2{200, 100}, Size2{100, 50});
  // The anchor point is (50, 25), half the size, and it lands on the position: 200 - 50 = 150 and
  // 100 - 25 = 75.
  EXPECT_EQ(node_to_parent_transform(node), (AffineTransform{1, 0, 0, 1, 150, 75}));
  node.ignore_anchor = true;
  EXPECT_EQ(node_to_parent_transform(node), (AffineTransform{1, 0, 0, 1, 200, 100}));
  // With ignore_anchor the anchor still centres the scale.
  node.scale = Vec2{2, 0.5f};
  // The box corner sits at the position before scaling, and scaling then works about the middle:
  // 200 + 50 - 2 * 50 = 150 and 100 + 25 - 0.5 * 25 = 112.5.
  EXPECT_EQ(node_to_parent_transform(node), (AffineTransform{2, 0, 0, 0.5f, 150, 112.5f}));
  node.ignore_anchor = false;
  EXPECT_EQ(node_to_parent_transform(node), (AffineTransform{2, 0, 0, 0.5f, 100, 87.5f}));
  // Each field changed on its own gives the transform of the new fields.
  node.position = Vec2{0, 0};
  EXPECT_EQ(node_to_parent_transform(node), (AffineTransform{2, 0, 0, 0.5f, -100, -12.5f}));
  node.content_size = Size2{10, 10};
  EXPECT_EQ(node_to_parent_transform(node), (AffineTransform{2, 0, 0, 0.5f, -10, -2.5f}));
  node.anchor = Vec2{0, 0};
  EXPECT_EQ(node_to_parent_transform(node), (AffineTransform{2, 0, 0, 0.5f, 0, 0}));
  node.anchor_offset = Vec2{-1, -2};
  // With the anchor at zero just the offset is left, and it is scaled too: 2 * -1 = -2 and 0.5 *
  // -2 = -1.
  EXPECT_EQ(node_to_parent_transform(node), (AffineTransform{2, 0, 0, 0.5f, -2, -1}));

  // The anchor offset moves the anchor point.
  Node offset = sized(Vec2{0, 0}, Size2{40, 20});
  offset.anchor = Vec2{0.25f, 0.5f};
  offset.anchor_offset = Vec2{-2, 4};
  // The offset is subtracted from the anchor point: (10, 10) less (-2, 4) is (12, 6), and that
  // point lands on the origin.
  EXPECT_EQ(node_to_parent_transform(offset), (AffineTransform{1, 0, 0, 1, -12, -6}));
}

TEST(NodeTransform, PositiveRotationTurnsClockwise) {
  Node node;
  node.anchor = Vec2{0, 0};
  // Rotation has two parts, x and y; equal values give a plain turn. With y pointing up, clockwise
  // takes (1, 0) to (0, -1).
  node.rotation = Vec2{90, 90};
  const AffineTransform t = node_to_parent_transform(node);
  const Vec2 p = apply_transform(t, Vec2{1, 0});
  EXPECT_NEAR(p.x, 0.0f, 1e-6f);
  EXPECT_FLOAT_EQ(p.y, -1.0f);
  // The exact single-precision values of cos and sin of -90 degrees.
  EXPECT_EQ(t.a, -4.37113883e-08f);
  EXPECT_EQ(t.b, -1.0f);
  EXPECT_EQ(t.c, 1.0f);
  EXPECT_EQ(t.d, -4.37113883e-08f);

  // About the anchor point: the centre of a 100 x 50 box stays on position.
  Node box = sized(Vec2{200, 100}, Size2{100, 50});
  box.rotation = Vec2{30, 30};
  box.scale = Vec2{2, 3};
  const AffineTransform b = node_to_parent_transform(box);
  const Vec2 centre = apply_transform(b, Vec2{50, 25});
  EXPECT_NEAR(centre.x, 200.0f, 1e-4f);
  EXPECT_NEAR(centre.y, 100.0f, 1e-4f);
  // Within rounding of the exact (1.7320508, -1, 1.5, 2.5980762, 75.897460, 85.048095).
  EXPECT_EQ(b, (AffineTransform{1.73205078f, -1.0f, 1.5f, 2.59807611f, 75.8974609f, 85.0480957f}));

  // The same node turned again, unturned, turned back and moved: each
  // transform follows the rotation it has now.
  node.rotation = Vec2{180, 180};
  EXPECT_EQ(node_to_parent_transform(node), (AffineTransform{-1.0f, 8.74227766e-08f, -8.74227766e-08f, -1.0f, 0, 0}));
  node.rotation = Vec2{0, 0};
  EXPECT_EQ(node_to_parent_transform(node), (AffineTransform{1, 0, 0, 1, 0, 0}));
  node.rotation = Vec2{90, 90};
  EXPECT_EQ(node_to_parent_transform(node), t);
  Node moved = std::move(node);
  // Unequal parts show which column each one drives: y = 0 leaves a at cos 0 = 1, while x = 180
  // makes d = cos 180 = -1.
  moved.rotation = Vec2{180, 0};
  const AffineTransform half = node_to_parent_transform(moved);
  EXPECT_EQ(half.a, 1.0f);
  EXPECT_EQ(half.d, -1.0f);
}

TEST(NodeTransform, SkewShearsAboutTheAnchor) {
  Node node = sized(Vec2{10, 20}, Size2{8, 4});
  node.skew = Vec2{45, 0};
  const AffineTransform t = node_to_parent_transform(node);
  EXPECT_EQ(t.a, 1.0f);
  EXPECT_EQ(t.b, 0.0f);
  EXPECT_EQ(t.c, 1.0f);  // tan(45 degrees) in single precision
  EXPECT_EQ(t.d, 1.0f);
  EXPECT_EQ(t.tx, 4.0f);  // 10 - 1 x 4 - 1 x 2
  EXPECT_EQ(t.ty, 18.0f);
  node.skew = Vec2{0, 30};
  // Skew acts before scale: (1, 0) is sheared to (1, 0.577) and then scaled to (2, 0.577). The
  // other order would double b as well.
  node.scale = Vec2{2, 1};
  // b' = tan(30 degrees) x d; ty = 20 - b' x 4 - 2.
  EXPECT_EQ(node_to_parent_transform(node), (AffineTransform{2, 0.577350318f, 0, 1, 2, 15.6905994f}));
}

TEST(NodeTransform, WorldComposesUpTheParentChain) {
  NodeArena arena;
  const NodeHandle root = insert_node(arena, sized(Vec2{100, 50}, Size2{0, 0}));
  const NodeHandle mid = insert_node(arena, sized(Vec2{10, 0}, Size2{0, 0}));
  const NodeHandle leaf = insert_node(arena, sized(Vec2{4, 6}, Size2{2, 2}));
  add_child(arena, root, mid, -1, 0);
  add_child(arena, mid, leaf, -1, 0);
  arena.resolve(root)->scale = Vec2{2, 2};
  arena.resolve(mid)->rotation = Vec2{180, 180};
  const AffineTransform w = node_to_world_transform(arena, leaf);
  const Vec2 corner = apply_transform(w, Vec2{0, 0});
  // leaf's corner (3, 5) in mid, turned half round to (-3, -5), moved to
  // (7, -5) in root, scaled to (14, -10) and moved to (114, 40).
  EXPECT_NEAR(corner.x, 114.0f, 1e-4f);
  EXPECT_NEAR(corner.y, 40.0f, 1e-4f);
  // The expected value is composed from the leaf upwards, with the same grouping as the parent
  // walk. Floating-point products are not associative, so another grouping could differ in the
  // last bits.
  EXPECT_EQ(w, compose(node_to_parent_transform(*arena.resolve(root)),
                       compose(node_to_parent_transform(*arena.resolve(mid)),
                               node_to_parent_transform(*arena.resolve(leaf)))));
}

TEST(NodeHitTest, ContentBoxIncludesLeftAndBottomEdgesOnly) {
  NodeArena arena;
  const NodeHandle n = insert_node(arena, sized(Vec2{200, 100}, Size2{100, 50}));
  struct Case {
    Vec2 point;
    bool hit;
  };
  // The box runs from 150 to 250 in x and from 75 to 125 in y, with the upper ends left out, so
  // two boxes that share an edge do not both claim a point on it. NaN fails every ordered
  // comparison and so counts as a miss.
  const Case cases[] = {
      {{150, 75}, true},       {{249.99f, 124.99f}, true},
      {{250, 100}, false},     {{200, 125}, false},
      {{149.99f, 100}, false}, {{200, 74.99f}, false},
      {{200, 100}, true},      {{std::numeric_limits<float>::quiet_NaN(), 100}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hit_test_node(arena, n, c.point), c.hit) << c.point.x << "," << c.point.y;
  }
}

TEST(NodeHitTest, FollowsTheWorldTransformAndIgnoresVisibility) {
  NodeArena arena;
  const NodeHandle parent = insert_node(arena, sized(Vec2{100, 100}, Size2{0, 0}));
  const NodeHandle n = insert_node(arena, sized(Vec2{0, 0}, Size2{20, 10}));
  add_child(arena, parent, n, -1, 0);
  arena.resolve(parent)->scale = Vec2{2, 2};
  arena.resolve(n)->visible = false;
  // The node covers (-10, -5) to (10, 5) in its parent; doubled and moved by 100 that is 80 to 120
  // in x and 90 to 110 in y. It is hidden, yet still hit.
  EXPECT_TRUE(hit_test_node(arena, n, Vec2{81, 91}));
  EXPECT_TRUE(hit_test_node(arena, n, Vec2{119, 109}));
  EXPECT_FALSE(hit_test_node(arena, n, Vec2{121, 105}));
  arena.resolve(n)->rotation = Vec2{90, 90};  // now 10 wide and 20 high
  EXPECT_TRUE(hit_test_node(arena, n, Vec2{105, 115}));
  EXPECT_FALSE(hit_test_node(arena, n, Vec2{115, 105}));

  // Scaled to 0 in x: the untransformed point is compared with the size.
  arena.resolve(n)->rotation = Vec2{0, 0};
  // A zero scale has no inverse to bring the point into node space. The raw point (5, 5) falls
  // inside the 20 x 10 size and hits, while (100, 100), where the node really sits, misses.
  arena.resolve(n)->scale = Vec2{0, 1};
  EXPECT_TRUE(hit_test_node(arena, n, Vec2{5, 5}));
  EXPECT_FALSE(hit_test_node(arena, n, Vec2{100, 100}));
}

}  // namespace
}  // namespace q
