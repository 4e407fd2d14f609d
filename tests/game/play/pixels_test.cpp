// The built run scene drawn through the real OpenGL backend into a hidden
// window (run under xvfb-run): the kit's frames show in their own colours
// where the construction places them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "fixture.hpp"
#include "game/play/state.hpp"
#include "kit/gl_test_window.hpp"
#include "kit/run_package.hpp"
#include "render/gl_backend.hpp"

namespace q {
namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
// 1280 x 720 shows the logical screen at 2.25 pixels per unit, no bars.
constexpr float kScale = 2.25f;

using Pixel = std::array<int, 3>;

TEST(PlayPixels, TheBuiltRunSceneInTheStartState) {
  ASSERT_TRUE(kit::make_gl_test_window_current(kWidth, kHeight));
  GlBackend* gl = nullptr;
  const test::ReplaySetup setup = test::gl_run_setup(Skin::WayToSchool, gl);
  std::vector<std::uint8_t> bytes;
  {
    test::ReplayRun run(setup);
    ASSERT_NE(gl, nullptr);
    // The start state (tick 97) with the opening zoom done.
    run.run_until(100);
    Game& g = run.game();
    ASSERT_EQ(play_scene(g).play_state.kind, play::PlayStateKind::Start);
    g.draw();
    bytes = gl->read_pixels(PixelRect{0, 0, kWidth, kHeight});
  }
  ASSERT_EQ(bytes.size(), std::size_t{kWidth} * kHeight * 4);
  const auto at = [&](float x, float y) {
    const auto px = static_cast<std::size_t>(std::floor(x * kScale));
    const auto py = static_cast<std::size_t>(std::floor(y * kScale));
    const std::size_t i = (py * kWidth + px) * 4;
    return Pixel{bytes[i], bytes[i + 1], bytes[i + 2]};
  };
  const auto colour = [](std::string_view name) {
    const auto c = kit::run_asset_colour(name);
    return Pixel{c[0], c[1], c[2]};
  };
  const auto near = [](Pixel a, Pixel b) {
    for (std::size_t k = 0; k < 3; ++k) {
      if (std::abs(a[k] - b[k]) > 2) return false;
    }
    return true;
  };
  struct Spot {
    const char* what;
    Vec2 point;
    Pixel expected;
  };
  const Spot spots[] = {
      {"the stand at x 341", {341.0f, 50.0f}, colour("taichi_stand.png")},
      {"the launch meter's frame", {260.0f, 170.0f}, colour("meter3.png")},
      {"the pause button, bottom right", {548.0f, 20.0f}, colour("pause.png")},
      {"the first rail tile", {100.0f, 10.0f}, colour("railelement.png")},
      {"the ground strip", {100.0f, 120.0f}, Pixel{109, 204, 201}},
  };
  for (const Spot& s : spots) {
    const Pixel p = at(s.point.x, s.point.y);
    EXPECT_TRUE(near(p, s.expected)) << s.what << ": " << p[0] << " " << p[1] << " " << p[2];
  }
  // The sky near the top edge is nearly its top colour (52, 208, 253).
  const Pixel sky = at(300.0f, 317.0f);
  EXPECT_LT(sky[0], 70) << sky[0];
  EXPECT_GT(sky[2], 245) << sky[2];
}

}  // namespace
}  // namespace q
