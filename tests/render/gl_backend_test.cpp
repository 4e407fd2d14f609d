// Draws through the real OpenGL backend into a hidden window and reads the
// pixels back. Skipped when no display can be opened (run under xvfb-run).
#include "render/gl_backend.hpp"
#include "render/gl_shaders.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "render/frame.hpp"
#include "render/screen_capture.hpp"
#include "render/sprite_batch.hpp"

#include "kit/gl_test_window.hpp"

namespace q {
namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;

class GlFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kit::make_gl_test_window_current(kWidth, kHeight));
    auto backend = std::make_unique<GlBackend>();
    gl = backend.get();
    batch = new_sprite_batch(std::move(backend));
  }

  void TearDown() override {
    batch = SpriteBatch{};  // GL objects go while the context is current
  }

  // A frame over the viewport with a logical screen of the same size in pixels.
  void begin(PixelRect viewport) {
    begin_frame(batch, viewport, static_cast<float>(viewport.width), static_cast<float>(viewport.height));
  }

  void rect(GpuTexture texture, float x0, float y0, float x1, float y1, Rgba color) {
    queue_quad(batch, texture, {Vec2{x0, y0}, Vec2{x1, y0}, Vec2{x0, y1}, Vec2{x1, y1}},
               {Vec2{0, 1}, Vec2{1, 1}, Vec2{0, 0}, Vec2{1, 0}}, {color, color, color, color});
  }

  // Window pixel (x, y), y from the bottom.
  std::array<int, 4> pixel(int x, int y) {
    flush_batch(batch);
    const std::vector<std::uint8_t> bytes = gl->read_pixels(PixelRect{x, y, 1, 1});
    EXPECT_EQ(bytes.size(), 4u);
    if (bytes.size() != 4) return {};
    return {bytes[0], bytes[1], bytes[2], bytes[3]};
  }

  GlBackend* gl = nullptr;
  SpriteBatch batch;
};

void expect_near(std::array<int, 4> actual, std::array<int, 4> expected, const char* where) {
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(actual[i], expected[i], 2) << where << " channel " << i;
}

TEST_F(GlFixture, ClearCoversTheLetterboxBarsAndBlendingIsPremultiplied) {
  begin(PixelRect{0, 0, kWidth, kHeight});
  rect(GpuTexture{}, 0, 0, kWidth, kHeight, Rgba{1, 1, 1, 1});
  expect_near(pixel(1, 1), {255, 255, 255, 255}, "white frame");
  end_frame(batch);

  // A narrower game area: the bars outside the scissor are cleared too.
  begin(PixelRect{16, 0, 32, kHeight});
  expect_near(pixel(2, 20), {0, 0, 0, 255}, "left bar");
  expect_near(pixel(60, 20), {0, 0, 0, 255}, "right bar");
  // Opaque blue, then half-transparent premultiplied red over the left half.
  rect(GpuTexture{}, 0, 0, 32, kHeight, Rgba{0, 0, 1, 1});
  rect(GpuTexture{}, 0, 0, 16, kHeight, Rgba{0.5f, 0, 0, 0.5f});
  expect_near(pixel(20, 20), {128, 0, 128, 255}, "blended");
  expect_near(pixel(40, 20), {0, 0, 255, 255}, "blue");
  // The scissor keeps drawing out of the bars.
  rect(GpuTexture{}, -16, 0, 0, kHeight, Rgba{1, 1, 1, 1});
  expect_near(pixel(8, 20), {0, 0, 0, 255}, "scissored");
  end_frame(batch);
}

TEST_F(GlFixture, StencilRestrictsDrawingToTheShapeAndIsTakenAwayAgain) {
  // Left texel transparent, right texel opaque: the shape is the right half.
  static constexpr std::uint8_t kShape[8] = {0, 0, 0, 0, 255, 255, 255, 255};
  const GpuTexture shape = gl->create_texture(2, 1, kShape, TextureFilter::Nearest);
  begin(PixelRect{0, 0, kWidth, kHeight});
  set_stencil_state(batch, StencilMode::Add, 0);
  rect(shape, 0, 0, kWidth, kHeight, Rgba{1, 1, 1, 1});
  set_stencil_state(batch, StencilMode::Draw, 1);
  rect(GpuTexture{}, 0, 0, kWidth, kHeight, Rgba{1, 0, 0, 1});
  expect_near(pixel(10, 10), {0, 0, 0, 255}, "outside the shape");
  expect_near(pixel(50, 10), {255, 0, 0, 255}, "inside the shape");
  set_stencil_state(batch, StencilMode::Remove, 1);
  rect(shape, 0, 0, kWidth, kHeight, Rgba{1, 1, 1, 1});
  set_stencil_state(batch, StencilMode::Draw, 0);
  rect(GpuTexture{}, 0, 0, kWidth, kHeight / 2, Rgba{0, 1, 0, 1});
  // The stencil passes write no colour, and the stencil is 0 everywhere again.
  expect_near(pixel(10, 10), {0, 255, 0, 255}, "left after removal");
  expect_near(pixel(50, 10), {0, 255, 0, 255}, "right after removal");
  expect_near(pixel(50, 40), {255, 0, 0, 255}, "red kept");
  end_frame(batch);
}

TEST_F(GlFixture, FiltersAreNearestOrLinear) {
  static constexpr std::uint8_t kBlackWhite[8] = {0, 0, 0, 255, 255, 255, 255, 255};
  const GpuTexture texture = gl->create_texture(2, 1, kBlackWhite, TextureFilter::Linear);
  begin(PixelRect{0, 0, kWidth, kHeight});
  rect(texture, 0, 0, kWidth, kHeight, Rgba{1, 1, 1, 1});
  const int linear = pixel(28, 10)[0];
  EXPECT_GT(linear, 60);
  EXPECT_LT(linear, 200);
  gl->set_texture_filter(texture, TextureFilter::Nearest);
  rect(texture, 0, 0, kWidth, kHeight, Rgba{1, 1, 1, 1});
  expect_near(pixel(28, 10), {0, 0, 0, 255}, "nearest");
  end_frame(batch);
}

TEST_F(GlFixture, TextureMadeEmptyTakesItsRowsBandByBand) {
  static constexpr std::uint8_t kRed[4] = {255, 0, 0, 255};
  static constexpr std::uint8_t kBlue[4] = {0, 0, 255, 255};
  static constexpr std::uint8_t kGreen[8] = {0, 255, 0, 255, 0, 255, 0, 255};
  const GpuTexture texture = gl->create_texture(1, 2, {}, TextureFilter::Nearest);
  ASSERT_TRUE(texture);
  gl->write_texture_rows(texture, 0, 1, kRed);
  gl->write_texture_rows(texture, 1, 1, kBlue);
  // Rows beyond the texture and a band of the wrong size write nothing.
  gl->write_texture_rows(texture, 1, 2, kGreen);
  gl->write_texture_rows(texture, 0, 1, kGreen);
  begin(PixelRect{0, 0, kWidth, kHeight});
  rect(texture, 0, 0, kWidth, kHeight, Rgba{1, 1, 1, 1});
  // The first row is the top one.
  expect_near(pixel(10, kHeight - 5), {255, 0, 0, 255}, "first row");
  expect_near(pixel(10, 5), {0, 0, 255, 255}, "second row");
  end_frame(batch);
}

TEST_F(GlFixture, CaptureHoldsTheViewportBottomRowFirst) {
  const PixelRect viewport{8, 4, 48, 40};
  begin(viewport);
  rect(GpuTexture{}, 0, 0, 48, 20, Rgba{0, 1, 0, 1});   // bottom half green
  rect(GpuTexture{}, 0, 20, 48, 40, Rgba{1, 0, 0, 1});  // top half red
  std::optional<ScreenCapture> capture = capture_viewport_texture(batch);
  ASSERT_TRUE(capture->texture);
  EXPECT_EQ(capture->width, 48.0f);
  EXPECT_EQ(capture->height, 40.0f);

  // Drawn back with v growing upwards it shows the same picture.
  flush_batch(batch);
  clear_frame(batch);
  expect_near(pixel(30, 10), {0, 0, 0, 255}, "cleared");
  queue_quad(batch, capture->texture, {Vec2{0, 0}, Vec2{48, 0}, Vec2{0, 40}, Vec2{48, 40}},
             {Vec2{0, 0}, Vec2{1, 0}, Vec2{0, 1}, Vec2{1, 1}},
             QuadColors{Rgba{1, 1, 1, 1}, Rgba{1, 1, 1, 1}, Rgba{1, 1, 1, 1}, Rgba{1, 1, 1, 1}});
  expect_near(pixel(30, 10), {0, 255, 0, 255}, "bottom");
  expect_near(pixel(30, 38), {255, 0, 0, 255}, "top");
  release_screen_capture(batch, capture);
  EXPECT_FALSE(capture);
  end_frame(batch);
}

TEST(GlShaders, SourcesAreGlsl330AndOnlyTheAlphaTestDiscards) {
  for (const std::string_view source :
       {kSpriteVertexShader, kSpritePlainFragmentShader, kSpriteAlphaTestFragmentShader}) {
    EXPECT_EQ(source.rfind("#version 330 core", 0), 0u);
  }
  EXPECT_NE(kSpriteAlphaTestFragmentShader.find("discard"), std::string_view::npos);
  EXPECT_EQ(kSpritePlainFragmentShader.find("discard"), std::string_view::npos);
}

TEST_F(GlFixture, ShaderThatDoesNotCompileGivesTheDriversLog) {
  const ShaderResult result = gl->create_program(
      kSpriteVertexShader, "#version 330 core\nvoid main() { undefined_call(); }\n", sprite_shader_meta());
  EXPECT_FALSE(result.ok());
  EXPECT_NE(result.error.find("fragment shader does not compile"), std::string::npos) << result.error;
  EXPECT_GT(result.error.size(), std::string("fragment shader does not compile: ").size());
}

}  // namespace
}  // namespace q
