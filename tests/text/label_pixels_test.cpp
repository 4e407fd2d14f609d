// Draws bitmap-font, character-map and TrueType labels through the real
// OpenGL backend into a hidden window and checks the pixels read back.
// Skipped when no display can be opened (run under xvfb-run).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/asset_store.hpp"
#include "kit/text_package.hpp"
#include "kit/zip_writer.hpp"
#include "label_fixture.hpp"
#include "node/node_arena.hpp"
#include "node/node_draw.hpp"
#include "render/frame.hpp"
#include "render/gl_backend.hpp"
#include "render/sprite_batch.hpp"
#include "render/texture_cache.hpp"
#include "text/bitmap_label.hpp"
#include "text/charmap_label.hpp"
#include "text/truetype.hpp"

#include "kit/gl_test_window.hpp"

namespace q {
namespace {

constexpr int kWindowWidth = 256;
constexpr int kWindowHeight = 160;
// The game area sits inside the window with black bars around it. The
// logical screen is half its size, so one logical unit is two window pixels
// and one picture pixel (drawn at half size) is one window pixel.
constexpr PixelRect kViewport{16, 16, 224, 128};
constexpr float kLogicalWidth = 112.0f;
constexpr float kLogicalHeight = 64.0f;

using Pixel = std::array<int, 4>;

// A window rectangle in whole pixels, x0 and y0 included, x1 and y1 not;
// y grows upwards from the window's bottom row.
struct PixelBox {
  int x0 = 0;
  int y0 = 0;
  int x1 = 0;
  int y1 = 0;

  bool contains(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
  // Grown (or shrunk, for a negative margin) on every side.
  PixelBox grown(int margin) const { return PixelBox{x0 - margin, y0 - margin, x1 + margin, y1 + margin}; }
};

// The window pixels a rectangle of logical units covers at least in part.
PixelBox pixels_of(float x0, float y0, float x1, float y1) {
  const auto to_x = [](float x) { return kViewport.x + 2.0f * x; };
  const auto to_y = [](float y) { return kViewport.y + 2.0f * y; };
  return PixelBox{static_cast<int>(std::floor(to_x(x0))), static_cast<int>(std::floor(to_y(y0))),
                  static_cast<int>(std::ceil(to_x(x1))), static_cast<int>(std::ceil(to_y(y1)))};
}

// The whole window as read back.
struct WindowPixels {
  std::vector<std::uint8_t> bytes;

  Pixel at(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * kWindowWidth + static_cast<std::size_t>(x)) * 4;
    return {bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]};
  }
  int max_channel(int x, int y) const {
    const Pixel p = at(x, y);
    return std::max({p[0], p[1], p[2]});
  }
};

std::string describe(int x, int y, const Pixel& p) {
  return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is (" + std::to_string(p[0]) + ", " +
         std::to_string(p[1]) + ", " + std::to_string(p[2]) + ", " + std::to_string(p[3]) + ")";
}

bool near(const Pixel& actual, const Pixel& expected, int tolerance) {
  for (std::size_t i = 0; i < 4; ++i) {
    if (std::abs(actual[i] - expected[i]) > tolerance) return false;
  }
  return true;
}

// Every pixel of the window outside all the boxes is the cleared black.
void expect_black_outside(const WindowPixels& window, const std::vector<PixelBox>& boxes) {
  int wrong = 0;
  for (int y = 0; y < kWindowHeight; ++y) {
    for (int x = 0; x < kWindowWidth; ++x) {
      const bool inside = std::any_of(boxes.begin(), boxes.end(), [&](const PixelBox& b) { return b.contains(x, y); });
      if (inside || near(window.at(x, y), {0, 0, 0, 255}, 1)) continue;
      if (++wrong <= 5) ADD_FAILURE() << "outside the label: " << describe(x, y, window.at(x, y));
    }
  }
  EXPECT_EQ(wrong, 0) << "pixels drawn outside the label";
}

// Every pixel of the box has the colour, each channel within the tolerance.
void expect_filled(const WindowPixels& window, const PixelBox& box, const Pixel& color, int tolerance,
                   const char* what) {
  int wrong = 0;
  for (int y = box.y0; y < box.y1; ++y) {
    for (int x = box.x0; x < box.x1; ++x) {
      if (near(window.at(x, y), color, tolerance)) continue;
      if (++wrong <= 5) ADD_FAILURE() << what << ": " << describe(x, y, window.at(x, y));
    }
  }
  EXPECT_EQ(wrong, 0) << what << " is not filled";
}

class LabelPixelsTest : public ::testing::Test {
 protected:
  LabelPixelsTest() : store(test::archive_of(package())) {}

  static kit::ZipWriter package() {
    kit::ZipWriter zip;
    kit::add_text_assets(zip);
    return zip;
  }

  void SetUp() override {
    ASSERT_TRUE(kit::make_gl_test_window_current(kWindowWidth, kWindowHeight));
    auto backend = std::make_unique<GlBackend>();
    gl = backend.get();
    batch = new_sprite_batch(std::move(backend));
  }

  void TearDown() override {
    arena = NodeArena{};    // node images go, their textures with the batch
    batch = SpriteBatch{};  // GL objects go while the context is current
  }

  // Draws the tree as one frame and reads the whole window back.
  WindowPixels draw(NodeHandle root) {
    begin_frame(batch, kViewport, kLogicalWidth, kLogicalHeight);
    draw_node_tree(DrawContext{arena, store, batch, cache}, root, kIdentityTransform);
    flush_batch(batch);
    WindowPixels window{gl->read_pixels(PixelRect{0, 0, kWindowWidth, kWindowHeight})};
    end_frame(batch);
    // A failed read-back still gives a whole (transparent) window to look at.
    const std::size_t bytes = std::size_t{kWindowWidth} * kWindowHeight * 4;
    EXPECT_EQ(window.bytes.size(), bytes);
    if (window.bytes.size() != bytes) window.bytes.assign(bytes, 0);
    return window;
  }

  Node& node(NodeHandle handle) {
    Node* n = arena.resolve(handle);
    EXPECT_NE(n, nullptr);
    return *n;
  }

  // The node's content box in logical screen units: x0, y0, x1, y1.
  std::array<float, 4> content_box(NodeHandle handle) {
    const AffineTransform world = node_to_world_transform(arena, handle);
    const Size2 size = node(handle).content_size;
    const QuadPoints corners = transform_quad_corners(
        {Vec2{0, 0}, Vec2{size.width, 0}, Vec2{0, size.height}, Vec2{size.width, size.height}}, world);
    return {corners[0].x, corners[0].y, corners[3].x, corners[3].y};
  }

  // Moves a centre-anchored node so its content box starts at the corner.
  void place_bottom_left(NodeHandle handle, Vec2 corner) {
    Node& n = node(handle);
    n.position = Vec2{corner.x + n.content_size.width * n.anchor.x, corner.y + n.content_size.height * n.anchor.y};
  }

  AssetStore store;
  NodeArena arena;
  TextureCache cache;
  GlBackend* gl = nullptr;
  SpriteBatch batch;
};

TEST_F(LabelPixelsTest, BitmapLabelGlyphsAreCutFromThePageAndLandWhereTheLayoutPutsThem) {
  // Two rows, centred; "A" "V" kern by -3 page pixels, so the first row is
  // 29 pixels wide and "L" is centred under it.
  const NodeHandle label = make_bitmap_label(arena, store, "AV\nL", "arialblack32.fnt", TextAlignment::Center);
  ASSERT_EQ(node(label).content_size, (Size2{14.5f, 24.0f}));
  node(label).position = Vec2{56.0f, 32.0f};
  set_color(arena, label, Color3{255, 128, 0});  // cascades to the glyphs
  const WindowPixels window = draw(label);

  // Glyph boxes (14 x 22 page pixels, 7 x 11 units) in the label's content
  // box, whose bottom left is at (48.75, 20).
  struct GlyphBox {
    const char* glyph;
    float x0, y0;
  };
  const GlyphBox glyphs[] = {{"A", 0.75f, 12.0f}, {"V", 7.25f, 12.0f}, {"L", 4.0f, 0.0f}};
  std::vector<PixelBox> covered;
  for (const GlyphBox& g : glyphs) {
    const float x = 48.75f + g.x0;
    const float y = 20.0f + g.y0;
    const PixelBox box = pixels_of(x, y, x + 7.0f, y + 11.0f);
    // The page's glyph boxes are opaque white: the whole glyph shows in the
    // label's colour, its edge pixels may be blended.
    expect_filled(window, box.grown(-1), {255, 128, 0, 255}, 3, g.glyph);
    covered.push_back(box.grown(1));
  }
  // The transparent page around the glyph boxes draws nothing, nor does
  // anything else.
  expect_black_outside(window, covered);
}

TEST_F(LabelPixelsTest, CharMapLabelShowsTheCellOfEachCharacterInTurn) {
  // Cells of 32 x 36 pixels from the space on; cell n is (n, 255 - n, 128).
  // A character below the first has no cell but still takes its place.
  std::string text = "!?";
  text += '\x01';
  text += '0';
  const NodeHandle label = make_charmap_label(arena, store, text, "arialblack32-atlas.png", 16.0f, ' ');
  ASSERT_EQ(node(label).content_size, (Size2{64.0f, 18.0f}));
  node(label).position = Vec2{20.0f, 30.0f};  // anchored at its bottom left
  const WindowPixels window = draw(label);

  struct CellExpect {
    int place;
    int cell;
  };
  std::vector<PixelBox> covered;
  for (const CellExpect c : {CellExpect{0, 1}, CellExpect{1, 31}, CellExpect{3, 16}}) {
    const float x = 20.0f + 16.0f * static_cast<float>(c.place);
    const PixelBox box = pixels_of(x, 30.0f, x + 16.0f, 48.0f);
    const std::string what = "place " + std::to_string(c.place);
    // Opaque texels sampled whole: exact, so a neighbouring cell (one apart
    // in each channel) would show.
    expect_filled(window, box.grown(-1), {c.cell, 255 - c.cell, 128, 255}, 0, what.c_str());
    covered.push_back(box.grown(1));
  }
  expect_black_outside(window, covered);
}

TEST_F(LabelPixelsTest, WhiteTrueTypeLabelDrawsPremultipliedWhiteInsideItsRectangle) {
  const NodeHandle label = make_truetype_label(
      arena, "Hello, World", TextStyle{"Arial", 0, 0, 14, TextAlignment::Left, VerticalAlignment::Top},
      FallbackFont::Japanese);
  place_bottom_left(label, Vec2{10.0f, 20.0f});
  const auto [x0, y0, x1, y1] = content_box(label);
  ASSERT_GT(x1 - x0, 40.0f);
  ASSERT_LT(x1, kLogicalWidth);
  ASSERT_LT(y1, kLogicalHeight);
  const PixelBox rect = pixels_of(x0, y0, x1, y1);
  const WindowPixels window = draw(label);

  expect_black_outside(window, {rect.grown(1)});
  // White at any coverage over black: grey, opaque; the stems are fully
  // covered somewhere; the ink spreads over the whole text.
  int inked = 0;
  int brightest = 0;
  int ink_left = rect.x1;
  int ink_right = rect.x0;
  int not_grey = 0;
  for (int y = rect.y0; y < rect.y1; ++y) {
    for (int x = rect.x0; x < rect.x1; ++x) {
      const Pixel p = window.at(x, y);
      if (std::abs(p[0] - p[1]) > 2 || std::abs(p[0] - p[2]) > 2 || p[3] != 255) {
        if (++not_grey <= 5) ADD_FAILURE() << "not premultiplied white: " << describe(x, y, p);
      }
      brightest = std::max(brightest, p[0]);
      if (p[0] < 128) continue;
      ++inked;
      ink_left = std::min(ink_left, x);
      ink_right = std::max(ink_right, x);
    }
  }
  EXPECT_EQ(not_grey, 0);
  EXPECT_GE(brightest, 250);
  EXPECT_GE(inked, 200);
  const int width = rect.x1 - rect.x0;
  EXPECT_LE(ink_left - rect.x0, width / 10);
  EXPECT_LE(rect.x1 - 1 - ink_right, width / 10);
}

TEST_F(LabelPixelsTest, JapaneseTrueTypeLabelDrawsEachGlyphFromTheFallbackFont) {
  const BuiltinFonts& fonts = load_builtin_fonts();
  const BuiltinFont& roboto = fonts.fonts[font_roboto];
  const BuiltinFont& jp = fonts.fonts[font_noto_sans_jp];
  // Hiragana, katakana and a kanji: none of them in the primary font.
  const std::vector<std::string> characters = {"あ", "カ", "日"};
  for (char32_t c : {U'あ', U'カ', U'日'}) {
    ASSERT_FALSE(roboto.glyph_index(c)) << static_cast<std::uint32_t>(c);
    ASSERT_TRUE(jp.glyph_index(c)) << static_cast<std::uint32_t>(c);
  }
  const NodeHandle label =
      make_truetype_label(arena, "あカ日", TextStyle{"Arial", 0, 0, 14, TextAlignment::Left, VerticalAlignment::Top},
                          FallbackFont::Japanese);
  place_bottom_left(label, Vec2{10.0f, 20.0f});
  const auto [x0, y0, x1, y1] = content_box(label);
  const PixelBox rect = pixels_of(x0, y0, x1, y1);
  const WindowPixels window = draw(label);
  expect_black_outside(window, {rect.grown(1)});

  // Glyph cells follow the fallback font's advances (picture pixels are
  // window pixels); each cell holds ink of its own glyph.
  std::vector<PixelBox> cells;
  std::string prefix;
  float left = 0.0f;
  for (const std::string& c : characters) {
    prefix += c;
    const float right = text_width(prefix, roboto, jp, 28.0f);
    cells.push_back(PixelBox{rect.x0 + static_cast<int>(std::ceil(left)), rect.y0,
                             rect.x0 + static_cast<int>(std::floor(right)), rect.y1});
    left = right;
  }
  ASSERT_LE(cells.back().x1, rect.x1);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const PixelBox& cell = cells[i];
    int inked = 0;
    int brightest = 0;
    for (int y = cell.y0; y < cell.y1; ++y) {
      for (int x = cell.x0; x < cell.x1; ++x) {
        brightest = std::max(brightest, window.max_channel(x, y));
        if (window.max_channel(x, y) >= 128) ++inked;
      }
    }
    EXPECT_GE(inked, 30) << characters[i];
    EXPECT_GE(brightest, 200) << characters[i];
  }
  // Three different shapes, not one missing-glyph box repeated.
  for (std::size_t i = 0; i < cells.size(); ++i) {
    for (std::size_t j = i + 1; j < cells.size(); ++j) {
      const int width = std::min(cells[i].x1 - cells[i].x0, cells[j].x1 - cells[j].x0);
      int differing = 0;
      for (int y = rect.y0; y < rect.y1; ++y) {
        for (int dx = 0; dx < width; ++dx) {
          const int a = window.max_channel(cells[i].x0 + dx, y);
          const int b = window.max_channel(cells[j].x0 + dx, y);
          if (std::abs(a - b) > 100) ++differing;
        }
      }
      EXPECT_GE(differing, 20) << characters[i] << " and " << characters[j];
    }
  }
}

}  // namespace
}  // namespace q
