/*
 * Checks labels drawn from a bitmap font: how text becomes child sprites, where they sit and how
 * they are reused. Each test builds a label in a scene's node arena from a small packaged font,
 * then reads the nodes back through handles. Font metrics are in pixels, while node positions and
 * sizes are half of that, so a 20 pixel row is 10 units high. A glyph child's tag is the index of
 * its character in the text, counting line breaks and characters without a glyph. Changing the
 * text goes through set_label_text, which looks for children by tag, hides surplus ones and adds
 * those that are missing.
 */
#include "text/bitmap_label.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/fnt_writer.hpp"
#include "kit/image_writer.hpp"
#include "kit/text_package.hpp"
#include "label_fixture.hpp"
#include "text/charmap_label.hpp"

namespace q {
namespace {

// Line height 20. Kerning: A B -2, X Y -4.
kit::FntSpec test_font() {
  kit::FntSpec font;
  font.line_height = 20.0f;
  font.page_file = "test_0.png";
  // Each row holds the character, its rectangle on the page (x, y, width, height), the x and y
  // offsets and the advance. A is 10 x 14 at (0, 0), moved by (1, 2), and moves the pen on by 12.
  font.glyphs = {
      {'A', 0, 0, 10, 14, 1, 2, 12},  {'B', 10, 0, 8, 16, 0, 1, 9},   {'C', 20, 0, 12, 12, 2, 4, 14},
      {'X', 40, 0, 10, 10, 0, 0, 10}, {'Y', 50, 0, 10, 10, 0, 0, 10},
  };
  font.kernings = {{'A', 'B', -2.0f}, {'X', 'Y', -4.0f}};
  return font;
}

kit::ZipWriter test_package() {
  kit::ZipWriter zip;
  // The font names its page as test_0.png without a folder; the picture is packed beside the .fnt
  // file, because the page name is resolved against that folder.
  zip.add_asset("fonts/test.fnt", kit::bitmap_font_fnt(test_font()));
  zip.add_asset("fonts/test_0.png", kit::png_solid(64, 32));
  kit::add_text_assets(zip);
  return zip;
}

// The position is in node units and the rectangle in page pixels, so the two differ by a factor of
// 2.
struct GlyphExpect {
  std::int32_t tag;
  Vec2 position;
  Rect rect;
};

struct BitmapLabelTest : ::testing::Test {
  BitmapLabelTest() : scene(test_package()) {}

  NodeHandle label(std::string_view text, TextAlignment alignment = TextAlignment::Left) {
    return make_bitmap_label(scene.arena, scene.store, text, "fonts/test.fnt", alignment);
  }

  const Node& node(NodeHandle handle) {
    const Node* n = scene.arena.resolve(handle);
    EXPECT_NE(n, nullptr);
    return *n;
  }

  // The visible glyph children in child-list order.
  std::vector<NodeHandle> shown(NodeHandle label) {
    // Children left over from a longer text stay in the list but are invisible, so they are
    // filtered out here.
    std::vector<NodeHandle> out;
    for (NodeHandle child : node(label).children) {
      if (node(child).visible) out.push_back(child);
    }
    return out;
  }

  void expect_glyphs(NodeHandle label, const std::vector<GlyphExpect>& expected) {
    const std::vector<NodeHandle> glyphs = shown(label);
    ASSERT_EQ(glyphs.size(), expected.size());
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
      const Node& g = node(glyphs[i]);
      SCOPED_TRACE("glyph tag " + std::to_string(expected[i].tag));
      EXPECT_EQ(g.tag, expected[i].tag);
      // The stacking order equals the character index, so later characters lie over earlier ones
      // where they overlap.
      EXPECT_EQ(g.z_order, expected[i].tag);
      EXPECT_FLOAT_EQ(g.position.x, expected[i].position.x);
      EXPECT_FLOAT_EQ(g.position.y, expected[i].position.y);
      const auto& sprite = std::get<SpriteContent>(g.node_content);
      EXPECT_EQ(sprite.rect, expected[i].rect);
      EXPECT_EQ(g.content_size, (Size2{expected[i].rect.width / 2, expected[i].rect.height / 2}));
    }
  }

  test::LabelScene scene;
};

TEST_F(BitmapLabelTest, BuildsAnUnattachedLabelWithCascadingDefaults) {
  const NodeHandle handle = label("AB");
  const Node& n = node(handle);
  EXPECT_EQ(node_kind(n.node_content), NodeKind::BitmapLabel);
  EXPECT_FALSE(n.parent.has_value());
  EXPECT_EQ(n.anchor, (Vec2{0.5f, 0.5f}));
  EXPECT_EQ(n.position, (Vec2{0, 0}));
  EXPECT_EQ(n.tag, -1);
  EXPECT_EQ(n.z_order, 0);
  EXPECT_TRUE(n.visible);
  EXPECT_TRUE(n.cascade_color);
  EXPECT_TRUE(n.cascade_opacity);
  EXPECT_EQ(n.color, kWhite);
  EXPECT_EQ(n.opacity, 255);
  const auto& content = std::get<BitmapLabelContent>(n.node_content);
  EXPECT_EQ(content.text, "AB");
  EXPECT_EQ(content.font, parse_bitmap_font(scene.store, "fonts/test.fnt"));

  // Glyph children are plain Sprites of the page picture (named after the
  // description's folder), centred on their position, not cascading.
  const Node& glyph = node(n.children.at(0));
  EXPECT_EQ(glyph.anchor, (Vec2{0.5f, 0.5f}));
  EXPECT_FALSE(glyph.cascade_color);
  EXPECT_FALSE(glyph.cascade_opacity);
  const auto& sprite = std::get<SpriteContent>(glyph.node_content);
  ASSERT_NE(texture_source_name(sprite.texture_source), nullptr);
  EXPECT_EQ(**texture_source_name(sprite.texture_source), "fonts/test_0.png");
  EXPECT_EQ(sprite.sprite_frame, nullptr);
  EXPECT_EQ(sprite.offset_position, (Vec2{0, 0}));
  EXPECT_EQ(sprite.unflipped_offset, (Vec2{0, 0}));
  EXPECT_FALSE(sprite.rotated || sprite.flip_x || sprite.flip_y);
  // All glyphs of one text share one copy of the page name.
  const auto& second = std::get<SpriteContent>(node(n.children.at(1)).node_content);
  // A single dereference yields the shared pointer, so this compares the object's identity and not
  // just equal text.
  EXPECT_EQ(*texture_source_name(second.texture_source), *texture_source_name(sprite.texture_source));
}

TEST_F(BitmapLabelTest, LaysRowsOutFromTheTopWithKerningAndAlignment) {
  // A: x (1 + 0 + 5) / 2 = 3; B kerned -2 after A: (0 + 12 + 4 - 2) / 2 = 7;
  // C on the lower row: (2 + 0 + 6) / 2 = 4. Widest pen 19, so the label is
  // 9.5 wide; two rows of 20 make it 20 high.
  struct Case {
    TextAlignment alignment;
    float a_x, b_x, c_x;
  };
  // Alignment moves a whole row by the space left in the 9.5 wide label. Centred, AB moves by (9.5
  // - 9) / 2 = 0.25 and C by (9.5 - 7) / 2 = 1.25; to the right they move by 0.5 and 2.5. An
  // unknown value, here 9, aligns to the right.
  const Case cases[] = {
      {TextAlignment::Left, 3.0f, 7.0f, 4.0f},
      // Row AB ends at 7 + 8 / 4 = 9, row C at 4 + 12 / 4 = 7.
      {TextAlignment::Center, 3.25f, 7.25f, 5.25f},
      {TextAlignment::Right, 3.5f, 7.5f, 6.5f},
      {static_cast<TextAlignment>(9), 3.5f, 7.5f, 6.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("alignment " + std::to_string(static_cast<int>(c.alignment)));
    const NodeHandle handle = label("AB\nC", c.alignment);
    EXPECT_EQ(node(handle).content_size, (Size2{9.5f, 20.0f}));
    // Tag 2 belongs to the line break, so C has tag 3. Heights count from the row's base: A is at
    // (20 + 20 - 2 - 7) / 2 = 15.5 and C, on the bottom row, at (20 - 4 - 6) / 2 = 5.
    expect_glyphs(handle, {{0, {c.a_x, 15.5f}, {0, 0, 10, 14}},
                           {1, {c.b_x, 15.5f}, {10, 0, 8, 16}},
                           {3, {c.c_x, 5.0f}, {20, 0, 12, 12}}});
  }
}

TEST_F(BitmapLabelTest, RowBaseDropsByHalfTheLineHeightPerRow) {
  const NodeHandle handle = label("C\nC\n\nC");
  // Four rows of 20 pixels, the empty one included, make 80 pixels or 40 units. The width is C's
  // advance, 14 / 2 = 7.
  EXPECT_EQ(node(handle).content_size, (Size2{7.0f, 40.0f}));
  // Row bases 60, 40, 20 (empty row), 0 pixels.
  expect_glyphs(handle, {{0, {4, 35}, {20, 0, 12, 12}}, {2, {4, 25}, {20, 0, 12, 12}}, {5, {4, 5}, {20, 0, 12, 12}}});
}

TEST_F(BitmapLabelTest, KerningJoinsTheLastGlyphOfARowToTheFirstOfTheNext) {
  const NodeHandle handle = label("X\nY");
  // Y starts its row at pen 0 yet is kerned by -4 pixels: 2 units left of X.
  expect_glyphs(handle, {{0, {2.5f, 17.5f}, {40, 0, 10, 10}}, {2, {0.5f, 7.5f}, {50, 0, 10, 10}}});
  // The width is that of the widest row: X reaches pen 10, while Y ends at 10 - 4 = 6, so 10 / 2 =
  // 5 counts.
  EXPECT_EQ(node(handle).content_size, (Size2{5.0f, 20.0f}));
}

// The text is written as two literals because B is a hexadecimal digit and would otherwise be read
// as part of the escape before it.
TEST_F(BitmapLabelTest, MissingGlyphKeepsItsIndexButNotItsPlace) {
  // "?" and U+00E9 have no glyph: B keeps the kerning to A and sits right after it.
  const NodeHandle handle = label(
      "A?\xC3\xA9"
      "B");
  // The index counts characters and not bytes: U+00E9 takes two bytes but one index, so B has tag
  // 3. The skipped characters leave the pen at 12, which puts B at (12 - 2 + 4) / 2 = 7.
  expect_glyphs(handle, {{0, {3, 5.5f}, {0, 0, 10, 14}}, {3, {7, 5.5f}, {10, 0, 8, 16}}});
  EXPECT_EQ(node(handle).content_size, (Size2{9.5f, 10.0f}));
}

TEST_F(BitmapLabelTest, GlyphChildrenAreReusedByTagAcrossTexts) {
  const NodeHandle handle = label("ABCAB");
  const std::vector<NodeHandle> first = node(handle).children;
  ASSERT_EQ(first.size(), 5u);
  // A reused child keeps what callers gave it.
  set_color(scene.arena, first[1], Color3{255, 0, 0});
  scene.arena.resolve(first[1])->scale = Vec2{2, 2};
  // Counted while five glyph children exist, so later checks can tell whether a text change made
  // or dropped nodes.
  const std::size_t live = live_node_handles(scene.arena).size();

  set_label_text(scene.arena, handle, "BA");
  EXPECT_EQ(node(handle).children, first);
  EXPECT_EQ(shown(handle), (std::vector<NodeHandle>{first[0], first[1]}));
  // The old children 0 and 1 now show other rectangles. Kerning depends on order, and B A has
  // none: A lands at (9 + 1 + 5) / 2 = 7.5 and the width is (9 + 12) / 2 = 10.5.
  expect_glyphs(handle, {{0, {2, 5.5f}, {10, 0, 8, 16}}, {1, {7.5f, 5.5f}, {0, 0, 10, 14}}});
  EXPECT_EQ(node(handle).content_size, (Size2{10.5f, 10.0f}));
  EXPECT_EQ(std::get<BitmapLabelContent>(node(handle).node_content).text, "BA");

  set_label_text(scene.arena, handle, "ABCAB");
  EXPECT_EQ(live_node_handles(scene.arena).size(), live);
  EXPECT_EQ(shown(handle), first);
  // The colour and scale set on the second glyph outlast the change of text, since the child is
  // given a new picture rather than replaced.
  EXPECT_EQ(node(first[1]).displayed_color, (Color3{255, 0, 0}));
  EXPECT_EQ(node(first[1]).scale, (Vec2{2, 2}));

  // An empty text hides everything: width 0, one row high.
  set_label_text(scene.arena, handle, "");
  EXPECT_TRUE(shown(handle).empty());
  EXPECT_EQ(node(handle).children.size(), 5u);
  EXPECT_EQ(node(handle).content_size, (Size2{0.0f, 10.0f}));

  // A longer text adds children only for the new indices.
  set_label_text(scene.arena, handle, "ABCABC");
  // Indices 0 to 4 find their hidden children again, so just index 5 needs a new node.
  EXPECT_EQ(live_node_handles(scene.arena).size(), live + 1);
  EXPECT_EQ(node(node(handle).children.back()).tag, 5);
}

TEST_F(BitmapLabelTest, NewGlyphsTakeTheLabelsColourWhateverItsCascadeFlags) {
  const NodeHandle handle = label("A");
  set_color(scene.arena, handle, Color3{200, 100, 50});
  set_opacity(scene.arena, handle, 128);
  // Existing glyphs follow through the cascade.
  EXPECT_EQ(node(node(handle).children[0]).displayed_color, (Color3{200, 100, 50}));
  EXPECT_EQ(node(node(handle).children[0]).displayed_opacity, 128);

  // With the cascade off, the label's colour can reach the new glyph B only when the glyph is
  // made, which is what the checks below look at.
  scene.arena.resolve(handle)->cascade_color = false;
  scene.arena.resolve(handle)->cascade_opacity = false;
  set_label_text(scene.arena, handle, "AB");
  const Node& b = node(node(handle).children.at(1));
  // The glyph's own colour stays white; the label's colour goes into the displayed one.
  EXPECT_EQ(b.color, kWhite);
  EXPECT_EQ(b.displayed_color, (Color3{200, 100, 50}));
  EXPECT_EQ(b.displayed_opacity, 128);
}

TEST_F(BitmapLabelTest, GlyphsDrawFromThePageInsideTheLabel) {
  const NodeHandle handle = label("AB");
  scene.arena.resolve(handle)->position = Vec2{100, 50};
  set_color(scene.arena, handle, Color3{255, 0, 0});
  // In each quad, corner 0 is the lower left and corner 3 the upper right. The label's lower left
  // corner is at (95.25, 45), and A starts 0.5 right of it and 2 above it.
  const auto quads = scene.draw_quads(handle);
  ASSERT_EQ(quads.size(), 2u);
  // The label (9.5 x 10) is centred on (100, 50); A (5 x 7) is centred on
  // (3, 5.5) inside it.
  EXPECT_FLOAT_EQ(quads[0][0].x, 100 - 4.75f + 0.5f);
  EXPECT_FLOAT_EQ(quads[0][0].y, 50 - 5 + 2);
  EXPECT_FLOAT_EQ(quads[0][3].x, 100 - 4.75f + 5.5f);
  EXPECT_FLOAT_EQ(quads[0][3].y, 50 - 5 + 9);
  // The page is 64 x 32: A's rectangle (0, 0, 10, 14), v 0 at its top.
  EXPECT_FLOAT_EQ(quads[0][0].u, 0.0f);
  EXPECT_FLOAT_EQ(quads[0][0].v, 14.0f / 32.0f);
  EXPECT_FLOAT_EQ(quads[0][3].u, 10.0f / 64.0f);
  EXPECT_FLOAT_EQ(quads[0][3].v, 0.0f);
  // B's rectangle starts at page pixel 10, directly after A's.
  EXPECT_FLOAT_EQ(quads[1][0].u, 10.0f / 64.0f);
  EXPECT_EQ(quads[1][0].r, 1.0f);
  EXPECT_EQ(quads[1][0].g, 0.0f);
}

TEST_F(BitmapLabelTest, WithoutItsFontALabelIsAnEmptyNodeThatTakesNoText) {
  // A missing font still gives a usable handle, with the label's anchor and cascade flags, but the
  // node's kind is Empty. The later set_label_text therefore finds no label to fill.
  const NodeHandle handle = make_bitmap_label(scene.arena, scene.store, "AB", "missing.fnt", TextAlignment::Center);
  const Node& n = node(handle);
  EXPECT_EQ(node_kind(n.node_content), NodeKind::Empty);
  EXPECT_EQ(n.content_size, (Size2{0, 0}));
  EXPECT_TRUE(n.cascade_color);
  EXPECT_EQ(n.anchor, (Vec2{0.5f, 0.5f}));
  set_label_text(scene.arena, handle, "ABC");
  EXPECT_EQ(node_kind(node(handle).node_content), NodeKind::Empty);
  EXPECT_TRUE(node(handle).children.empty());
  EXPECT_TRUE(scene.draw_quads(handle).empty());
}

TEST_F(BitmapLabelTest, SetTextLeavesStaleHandlesAndOtherKindsAlone) {
  const NodeHandle gone = label("AB");
  remove_node_tree(scene.arena, gone);
  // Counted after the removal, so a glyph node made for the stale handle would raise the number.
  const std::size_t live = live_node_handles(scene.arena).size();
  set_label_text(scene.arena, gone, "ABC");
  EXPECT_EQ(live_node_handles(scene.arena).size(), live);

  Node sprite;
  sprite.node_content = SpriteContent{};
  sprite.content_size = Size2{3, 4};
  const NodeHandle other = insert_node(scene.arena, std::move(sprite));
  // The handle is live but its node is a sprite, so the text change must leave its size and
  // children as they were.
  set_label_text(scene.arena, other, "ABC");
  EXPECT_EQ(node(other).content_size, (Size2{3, 4}));
  EXPECT_TRUE(node(other).children.empty());
}

TEST_F(BitmapLabelTest, GameFontsOfTheTextPackageKernAndLayOut) {
  for (std::string_view name : kit::kGameBitmapFonts) {
    SCOPED_TRACE(std::string(name));
    const NodeHandle handle = make_bitmap_label(scene.arena, scene.store, "AV A", name, TextAlignment::Left);
    ASSERT_EQ(node_kind(node(handle).node_content), NodeKind::BitmapLabel);
    // A at (1 + 7) / 2; V kerned -3: (1 + 16 + 7 - 3) / 2; the space has a
    // glyph without picture; the last A after pen 16 + 13 + 8.
    const auto& children = node(handle).children;
    ASSERT_EQ(children.size(), 4u);
    EXPECT_FLOAT_EQ(node(children[0]).position.x, 4.0f);
    EXPECT_FLOAT_EQ(node(children[1]).position.x, 10.5f);
    EXPECT_FLOAT_EQ(node(children[3]).position.x, (1 + 37 + 7) / 2.0f);
    // The last A starts at pen 37 and advances by 16, so the width is 53 / 2 = 26.5. The kerning
    // of -3 shortens the pen's way too: 16 + 16 - 3 + 8 = 37.
    EXPECT_EQ(node(handle).content_size, (Size2{26.5f, 12.0f}));
    const auto& sprite = std::get<SpriteContent>(node(children[0]).node_content);
    // Cutting the four characters of the .fnt ending off the font's path and adding _0.png gives
    // the page's name.
    EXPECT_EQ(**texture_source_name(sprite.texture_source), std::string(name.substr(0, name.size() - 4)) + "_0.png");
    // The space counts as well: its glyph has no picture, yet its child still yields a quad.
    EXPECT_EQ(scene.draw_quads(handle).size(), 4u);
  }
}

}  // namespace
}  // namespace q
