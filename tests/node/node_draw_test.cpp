/*
 * Builds small node trees, draws them through a sprite batch into a recording backend, and checks
 * the vertices, textures and stencil settings that arrive there. A test fills the fixture's arena,
 * `draw` walks the tree into the batch and flushes it, and helpers read the result from
 * `gpu->draws`, which grows until a test clears it. Solid quads are told apart by their red
 * channel and pictures by their width, so drawing order can be compared as a list of numbers.
 * Sprite rects are in pixels and come out at half that size in units, which explains many of the
 * expected coordinates.
 */
#include "node/node_draw.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "assets/asset_store.hpp"
#include "kit/image_writer.hpp"
#include "kit/zip_writer.hpp"
#include "render/recording_backend.hpp"

namespace q {
namespace {

// Pictures 10 to 19 pixels wide.
const char* const kPictures[] = {"p0.png", "p1.png", "p2.png", "p3.png", "p4.png",
                                 "p5.png", "p6.png", "p7.png", "p8.png", "p9.png"};

ApkArchive sample_package() {
  kit::ZipWriter zip;
  zip.add_asset("pic.png", kit::png_solid(100, 50));
  zip.add_asset("nine.png", kit::png_solid(60, 40));
  // No two widths are equal, so the width of a quad's texture is enough to tell which picture it
  // shows: 15 means p5.png.
  for (std::uint32_t i = 0; i < std::size(kPictures); ++i) zip.add_asset(kPictures[i], kit::png_solid(10 + i, 4));
  ZipIndexResult result = build_zip_index(zip.finish());
  EXPECT_TRUE(result.archive) << result.error;
  return std::move(*result.archive);
}

SharedName name(const char* text) {
  return std::make_shared<const std::string>(text);
}

// The tolerance lets expected values be written with five digits: 128 / 255 is 0.5019608, and
// 0.50196 still matches it.
void expect_rgba(const Vertex& v, Rgba expected, const char* where) {
  EXPECT_NEAR(v.r, expected.r, 1e-5) << where;
  EXPECT_NEAR(v.g, expected.g, 1e-5) << where;
  EXPECT_NEAR(v.b, expected.b, 1e-5) << where;
  EXPECT_NEAR(v.a, expected.a, 1e-5) << where;
}

struct DrawFixture : ::testing::Test {
  DrawFixture() : store(sample_package()) {
    auto backend = std::make_unique<RecordingBackend>();
    // The raw pointer has to be taken before the move. The batch gets the backend itself, and
    // `gpu` is only a view of it for reading what was drawn.
    gpu = backend.get();
    batch = new_sprite_batch(std::move(backend));
  }

  // The context is made anew for each drawing but works on the fixture's members, so textures
  // cached by one drawing are still in `cache` for the next.
  DrawContext context() { return DrawContext{arena, store, batch, cache}; }

  // A node of that content, ignore_anchor set so `position` is its lower-left corner.
  NodeHandle node(NodeContent content, Vec2 position = {}, Size2 size = {}) {
    Node n;
    n.node_content = std::move(content);
    n.position = position;
    n.content_size = size;
    n.ignore_anchor = true;
    return insert_node(arena, std::move(n));
  }

  // A solid quad of w x h whose red channel names it.
  NodeHandle solid(std::uint8_t id, float w = 2, float h = 2) {
    SpriteContent sprite;
    // A sprite draws at half its pixel size, so the rect is doubled: the default 2 x 2 quad needs
    // a 4 x 4 rect. Without a texture source the quad is drawn in plain colour.
    sprite.rect = Rect{0, 0, w * 2, h * 2};
    const NodeHandle handle = node(sprite);
    arena.resolve(handle)->displayed_color = Color3{id, 0, 0};
    return handle;
  }

  void draw(NodeHandle root) {
    draw_node_tree(context(), root, kIdentityTransform);
    // Quads wait in the batch until a flush. Without this line the last of them would be missing
    // from `gpu->draws` when the test looks.
    flush_batch(batch);
  }

  // All vertices drawn so far, in order.
  std::vector<Vertex> drawn_vertices() const {
    std::vector<Vertex> all;
    for (const auto& d : gpu->draws) all.insert(all.end(), d.vertices.begin(), d.vertices.end());
    return all;
  }

  // The red channels (x 255) of the quads drawn, one per quad.
  std::vector<int> quad_ids() const {
    std::vector<int> ids;
    const std::vector<Vertex> all = drawn_vertices();
    // A quad is four vertices of one colour here, so its first vertex is enough. Adding 0.5 rounds
    // to the nearest id; otherwise 100 / 255 * 255 could come out just under 100 and be cut to 99.
    for (std::size_t i = 0; i < all.size(); i += 4) ids.push_back(static_cast<int>(all[i].r * 255.0f + 0.5f));
    return ids;
  }

  // The quads that a parent and its children, all made by solid(), draw in
  // their present state: the children stable by (z-order, serial), stale
  // ones drawing nothing, the parent's own before the first child of
  // z-order >= 0.
  std::vector<int> expected_ids(NodeHandle parent) {
    // The keys are copied out before sorting, so the expected order is worked out without touching
    // the parent's child list or whatever order the drawing code keeps.
    struct Expected {
      std::int32_t z_order;
      std::uint32_t serial;
      int id;
    };
    std::vector<Expected> expected;
    for (const NodeHandle& handle : arena.resolve(parent)->children) {
      // A stale handle resolves to null and is left out, since it adds no quad wherever it would
      // have been sorted.
      if (const Node* n = arena.resolve(handle)) expected.push_back({n->z_order, n->serial, n->displayed_color.r});
    }
    // The sort must be stable: children equal in both z-order and serial keep their places in the
    // list, and one of the change cases depends on just that.
    std::stable_sort(expected.begin(), expected.end(), [](const Expected& a, const Expected& b) {
      return std::pair{a.z_order, a.serial} < std::pair{b.z_order, b.serial};
    });
    const int parent_id = arena.resolve(parent)->displayed_color.r;
    std::vector<int> ids;
    bool content_drawn = false;
    for (const Expected& e : expected) {
      // The parent's quad goes in once, ahead of the first child that is not negative. Children of
      // z-order -1, 0 and 1 give child, parent, child, child.
      if (!content_drawn && e.z_order >= 0) {
        ids.push_back(parent_id);
        content_drawn = true;
      }
      ids.push_back(e.id);
    }
    // With no children, or only negative ones, the loop never reaches the parent, which is then
    // drawn last.
    if (!content_drawn) ids.push_back(parent_id);
    return ids;
  }

  AssetStore store;
  RecordingBackend* gpu = nullptr;
  SpriteBatch batch;
  TextureCache cache;
  NodeArena arena;
};

TEST_F(DrawFixture, ChildrenDrawAroundTheContentByZOrder) {
  const NodeHandle parent = solid(100);
  const std::pair<std::uint8_t, std::int32_t> children[] = {{1, 1}, {2, -1}, {3, 0}, {4, -2}, {5, 0}};
  // The third argument of `add_child` is the tag and the fourth the z-order. Ids 3 and 5 share
  // z-order 0, so they follow the order of attaching, while 4 (-2) and 2 (-1) come before the
  // parent's 100.
  for (const auto& [id, z] : children) add_child(arena, parent, solid(id), -1, z);
  draw(parent);
  EXPECT_EQ(quad_ids(), (std::vector<int>{4, 2, 100, 3, 5, 1}));
}

// The ArmatureNode draws handed to the registered drawer: tag and world offset.
std::vector<std::pair<std::int32_t, Vec2>> armature_draws;
void record_armature(const DrawContext&, const Node& node, const AffineTransform& world, const Rgba&) {
  armature_draws.emplace_back(node.tag, Vec2{world.tx, world.ty});
}

TEST_F(DrawFixture, ArmatureNodesDrawOnlyThroughTheRegisteredDrawer) {
  const NodeHandle parent = solid(100);
  const NodeHandle armature = node(ArmatureNodeContent{}, Vec2{3, 4});
  add_child(arena, parent, armature, 7, 0);
  // The log is at namespace scope and outlives a test, so entries left from an earlier run have to
  // go first.
  armature_draws.clear();
  draw(parent);
  // Without a drawer the armature is passed over quietly, and the rest of the tree, here the
  // parent's quad, still draws.
  EXPECT_TRUE(armature_draws.empty());
  EXPECT_EQ(quad_ids(), (std::vector<int>{100}));

  DrawContext with_drawer = context();
  with_drawer.draw_armature = record_armature;
  // No flush is needed for this check: the drawer is called while the tree is walked, not when the
  // batch is sent.
  draw_node_tree(with_drawer, parent, kIdentityTransform);
  ASSERT_EQ(armature_draws.size(), 1u);
  EXPECT_EQ(armature_draws[0].first, 7);
  // The parent is at the origin, so the world offset handed over is the armature's own position.
  EXPECT_EQ(armature_draws[0].second, (Vec2{3, 4}));
}

// Lists longer than a few dozen are sorted another way than short ones.
TEST_F(DrawFixture, LongChildListsDrawByZOrderThenSerial) {
  // 36 children: id k + 1 has z-order 1, -1, 0, 1, -1, 0, ...
  const NodeHandle parent = solid(100);
  const std::int32_t pattern[3] = {1, -1, 0};
  // The children with k % 3 == 1 have z-order -1, so ids 2, 5, ... 35 come first, then the parent.
  // Ids 3, 6, ... 36 follow at 0 and ids 1, 4, ... 34 at 1, each group in the order of attaching.
  for (int k = 0; k < 36; ++k) add_child(arena, parent, solid(static_cast<std::uint8_t>(k + 1)), -1, pattern[k % 3]);
  draw(parent);
  EXPECT_EQ(quad_ids(), (std::vector<int>{2,  5,  8,  11, 14, 17, 20, 23, 26, 29, 32, 35, 100, 3,  6,  9,  12, 15, 18,
                                          21, 24, 27, 30, 33, 36, 1,  4,  7,  10, 13, 16, 19,  22, 25, 28, 31, 34}));

  // 33 children whose serials fall in list order, at the extreme z-orders,
  // with a stale handle among them.
  gpu->draws.clear();
  const NodeHandle other = solid(100);
  for (int k = 0; k < 33; ++k) {
    // The first 11 children get the largest z-order, the next 11 the smallest and the last 11
    // zero. Comparing such keys by subtraction would overflow, so this catches a sort that does
    // so.
    const std::int32_t z =
        k < 11 ? std::numeric_limits<std::int32_t>::max() : (k < 22 ? std::numeric_limits<std::int32_t>::min() : 0);
    const NodeHandle child = solid(static_cast<std::uint8_t>(k + 1));
    add_child(arena, other, child, -1, z);
    // Set after attaching, in place of the serial the child got then. Falling serials turn each
    // group round: the lowest z-order draws ids 22 down to 12 although they were attached as 12 to
    // 22.
    arena.resolve(child)->serial = static_cast<std::uint32_t>(1000 - k);
    // Pushed straight into the list because there is no node to attach. The index is far beyond
    // the nodes made here, so the handle resolves to nothing.
    if (k == 16) arena.resolve(other)->children.push_back(NodeHandle{99999, 0});
  }
  draw(other);
  EXPECT_EQ(quad_ids(), (std::vector<int>{22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 100, 33, 32, 31, 30, 29,
                                          28, 27, 26, 25, 24, 23, 11, 10, 9,  8,  7,  6,   5,  4,  3,  2,  1}));
}

// Each way a list of children is put in drawing order: a stable sort by
// (z-order, serial), stale handles sorting as (0, 0) and drawing nothing,
// the node's own quad before the first child of z-order >= 0.
TEST_F(DrawFixture, ChildListsOfEveryShapeDrawByZOrderThenSerial) {
  struct Case {
    const char* shape;
    int count;
    // The lambdas below capture nothing, which is what lets them convert to plain function
    // pointers.
    std::int32_t (*z_order)(int k);
    // The serial of child k; null keeps the one it was attached with.
    std::uint32_t (*serial)(int k);
    // A stale handle goes before child k; -1: none.
    int stale_at;
  };
  // The serial formula 500 + k * 17 % 40 applies % before +, and 17 shares no factor with 40, so
  // the 40 children get 40 different serials in mixed order: 500, 517, 534, 511 and so on. In the
  // first case k / 10 - 2 gives ten children each at -2, -1, 0 and 1, with the stale handle just
  // where z-order 0 begins.
  const Case cases[] = {
      {"in order already", 40, [](int k) { return k / 10 - 2; }, nullptr, 20},
      {"few z-orders, stale first", 40,
       [](int k) {
         return std::array<std::int32_t, 3>{2, -3, 0}[k % 3];
       },
       nullptr, 0},
      {"z-orders far apart", 40,
       [](int k) {
         // The value -70000 does not fit in 16 bits and the spread is wide, so neither a narrowed
         // key nor a small table over the range of z-orders would give the right order.
         return std::array<std::int32_t, 4>{1000, -70000, 0, 300}[k % 4];
       },
       nullptr, -1},
      {"serials out of order", 40, [](int k) { return -(k % 2); },
       [](int k) { return static_cast<std::uint32_t>(500 + k * 17 % 40); }, 13},
      {"short, serials falling", 20,
       [](int k) {
         return std::array<std::int32_t, 3>{1, -1, 0}[k % 3];
       },
       [](int k) { return static_cast<std::uint32_t>(500 - k); }, 7},
  };
  for (const Case& c : cases) {
    gpu->draws.clear();
    const NodeHandle parent = solid(100);
    for (int k = 0; k < c.count; ++k) {
      // The push comes before child k is attached, so `stale_at` 0 puts the stale handle at the
      // very front of the list.
      if (k == c.stale_at) arena.resolve(parent)->children.push_back(NodeHandle{99999, 0});
      const NodeHandle child = solid(static_cast<std::uint8_t>(k + 1));
      add_child(arena, parent, child, -1, c.z_order(k));
      // This has to follow `add_child`, as a child's serial is the one it was attached with until
      // it is overwritten here.
      if (c.serial != nullptr) arena.resolve(child)->serial = c.serial(k);
    }
    draw(parent);
    EXPECT_EQ(quad_ids(), expected_ids(parent)) << c.shape;
  }
}

// A drawing order is kept from one drawing to the next: a list drawn again
// after its children, their order in the list or their keys changed draws
// in its new order.
TEST_F(DrawFixture, ChildListsDrawInTheirNewOrderAfterAChange) {
  struct Case {
    const char* change;
    int count;
    void (*apply)(DrawFixture& f, NodeHandle parent, const std::vector<NodeHandle>& children);
  };
  // The children start at z-orders -1, 0, 1, -1, ..., so the changes move a child across the
  // parent's quad or within its group. Child 3 goes from before the parent to the very end with 5,
  // and child 7 goes from after the parent to the very front with -7.
  const Case cases[] = {
      {"z-order raised", 40, [](DrawFixture& f, NodeHandle, const auto& c) { f.arena.resolve(c[3])->z_order = 5; }},
      {"z-order lowered, short list", 10,
       [](DrawFixture& f, NodeHandle, const auto& c) { f.arena.resolve(c[7])->z_order = -7; }},
      {"serial changed", 40, [](DrawFixture& f, NodeHandle, const auto& c) { f.arena.resolve(c[30])->serial = 0; }},
      {"child detached", 40, [](DrawFixture& f, NodeHandle, const auto& c) { detach_from_parent(f.arena, c[4]); }},
      {"child attached", 40,
       [](DrawFixture& f, NodeHandle p, const auto&) { add_child(f.arena, p, f.solid(99), -1, -1); }},
      {"stale handle added", 40,
       [](DrawFixture& f, NodeHandle p, const auto&) {
         f.arena.resolve(p)->children.push_back(NodeHandle{99999, 0});
       }},
      {"two children of one key swapped in the list", 40,
       [](DrawFixture& f, NodeHandle p, const auto&) {
         std::vector<NodeHandle>& list = f.arena.resolve(p)->children;
         // Neither the keys nor the set of handles change here, only two places in the list. A
         // kept order that was checked by keys alone would still draw id 7 before id 10, though 10
         // now comes first.
         std::swap(list[6], list[9]);
       }},
  };
  for (const Case& c : cases) {
    const NodeHandle parent = solid(100);
    std::vector<NodeHandle> children;
    for (int k = 0; k < c.count; ++k) {
      children.push_back(solid(static_cast<std::uint8_t>(k + 1)));
      add_child(arena, parent, children.back(), -1, k % 3 - 1);
    }
    // Children 6 and 9 (both of z-order -1) share one key: only their places
    // in the list set their order.
    arena.resolve(children[9])->serial = arena.resolve(children[6])->serial;
    // The log is cleared before both drawings, since `expected_ids` describes a single one. The
    // first drawing matters too: it gives the drawing code an order to keep, which the change must
    // then make out of date.
    gpu->draws.clear();
    draw(parent);
    EXPECT_EQ(quad_ids(), expected_ids(parent)) << c.change << ", first drawing";
    c.apply(*this, parent, children);
    gpu->draws.clear();
    draw(parent);
    EXPECT_EQ(quad_ids(), expected_ids(parent)) << c.change;
  }
}

// Each sprite shows its own picture, however many pictures a drawing uses,
// after the texture cache was emptied and after a sprite changed picture.
TEST_F(DrawFixture, SpritesKeepTheirOwnPicturesAcrossDraws) {
  const NodeHandle root = node(EmptyContent{});
  std::vector<NodeHandle> sprites;
  // The ten pictures come once each, then some return in another order, so a lookup that only
  // remembers the latest picture or a few of them would show up as a wrong width.
  for (const int picture : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 9, 1, 8, 0, 0}) {
    SpriteContent sprite;
    sprite.texture_source = name(kPictures[picture]);
    sprite.rect = Rect{0, 0, 4, 4};
    sprites.push_back(node(sprite));
    add_child(arena, root, sprites.back(), -1, 0);
  }
  // The width of each quad's texture, and the textures used.
  const auto drawn = [&] {
    std::vector<int> widths;
    std::set<std::uint32_t> ids;
    for (const auto& d : gpu->draws) {
      ids.insert(d.texture.id);
      // Neighbouring quads with one texture may share a draw, as the last two sprites can, so
      // widths are counted per quad and not per draw.
      for (std::size_t i = 0; i < d.vertices.size(); i += 4) widths.push_back(gpu->textures.at(d.texture.id).width);
    }
    // The log is emptied so that the next call reports only the drawing made in between.
    gpu->draws.clear();
    return std::pair{widths, ids};
  };
  draw(root);
  const auto [first_widths, first_ids] = drawn();
  EXPECT_EQ(first_widths, (std::vector<int>{10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 10, 19, 11, 18, 10, 10}));
  EXPECT_EQ(first_ids.size(), 10u);

  cache.entries.clear();
  // The second quad must now be 15 wide instead of 11. Picture p1.png is still shown by the
  // thirteenth sprite, so the number of textures stays at ten.
  std::get<SpriteContent>(arena.resolve(sprites[1])->node_content).texture_source = name("p5.png");
  draw(root);
  const auto [second_widths, second_ids] = drawn();
  EXPECT_EQ(second_widths, (std::vector<int>{10, 15, 12, 13, 14, 15, 16, 17, 18, 19, 10, 19, 11, 18, 10, 10}));
  EXPECT_EQ(second_ids.size(), 10u);
  for (const std::uint32_t id : second_ids) EXPECT_FALSE(first_ids.contains(id)) << id;  // uploaded again
}

TEST_F(DrawFixture, HiddenNodeHidesItsWholeSubtree) {
  const NodeHandle root = solid(1);
  const NodeHandle hidden = solid(2);
  const NodeHandle grandchild = solid(3);
  add_child(arena, root, hidden, -1, 0);
  add_child(arena, hidden, grandchild, -1, 0);
  add_child(arena, root, solid(4), -1, 0);
  // Only the middle node is hidden. The grandchild's own flag is untouched, yet its quad 3 must be
  // missing, while the sibling 4 still draws.
  arena.resolve(hidden)->visible = false;
  draw(root);
  EXPECT_EQ(quad_ids(), (std::vector<int>{1, 4}));
  gpu->draws.clear();
  draw(NodeHandle{999, 0});  // stale: nothing
  EXPECT_TRUE(gpu->draws.empty());
}

// Each clip draws its stencil quad before its children to raise the stencil value and again after
// them to lower it. The reference is the current depth: quad 10 raises at 0, quad 20 raises at 1,
// the child 30 draws at 2, then 20 lowers at 2 and 10 at 1. The clip whose first field is 1 draws
// its child at reference 0, and its stencil quad 40 never appears.
TEST_F(DrawFixture, NestedClipsStencilWithRisingReferences) {
  const NodeHandle outer = node(ClippingNodeContent{0, solid(10)});
  const NodeHandle inner = node(ClippingNodeContent{0, solid(20)});
  add_child(arena, outer, inner, -1, 0);
  add_child(arena, inner, solid(30), -1, -5);  // negative z-orders are clipped too
  const NodeHandle unclipped = node(ClippingNodeContent{1, solid(40)});
  add_child(arena, unclipped, solid(50), -1, 0);
  const NodeHandle root = node(EmptyContent{});
  add_child(arena, root, outer, -1, 0);
  add_child(arena, root, unclipped, -1, 0);
  add_child(arena, root, solid(60), -1, 0);
  draw(root);

  struct Expected {
    int id;
    StencilPassOp pass;
    std::int32_t ref;
    bool color_writes;
  };
  const Expected expected[] = {
      {10, StencilPassOp::IncrementClamp, 0, false},
      {20, StencilPassOp::IncrementClamp, 1, false},
      {30, StencilPassOp::Keep, 2, true},
      {20, StencilPassOp::DecrementClamp, 2, false},
      {10, StencilPassOp::DecrementClamp, 1, false},
      {50, StencilPassOp::Keep, 0, true},
  };
  // A wrong count has to stop the test here, because the loop below indexes both lists by the same
  // number.
  ASSERT_EQ(gpu->draws.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const auto& d = gpu->draws[i];
    EXPECT_EQ(static_cast<int>(d.vertices[0].r * 255.0f + 0.5f), expected[i].id) << i;
    EXPECT_EQ(d.desc.stencil_pass, expected[i].pass) << i;
    EXPECT_EQ(d.desc.stencil_ref, expected[i].ref) << i;
    EXPECT_EQ(d.desc.color_writes, expected[i].color_writes) << i;
  }
  // The last quad (60) joined the unclipped one's draw.
  EXPECT_EQ(gpu->draws.back().vertices.size(), 8u);
  // The batch must be back in its starting state, or whatever is drawn next would still be
  // clipped.
  EXPECT_EQ(batch.clip_depth, 0);
  EXPECT_EQ(batch.stencil_mode, StencilMode::Draw);
  EXPECT_EQ(batch.stencil_ref, 0);
}

// The stencil node is not in the clip's child list, but still moves with the clip: (100, 200) plus
// its own (1, 2) puts its lower-left corner at (101, 202).
TEST_F(DrawFixture, StencilNodeIsPlacedLikeAChildOfTheClip) {
  const NodeHandle stencil = solid(10);
  arena.resolve(stencil)->position = Vec2{1, 2};
  const NodeHandle clip = node(ClippingNodeContent{0, stencil}, Vec2{100, 200});
  draw(clip);
  ASSERT_FALSE(gpu->draws.empty());
  EXPECT_EQ(gpu->draws[0].vertices[0].x, 101.0f);
  EXPECT_EQ(gpu->draws[0].vertices[0].y, 202.0f);
}

TEST_F(DrawFixture, ColorLayerIsAPremultipliedGradient) {
  ColorLayerContent layer;
  layer.corner_colors = {Color4{255, 0, 0, 255}, Color4{255, 0, 0, 255}, Color4{0, 0, 255, 128},
                         Color4{0, 0, 255, 128}};
  // A colour layer covers the node's content size in full, with no halving as for sprites: from
  // (10, 20), a size of 30 x 40 ends at (40, 60).
  const NodeHandle handle = node(layer, Vec2{10, 20}, Size2{30, 40});
  draw(handle);
  const std::vector<Vertex> v = drawn_vertices();
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(gpu->draws[0].texture, batch.white_texture);
  const Vec2 corners[4] = {{10, 20}, {40, 20}, {10, 60}, {40, 60}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(v[i].x, corners[i].x) << i;
    EXPECT_EQ(v[i].y, corners[i].y) << i;
    EXPECT_EQ(v[i].u, 0.0f);
  }
  expect_rgba(v[0], {1, 0, 0, 1}, "bottom left");
  expect_rgba(v[1], {1, 0, 0, 1}, "bottom right");
  expect_rgba(v[2], {0, 0, 0.50196f, 0.50196f}, "top left");
  expect_rgba(v[3], {0, 0, 0.50196f, 0.50196f}, "top right");

  // Node colour and opacity scale every corner.
  const QuadColors scaled = quad_vertex_colors(layer.corner_colors, 0.5f, Rgba{0.5f, 1, 1, 1});
  EXPECT_NEAR(scaled[0].r, 0.25f, 1e-6);
  EXPECT_NEAR(scaled[0].a, 0.5f, 1e-6);
  EXPECT_NEAR(scaled[3].b, 0.2509804f, 1e-6);  // 128 / 255 at half opacity
}

TEST_F(DrawFixture, NodeColourIsPremultipliedByOpacity) {
  const NodeHandle handle = solid(0);
  Node& n = *arena.resolve(handle);
  n.displayed_color = Color3{255, 128, 0};
  n.displayed_opacity = 128;
  draw(handle);
  const std::vector<Vertex> v = drawn_vertices();
  ASSERT_EQ(v.size(), 4u);
  const float o = 128.0f / 255.0f;
  // Green is scaled twice, by its own 128 / 255 and by the opacity, giving about 0.252. Red is
  // full and so ends equal to the alpha.
  for (const Vertex& vertex : v) expect_rgba(vertex, {o, 128.0f / 255.0f * o, 0, o}, "solid");
}

TEST_F(DrawFixture, SpriteTextureCoordinatesFollowRotationAndFlips) {
  // Unrotated, u runs from 10 / 100 to 40 / 100 and v from 20 / 50 to 36 / 50. The bottom corners
  // have the larger v because picture rows count downwards. Rotated, the area in the picture is 16
  // wide and 30 high, so u ends at 26 / 100, v at 50 / 50, and going right across the sprite moves
  // along v. Flips act on the sprite as seen: flip_x swaps its left and right corners even when
  // rotated.
  struct Case {
    bool rotated;
    bool flip_x;
    bool flip_y;
    Vec2 uv[4];  // bottom-left, bottom-right, top-left, top-right
  };
  // rect (10, 20, 30, 16) of a 100 x 50 picture.
  const Case cases[] = {
      {false, false, false, {{0.1f, 0.72f}, {0.4f, 0.72f}, {0.1f, 0.4f}, {0.4f, 0.4f}}},
      {false, true, false, {{0.4f, 0.72f}, {0.1f, 0.72f}, {0.4f, 0.4f}, {0.1f, 0.4f}}},
      {false, false, true, {{0.1f, 0.4f}, {0.4f, 0.4f}, {0.1f, 0.72f}, {0.4f, 0.72f}}},
      {false, true, true, {{0.4f, 0.4f}, {0.1f, 0.4f}, {0.4f, 0.72f}, {0.1f, 0.72f}}},
      {true, false, false, {{0.1f, 0.4f}, {0.1f, 1.0f}, {0.26f, 0.4f}, {0.26f, 1.0f}}},
      {true, true, false, {{0.1f, 1.0f}, {0.1f, 0.4f}, {0.26f, 1.0f}, {0.26f, 0.4f}}},
      {true, false, true, {{0.26f, 0.4f}, {0.26f, 1.0f}, {0.1f, 0.4f}, {0.1f, 1.0f}}},
      {true, true, true, {{0.26f, 1.0f}, {0.26f, 0.4f}, {0.1f, 1.0f}, {0.1f, 0.4f}}},
  };
  // Drawn on its own and as a child (a childless Sprite child is drawn the
  // short way).
  for (const bool as_child : {false, true}) {
    for (const Case& c : cases) {
      SpriteContent sprite;
      sprite.texture_source = name("pic.png");
      sprite.rect = Rect{10, 20, 30, 16};
      sprite.offset_position = Vec2{3, 4};
      sprite.rotated = c.rotated;
      sprite.flip_x = c.flip_x;
      sprite.flip_y = c.flip_y;
      gpu->draws.clear();
      const NodeHandle drawn = node(sprite, Vec2{100, 0});
      if (as_child) {
        const NodeHandle parent = node(EmptyContent{});
        add_child(arena, parent, drawn, -1, 0);
        draw(parent);
      } else {
        draw(drawn);
      }
      const std::vector<Vertex> v = drawn_vertices();
      ASSERT_EQ(v.size(), 4u);
      // Half the pixel size, at the offset.
      EXPECT_EQ(v[0].x, 103.0f);
      // The corners come from position plus offset plus half the rect: x runs from 100 + 3 to 103
      // + 15, and y from 4 to 4 + 8. Rotation changes only what is read from the picture, never
      // this size.
      EXPECT_EQ(v[0].y, 4.0f);
      EXPECT_EQ(v[3].x, 118.0f);
      EXPECT_EQ(v[3].y, 12.0f);
      for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(v[i].u, c.uv[i].x, 1e-6) << as_child << c.rotated << c.flip_x << c.flip_y << " corner " << i;
        EXPECT_NEAR(v[i].v, c.uv[i].y, 1e-6) << as_child << c.rotated << c.flip_x << c.flip_y << " corner " << i;
      }
    }
  }
  // All sixteen drawings used one picture, which must have been cached once, whichever way the
  // sprite was drawn.
  EXPECT_EQ(cache.entries.size(), 1u);
}

TEST_F(DrawFixture, SpriteWithoutPictureDrawsNothingButWithoutSourceASolidQuad) {
  SpriteContent missing;
  missing.texture_source = name("missing.png");
  missing.rect = Rect{0, 0, 8, 8};
  draw(node(missing));
  // A named picture that cannot be found must not fall back to the plain white quad, which is kept
  // for sprites that name no source.
  EXPECT_TRUE(gpu->draws.empty());

  SpriteContent plain;
  plain.rect = Rect{0, 0, 8, 8};
  draw(node(plain));
  ASSERT_EQ(gpu->draws.size(), 1u);
  EXPECT_EQ(gpu->draws[0].texture, batch.white_texture);
  EXPECT_EQ(gpu->draws[0].vertices[3].x, 4.0f);

  // The same as children.
  gpu->draws.clear();
  const NodeHandle parent = node(EmptyContent{});
  add_child(arena, parent, node(missing), -1, 0);
  add_child(arena, parent, node(plain, Vec2{10, 0}), -1, 0);
  draw(parent);
  // The child without a picture is skipped and its sibling still draws, ending at 10 + 8 / 2 = 14.
  ASSERT_EQ(gpu->draws.size(), 1u);
  EXPECT_EQ(gpu->draws[0].texture, batch.white_texture);
  ASSERT_EQ(gpu->draws[0].vertices.size(), 4u);
  EXPECT_EQ(gpu->draws[0].vertices[3].x, 14.0f);
}

TEST_F(DrawFixture, ProgressPartGrowsFromItsMidpoint) {
  struct Case {
    Vec2 midpoint;
    Vec2 change_rate;
    float percentage;
    QuadRect expected;
  };
  // Along an axis with change rate 1 the part is as long as the percentage and starts at midpoint
  // * (1 - part): midpoint 0.5 at 30 percent gives 0.5 * 0.7 = 0.35 to 0.65. With rate 0 the axis
  // stays whole. Percentages are held to 0 to 100, so 250 fills everything and -10 shrinks the
  // part to the midpoint itself.
  const Case cases[] = {
      {{0, 0.5f}, {1, 0}, 30, {0, 0, 0.3f, 1}},     {{0.5f, 0.5f}, {1, 0}, 30, {0.35f, 0, 0.65f, 1}},
      {{1, 0.5f}, {1, 0}, 30, {0.7f, 0, 1, 1}},     {{0, 0}, {1, 1}, 250, {0, 0, 1, 1}},
      {{0.5f, 0}, {1, 1}, -10, {0.5f, 0, 0.5f, 0}},
  };
  for (const Case& c : cases) {
    ProgressSpriteContent progress;
    progress.midpoint = c.midpoint;
    progress.change_rate = c.change_rate;
    progress.percentage = c.percentage;
    const QuadRect part = progress_part(progress);
    EXPECT_NEAR(part.x0, c.expected.x0, 1e-6) << c.midpoint.x << " " << c.percentage;
    EXPECT_NEAR(part.y0, c.expected.y0, 1e-6) << c.midpoint.x << " " << c.percentage;
    EXPECT_NEAR(part.x1, c.expected.x1, 1e-6) << c.midpoint.x << " " << c.percentage;
    EXPECT_NEAR(part.y1, c.expected.y1, 1e-6) << c.midpoint.x << " " << c.percentage;
  }

  ProgressSpriteContent bar;
  bar.sprite.texture_source = name("pic.png");
  bar.sprite.rect = Rect{0, 0, 100, 50};
  bar.midpoint = Vec2{0, 0.5f};
  bar.change_rate = Vec2{1, 0};
  bar.percentage = 30;
  draw(node(bar));
  // The texture is cut along with the quad and not squeezed: 30 percent of the width shows u up to
  // 0.3, while height and v stay whole.
  const std::vector<Vertex> v = drawn_vertices();
  ASSERT_EQ(v.size(), 4u);
  EXPECT_NEAR(v[3].x, 15.0f, 1e-5);  // 0.3 of 50 units
  EXPECT_EQ(v[3].y, 25.0f);
  EXPECT_NEAR(v[3].u, 0.3f, 1e-6);
  EXPECT_EQ(v[0].v, 1.0f);
}

TEST_F(DrawFixture, NineSliceKeepsBordersAndStretchesTheMiddle) {
  NineSliceSpriteContent nine;
  nine.sprite.texture_source = name("nine.png");
  nine.sprite.rect = Rect{0, 0, 60, 40};
  nine.sprite.offset_position = Vec2{5, 5};  // not used by the slices
  nine.full_size = Size2{30, 20};
  nine.inner_rect = Rect{4, 2, 10, 10};

  struct Case {
    Size2 size;
    float columns[4];
    float rows[4];
  };
  // Borders keep their size and the middle takes the rest. The right border is 30 - 4 - 10 = 16,
  // so at width 90 the last column starts at 74. Rows go upwards but inner_rect counts from the
  // top, so the bottom border is 20 - 2 - 10 = 8 and the top one 2. At 12 x 6 the borders alone
  // need 20 x 10: the middle becomes 0 and the sprite is larger than its node.
  const Case cases[] = {
      {{90, 50}, {0, 4, 74, 90}, {0, 8, 48, 50}},
      {{12, 6}, {0, 4, 4, 20}, {0, 8, 8, 10}},
  };
  const float column_parts[4] = {0, 4.0f / 30, 14.0f / 30, 1};
  const float row_parts[4] = {0, 0.4f, 0.9f, 1};
  for (const Case& c : cases) {
    gpu->draws.clear();
    draw(node(nine, {}, c.size));
    const std::vector<Vertex> v = drawn_vertices();
    ASSERT_EQ(v.size(), 36u);
    for (int column = 0; column < 3; ++column) {
      for (int row = 0; row < 3; ++row) {
        // Slices come column by column, each from the bottom up, four vertices apiece. Nine are
        // always sent in these cases, even when the middle ones have no area.
        const Vertex* quad = &v[(column * 3 + row) * 4];
        EXPECT_EQ(quad[0].x, c.columns[column]) << column << row;
        EXPECT_EQ(quad[3].x, c.columns[column + 1]) << column << row;
        EXPECT_EQ(quad[0].y, c.rows[row]) << column << row;
        EXPECT_EQ(quad[3].y, c.rows[row + 1]) << column << row;
        EXPECT_NEAR(quad[0].u, column_parts[column], 1e-6) << column << row;
        EXPECT_NEAR(quad[3].u, column_parts[column + 1], 1e-6) << column << row;
        EXPECT_NEAR(quad[0].v, 1 - row_parts[row], 1e-6) << column << row;
        EXPECT_NEAR(quad[3].v, 1 - row_parts[row + 1], 1e-6) << column << row;
      }
    }
  }
  gpu->draws.clear();
  // Texture parts are fractions of the full size, which have no meaning at width 0, so nothing at
  // all may be drawn.
  nine.full_size = Size2{0, 20};
  draw(node(nine, {}, Size2{90, 50}));
  EXPECT_TRUE(gpu->draws.empty());
}

TEST_F(DrawFixture, TriangleListDrawsDegenerateQuads) {
  TriangleListContent list;
  list.triangles.push_back(Triangle{{Vec2{0, 0}, Vec2{4, 0}, Vec2{0, 4}}, ColorF{1, 0.5f, 1, 0.5f}});
  const NodeHandle handle = node(list, Vec2{1, 1});
  Node& n = *arena.resolve(handle);
  n.displayed_color = Color3{255, 255, 0};
  n.displayed_opacity = 255;
  draw(handle);
  const std::vector<Vertex> v = drawn_vertices();
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(v[1].x, 5.0f);
  EXPECT_EQ(v[2].y, 5.0f);
  // The batch takes four vertices at a time, so the third corner is repeated and the second half
  // of the quad has no area.
  EXPECT_EQ(v[3], v[2]);
  // The triangle's colour is multiplied by the node's and then by alpha: green is 0.5 * 1 * 0.5 =
  // 0.25, and blue is removed by the node's 0.
  for (const Vertex& vertex : v) expect_rgba(vertex, {0.5f, 0.25f, 0, 0.5f}, "triangle");
}

TEST_F(DrawFixture, OwnImageIsUploadedOnceAndDeletedWhenDropped) {
  auto image = std::make_shared<NodeImage>();
  image->pixels.assign(2 * 3 * 4, 200);
  image->width = 2;
  image->height = 3;
  SpriteContent sprite;
  sprite.texture_source = image;
  sprite.rect = Rect{0, 0, 2, 3};
  // Moved and not copied: a copy left in `sprite` would hold the image, and it could not be
  // dropped further down.
  const NodeHandle handle = node(std::move(sprite));
  // Counted before drawing, because the backend may already hold textures that belong to the
  // batch.
  const std::size_t textures = gpu->textures.size();
  draw(handle);
  draw(handle);
  EXPECT_EQ(gpu->textures.size(), textures + 1);
  ASSERT_TRUE(image->texture.texture);
  EXPECT_EQ(image->texture.width, 2.0f);
  EXPECT_EQ(gpu->textures.at(image->texture.texture.id).pixels, image->pixels);  // uploaded unchanged
  EXPECT_EQ(gpu->draws.back().texture, image->texture.texture);
  // The uploaded texture is kept in the image itself, so the cache for named pictures stays empty.
  EXPECT_TRUE(cache.entries.empty());

  // The label gets a new picture: the old texture goes after the next flush.
  const GpuTexture old = image->texture.texture;
  std::get<SpriteContent>(arena.resolve(handle)->node_content).texture_source = std::monostate{};
  // The node and this pointer are the two owners, and the image goes only when both have let go.
  // Its texture must outlast that until the flush, as waiting quads could still refer to it.
  image.reset();
  EXPECT_FALSE(gpu->textures.at(old.id).deleted);
  flush_batch(batch);
  EXPECT_TRUE(gpu->textures.at(old.id).deleted);
}

}  // namespace
}  // namespace q
