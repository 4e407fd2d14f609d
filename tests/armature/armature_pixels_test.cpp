// Draws a two-bone armature through the real OpenGL backend into a hidden
// window and checks the pixels read back (run under xvfb-run).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "armature/armature_draw.hpp"
#include "armature/armature_node.hpp"
#include "armature_fixture.hpp"
#include "kit/gl_test_window.hpp"
#include "render/frame.hpp"
#include "render/gl_backend.hpp"

namespace q {
namespace {

constexpr int kWindowWidth = 256;
constexpr int kWindowHeight = 160;
// One logical unit is two window pixels; the game area starts at (16, 16).
constexpr PixelRect kViewport{16, 16, 224, 128};
constexpr float kLogicalWidth = 112.0f;
constexpr float kLogicalHeight = 64.0f;

using Pixel = std::array<int, 4>;

TEST(ArmaturePixels, ARotatedAndASkewedBone) {
  ASSERT_TRUE(kit::make_gl_test_window_current(kWindowWidth, kWindowHeight));

  AssetStore store(test::armature_sheet_package());
  load_sprite_sheet(store, "sheet.plist");
  ArmatureData data;
  // "red" (a 10 x 5 cell) turned a quarter clockwise by its key frame's
  // skews at (20, 20): it covers x 20..25, y 10..20. "green" (10 x 10)
  // skewed by 0.5 on x at (60, 20): its left edge leans right by
  // sin 0.5 / cos 0.5 = 0.546 per unit of height.
  data.bones = {test::bone_showing("red", {"red.png"}, 20.0f, 20.0f),
                test::bone_showing("green", {"green.png"}, 60.0f, 20.0f)};
  test::pivots_at_corner(data);
  FrameData turned = test::first_frame();
  turned.transform.skew_x = 1.5707964f;
  turned.transform.skew_y = -1.5707964f;
  FrameData skewed = test::first_frame();
  skewed.transform.skew_x = 0.5f;
  test::set_first_movement(data, "show", {{"red", turned}, {"green", skewed}});
  Armature armature = make_armature(std::make_shared<const ArmatureData>(data));
  play_animation(armature, "show", 0);

  std::vector<std::uint8_t> bytes;
  {
    auto backend = std::make_unique<GlBackend>();
    GlBackend* gl = backend.get();
    SpriteBatch batch = new_sprite_batch(std::move(backend));
    TextureCache cache;
    NodeArena arena;
    begin_frame(batch, kViewport, kLogicalWidth, kLogicalHeight);
    draw_armature(armature, DrawContext{arena, store, batch, cache, &draw_armature_node}, kIdentityTransform,
                  Rgba{1, 1, 1, 1});
    flush_batch(batch);
    bytes = gl->read_pixels(PixelRect{0, 0, kWindowWidth, kWindowHeight});
    end_frame(batch);
  }
  ASSERT_EQ(bytes.size(), std::size_t{kWindowWidth} * kWindowHeight * 4);
  // The window pixel under a logical point.
  const auto at = [&](float x, float y) {
    const int px = kViewport.x + static_cast<int>(std::floor(2.0f * x));
    const int py = kViewport.y + static_cast<int>(std::floor(2.0f * y));
    const std::size_t i = (static_cast<std::size_t>(py) * kWindowWidth + static_cast<std::size_t>(px)) * 4;
    return Pixel{bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]};
  };
  const Pixel red{255, 0, 0, 255};
  const Pixel green{0, 255, 0, 255};
  const Pixel black{0, 0, 0, 255};
  struct Probe {
    float x, y;
    Pixel colour;
    const char* what;
  };
  const Probe probes[] = {
      {22.5f, 15.0f, red, "middle of the turned cell"},           {24.0f, 11.0f, red, "its far corner, below the bone"},
      {27.0f, 22.0f, black, "where the unturned cell would lie"}, {22.5f, 21.0f, black, "above the bone"},
      {65.0f, 25.0f, green, "middle of the skewed cell"},         {69.0f, 21.0f, green, "bottom right, inside"},
      {61.0f, 27.0f, black, "left of the leaning edge"},          {72.0f, 21.0f, black, "right of the bottom edge"},
      {73.0f, 27.5f, green, "top right, shifted by the skew"},
  };
  for (const Probe& p : probes) {
    const Pixel got = at(p.x, p.y);
    for (std::size_t c = 0; c < 4; ++c) {
      EXPECT_NEAR(got[c], p.colour[c], 2) << p.what << " (" << p.x << ", " << p.y << ") channel " << c;
    }
  }
}

}  // namespace
}  // namespace q
