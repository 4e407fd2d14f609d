/*
 * Checks labels that show each character as one fixed-size cell cut from a picture, from creation
 * down to the vertices handed to the renderer. A test builds a label over a small synthetic
 * package, may change its text, colour or position, then draws it through the scene's recording
 * backend and compares the quads. Cells are numbered from the label's first character, left to
 * right and then down the rows. Label sizes are in logical units, two picture pixels to one, so a
 * cell 13 units wide spans 26 pixels. The last test checks the column count alone, without a
 * scene.
 */
#include "text/charmap_label.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "kit/image_writer.hpp"
#include "kit/text_package.hpp"
#include "label_fixture.hpp"
#include "node/charmap_draw.hpp"
#include "text/bitmap_label.hpp"

namespace q {
namespace {

kit::ZipWriter test_package() {
  kit::ZipWriter zip;
  // "digital30-atlas.png" is 104 x 108 (4 x 3 cells of 26 x 36 pixels),
  // "arialblack32-atlas.png" 256 x 144 (8 x 4 cells of 32 x 36).
  kit::add_text_assets(zip);
  // One cell high but narrower than a 26-pixel cell, for the single-column case.
  zip.add_asset("narrow.png", kit::png_solid(20, 36));
  // The same picture name exists plain and under "hd/", so a lookup has to choose between them.
  zip.add_asset("both.png", kit::png_solid(8, 8));
  zip.add_asset("hd/both.png", kit::png_solid(16, 16));
  zip.add_asset("broken.png", kit::to_bytes("not a picture"));
  return zip;
}

struct CharMapLabelTest : ::testing::Test {
  CharMapLabelTest() : scene(test_package()) {}

  NodeHandle label(std::string_view text, std::string_view picture, float cell_width, std::uint32_t first) {
    return make_charmap_label(scene.arena, scene.store, text, picture, cell_width, first);
  }

  // The resolved pointer is dereferenced unchecked, so the handle must belong to a live node of
  // this scene's arena.
  const Node& node(NodeHandle handle) { return *scene.arena.resolve(handle); }

  test::LabelScene scene;
};

// One expected cell: quad from x0 to x1 (logical units, 0 to 18 high), and
// its part of the picture.
struct Cell {
  // Relative to the label's origin, which expect_cells adds.
  float x0, x1;
  // Fractions of the picture, with v growing downwards: v_top is the smaller one. u1 may exceed 1
  // when a cell is wider than the picture.
  float u0, u1, v_top, v_bottom;
};

// Corners are compared in the order bottom left, bottom right, top left, top right, so y = 0 pairs
// with v_bottom. A wrong quad count ends only this helper, before any cell is indexed; the calling
// test carries on.
void expect_cells(const std::vector<std::array<Vertex, 4>>& quads, const std::vector<Cell>& cells, Vec2 origin) {
  ASSERT_EQ(quads.size(), cells.size());
  for (std::size_t i = 0; i < cells.size(); ++i) {
    SCOPED_TRACE("quad " + std::to_string(i));
    const Cell& c = cells[i];
    const Vec2 pos[4] = {{c.x0, 0}, {c.x1, 0}, {c.x0, 18}, {c.x1, 18}};
    const Vec2 uv[4] = {{c.u0, c.v_bottom}, {c.u1, c.v_bottom}, {c.u0, c.v_top}, {c.u1, c.v_top}};
    for (std::size_t corner = 0; corner < 4; ++corner) {
      EXPECT_FLOAT_EQ(quads[i][corner].x, origin.x + pos[corner].x);
      EXPECT_FLOAT_EQ(quads[i][corner].y, origin.y + pos[corner].y);
      EXPECT_FLOAT_EQ(quads[i][corner].u, uv[corner].x);
      EXPECT_FLOAT_EQ(quads[i][corner].v, uv[corner].y);
    }
  }
}

TEST_F(CharMapLabelTest, BuildsAnUnattachedLabelSizedByItsText) {
  const NodeHandle handle = label("100:", "digital30-atlas.png", 13.0f, '0');
  const Node& n = node(handle);
  ASSERT_EQ(node_kind(n.node_content), NodeKind::CharMapLabel);
  // Four characters of 13 units each: 4 x 13 = 52.
  EXPECT_EQ(n.content_size, (Size2{52.0f, 18.0f}));
  EXPECT_EQ(n.anchor, (Vec2{0, 0}));
  EXPECT_FALSE(n.cascade_color);
  EXPECT_FALSE(n.cascade_opacity);
  EXPECT_FALSE(n.parent.has_value());
  EXPECT_EQ(n.tag, -1);
  EXPECT_EQ(n.color, kWhite);
  EXPECT_EQ(n.opacity, 255);
  EXPECT_TRUE(n.children.empty());
  const auto& content = std::get<CharMapLabelContent>(n.node_content);
  EXPECT_EQ(content.text, "100:");
  EXPECT_EQ(*content.image_name, "digital30-atlas.png");
  EXPECT_EQ(content.cell_width, 13.0f);
  EXPECT_EQ(content.cell_height, 18.0f);
  EXPECT_EQ(content.first_char, static_cast<std::uint32_t>('0'));

  // The "hd/" variant is preferred; a picture the package lacks leaves the
  // name empty, and the size still follows the text.
  EXPECT_EQ(*std::get<CharMapLabelContent>(node(label("1", "both.png", 16, ' ')).node_content).image_name,
            "hd/both.png");
  const NodeHandle missing = label("0.00:/;", "missing.png", 16.0f, ' ');
  EXPECT_EQ(*std::get<CharMapLabelContent>(node(missing).node_content).image_name, "");
  // Seven characters of 16 units: 7 x 16 = 112.
  EXPECT_EQ(node(missing).content_size, (Size2{112.0f, 18.0f}));
  EXPECT_TRUE(scene.draw_quads(missing).empty());
}

TEST_F(CharMapLabelTest, SetTextStoresItAndResizes) {
  const NodeHandle handle = label("0", "digital30-atlas.png", 13.0f, '0');
  set_label_text(scene.arena, handle, "12.5");
  EXPECT_EQ(node(handle).content_size, (Size2{52.0f, 18.0f}));
  EXPECT_EQ(std::get<CharMapLabelContent>(node(handle).node_content).text, "12.5");
  // Characters, not bytes, count.
  set_label_text(scene.arena, handle, "1\xC3\xA9");
  // Three bytes, the last two encoding one character: 2 x 13 = 26, where counting bytes would give
  // 39.
  EXPECT_EQ(node(handle).content_size, (Size2{26.0f, 18.0f}));
  set_label_text(scene.arena, handle, "");
  // Empty text loses its width but keeps the height of one row.
  EXPECT_EQ(node(handle).content_size, (Size2{0.0f, 18.0f}));
  EXPECT_TRUE(node(handle).children.empty());
}

TEST_F(CharMapLabelTest, CellsWrapIntoRowsOfThePicture) {
  const NodeHandle handle = label("0000.00:", "arialblack32-atlas.png", 16.0f, ' ');
  scene.arena.resolve(handle)->position = Vec2{5, 7};
  // Eight columns of 32 pixels: "0" is cell 16 (row 2), "." cell 14 (row 1,
  // column 6), ":" cell 26 (row 3, column 2).
  const Cell zero = {0, 0, 0.0f, 0.125f, 0.5f, 0.75f};
  std::vector<Cell> cells;
  const char* text = "0000.00:";
  for (int i = 0; i < 8; ++i) {
    Cell c = zero;
    if (text[i] == '.') c = {0, 0, 0.75f, 0.875f, 0.25f, 0.5f};
    if (text[i] == ':') c = {0, 0, 0.25f, 0.375f, 0.75f, 1.0f};
    // Set after the choice of cell, because the assignments above replace the whole struct and
    // would reset both edges to 0.
    c.x0 = i * 16.0f;
    c.x1 = (i + 1) * 16.0f;
    cells.push_back(c);
  }
  expect_cells(scene.draw_quads(handle), cells, Vec2{5, 7});
}

TEST_F(CharMapLabelTest, CellsOutsideThePictureDrawNothing) {
  // Four columns of 26 pixels, three rows: "<" would be the first cell of a
  // fourth row and "/" lies below "0" (its cell number wraps around).
  const NodeHandle handle = label("0:/<;", "digital30-atlas.png", 13.0f, '0');
  scene.arena.resolve(handle)->position = Vec2{10, 20};
  const auto quads = scene.draw_quads(handle);
  // From '0', ":" is cell 10 (row 2, column 2) and ";" cell 11 (row 2, column 3). The two
  // characters without a cell give no quad but keep their places, so ";" at index 4 starts at 4 x
  // 13 = 52.
  expect_cells(quads,
               {{0, 13, 0.0f, 0.25f, 0.0f, 36.0f / 108.0f},
                {13, 26, 0.5f, 0.75f, 72.0f / 108.0f, 1.0f},
                {52, 65, 0.75f, 1.0f, 72.0f / 108.0f, 1.0f}},
               Vec2{10, 20});
}

TEST_F(CharMapLabelTest, QuadsTakeTheNodesPremultipliedColourAndCachedTexture) {
  const NodeHandle handle = label("01", "digital30-atlas.png", 13.0f, '0');
  set_color(scene.arena, handle, Color3{255, 128, 0});
  set_opacity(scene.arena, handle, 128);
  const auto quads = scene.draw_quads(handle);
  ASSERT_EQ(quads.size(), 2u);
  // Opacity 128 / 255 = 0.5019608; green 128 / 255 premultiplied by it.
  for (const auto& quad : quads) {
    for (const Vertex& v : quad) {
      EXPECT_FLOAT_EQ(v.r, 0.5019608f);
      EXPECT_FLOAT_EQ(v.g, 0.2519646f);
      EXPECT_FLOAT_EQ(v.b, 0.0f);
      EXPECT_FLOAT_EQ(v.a, 0.5019608f);
    }
  }
  // Both quads use one texture and are expected to go out in a single draw call.
  ASSERT_EQ(scene.gpu->draws.size(), 1u);
  ASSERT_EQ(scene.cache.entries.size(), 1u);
  const auto& [name, entry] = *scene.cache.entries.begin();
  EXPECT_EQ(*name, "digital30-atlas.png");
  EXPECT_EQ(scene.gpu->draws[0].texture, entry.loaded.texture);
  // Later draws reuse the texture.
  const std::size_t textures = scene.gpu->textures.size();
  // draw_quads clears the recorded draws but not the textures, so another upload would raise the
  // count taken after the first draw.
  scene.draw_quads(handle);
  EXPECT_EQ(scene.gpu->textures.size(), textures);
}

TEST_F(CharMapLabelTest, APictureNarrowerThanACellStillHasOneColumn) {
  // 20 pixels hold no whole 26-pixel cell, so the column count of 0 is raised to 1. Cell 0 then
  // ends at u = 26 / 20, and cell 1 falls to row 1, below a picture only one row high.
  const NodeHandle handle = label("01", "narrow.png", 13.0f, '0');
  // "0" reaches past the picture's right edge; "1" would be a second row.
  expect_cells(scene.draw_quads(handle), {{0, 13, 0.0f, 26.0f / 20.0f, 0.0f, 1.0f}}, Vec2{0, 0});
}

TEST_F(CharMapLabelTest, AnUndecodablePictureDrawsNothing) {
  const NodeHandle handle = label("00", "broken.png", 13.0f, '0');
  // The name is kept because the picture is present in the package; that it can't be decoded shows
  // only as missing quads.
  EXPECT_EQ(*std::get<CharMapLabelContent>(node(handle).node_content).image_name, "broken.png");
  EXPECT_TRUE(scene.draw_quads(handle).empty());
  // Drawn again with the same cache, so the outcome must not change once the first attempt has
  // failed.
  EXPECT_TRUE(scene.draw_quads(handle).empty());
}

TEST(CharMapColumns, FloorOfCellsPerRowAtLeastOneSaturating) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float texture_width, cell_width;
    std::uint32_t columns;
  };
  // The texture width is in pixels and the cell width in logical units, hence the doubling: 103 /
  // (2 x 13) = 3.96 gives 3. Negative and NaN quotients end at 1, while a zero cell width or a
  // quotient too large for 32 bits, such as 1e10 / (2 x 0.5), gives the largest value.
  const Case cases[] = {
      {104, 13, 4}, {103, 13, 3}, {256, 16, 8},         {20, 13, 1},           {0, 13, 1},
      {52, -13, 1}, {52, nan, 1}, {52, 0, 4294967295u}, {inf, 1, 4294967295u}, {1e10f, 0.5f, 4294967295u},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(charmap_columns(c.texture_width, c.cell_width), c.columns) << c.texture_width << " / " << c.cell_width;
  }
}

}  // namespace
}  // namespace q
