// The fireworks of the skin "firework_show" and the speed lines drawn
// through the real OpenGL backend into a hidden window (run under
// xvfb-run): the special result's firework and launched ones after their
// burst, the speed lines' fan around the centre. The frame is written beside
// the test as "fireworks_frame.png".
#include <gtest/gtest.h>

#include <cmath>

#include "fixture.hpp"
#include "game/play/entry.hpp"
#include "game/play/fireworks.hpp"
#include "game/play/nodes.hpp"
#include "game/play/states.hpp"
#include "game/play/tags.hpp"
#include "kit/gl_test_window.hpp"
#include "kit/image_writer.hpp"
#include "kit/kept_pictures.hpp"
#include "kit/portable_folder.hpp"
#include "render/gl_backend.hpp"

namespace q {
namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr float kScale = 2.25f;

TEST(FireworksPixels, BurstsAndSpeedLinesReachTheScreen) {
  ASSERT_TRUE(kit::make_gl_test_window_current(kWidth, kHeight));
  GlBackend* gl = nullptr;
  const test::ReplaySetup setup = test::gl_run_setup(Skin::FireworkShow, gl);
  std::vector<std::uint8_t> bytes;
  {
    test::ReplayRun run(setup);
    ASSERT_NE(gl, nullptr);
    run.run_until(100);
    Game& g = run.game();
    play::PlayScene& r = play_scene(g);
    ASSERT_TRUE(r.scene_built);
    for (int i = 0; i < 3; ++i) play::launch_firework(g);
    r.play_state.kind = play::PlayStateKind::Flight;
    play::set_play_state(g, play::PlayState{play::PlayStateKind::Result, 5.0f, 89.0f, 90.0f});
    play::set_visible(g, test::child(g, r.effect_layer, play::kTagSpeedLines), true);
    // The rockets burst at the 36th step; a few steps of burning follow.
    for (int i = 0; i < 45; ++i) run.tick();
    ASSERT_EQ(r.fireworks_show->fireworks.size(), 4u);
    g.draw();
    bytes = gl->read_pixels(PixelRect{0, 0, kWidth, kHeight});
  }
  ASSERT_EQ(bytes.size(), std::size_t{kWidth} * kHeight * 4);
  // Rows from the bottom: flipped for the picture.
  kit::Bytes rgba(bytes.size());
  for (int y = 0; y < kHeight; ++y) {
    std::copy_n(bytes.begin() + std::ptrdiff_t{y} * kWidth * 4, kWidth * 4,
                rgba.begin() + std::ptrdiff_t{kHeight - 1 - y} * kWidth * 4);
  }
  const kit::Bytes png = kit::png_rgba(kWidth, kHeight, rgba);
  kit::write_text_file(kit::kept_picture_path("fireworks_frame.png"),
                       std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));

  // Bright yellow to white burst pixels (red and green high) within 120
  // units of the burst points (y = 260), none of them in the lower quarter.
  std::size_t burst_pixels = 0;
  std::size_t low_pixels = 0;
  for (int py = 0; py < kHeight; ++py) {
    for (int px = 0; px < kWidth; ++px) {
      const std::size_t i = (std::size_t(py) * kWidth + std::size_t(px)) * 4;
      if (bytes[i] < 230 || bytes[i + 1] < 200) continue;
      const float x = static_cast<float>(px) / kScale;
      const float y = static_cast<float>(py) / kScale;
      if (std::hypot(x - 284.4f, y - 260.0f) < 120.0f) ++burst_pixels;
      if (y < 80.0f) ++low_pixels;
    }
  }
  EXPECT_GT(burst_pixels, 2000u);
  EXPECT_EQ(low_pixels, 0u);
  // The speed lines' orange (0.75, 0.5, 0) far out from the centre, at the
  // left edge where nothing else of that colour is drawn.
  std::size_t orange = 0;
  for (int py = 0; py < kHeight; ++py) {
    for (int px = 0; px < 40; ++px) {
      const std::size_t i = (std::size_t(py) * kWidth + std::size_t(px)) * 4;
      if (std::abs(bytes[i] - 191) < 8 && std::abs(bytes[i + 1] - 128) < 8 && bytes[i + 2] < 8) ++orange;
    }
  }
  EXPECT_GT(orange, 100u);
}

}  // namespace
}  // namespace q
