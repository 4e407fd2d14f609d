/*
 * Checks the frame functions against a RecordingBackend, which writes down the calls it gets and
 * keeps the resulting textures, so order and state can be compared without a graphics device. The
 * fixture hands the backend to a sprite batch and keeps a plain pointer to look into it. Tests
 * clear the log just before the call they examine. Quads wait in the batch until something flushes
 * it, which is why several tests look for the draw before a read, a delete or the commit.
 */
#include "render/frame.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>

#include "render/recording_backend.hpp"
#include "render/screen_capture.hpp"

namespace q {
namespace {

// 320 x 16 / 9, rounded to a float slightly above the exact value.
constexpr float kLogicalWidth = 568.888916015625f;
constexpr float kLogicalHeight = 320.0f;

TEST(Letterbox, FitsTheLogicalScreenCentred) {
  struct Case {
    float width;
    float height;
    PixelRect expected;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Fractions are cut, not rounded. 1920 divided by the logical width falls just under 3.375, so
  // the height is a little less than 1080 and becomes 1079. At 2560 x 1080 the height decides, the
  // width is a hair over 1920, and the margin of almost 320 becomes 319.
  const Case cases[] = {
      {1920, 1080, {0, 0, 1920, 1079}},  {2560, 1080, {319, 0, 1920, 1080}},
      {1280, 1000, {0, 140, 1280, 720}}, {0, 0, {0, 0, 0, 0}},
      {nan, 640, {0, 0, 1137, 640}},  // one quotient not a number: the other one counts
  };
  for (const Case& c : cases) {
    const PixelRect rect = letterbox_viewport(c.width, c.height, kLogicalWidth, kLogicalHeight);
    EXPECT_EQ(rect.width, c.expected.width) << c.width << "x" << c.height;
    EXPECT_EQ(rect.height, c.expected.height) << c.width << "x" << c.height;
    EXPECT_EQ(rect.y, c.expected.y) << c.width << "x" << c.height;
    // Centring uses the window's width, and with a width that is not a number there is no
    // meaningful x to compare.
    if (!std::isnan(c.width)) {
      EXPECT_EQ(rect.x, c.expected.x) << c.width << "x" << c.height;
    }
  }
  // The result is far beyond 32 bits, where a plain conversion from float would be undefined, so
  // it is held at the largest value.
  const PixelRect huge = letterbox_viewport(1e30f, 1e30f, kLogicalWidth, kLogicalHeight);
  EXPECT_EQ(huge.width, std::numeric_limits<std::int32_t>::max());
}

struct FrameFixture : ::testing::Test {
  FrameFixture() {
    // The batch takes ownership of the backend; gpu stays valid only as long as the batch keeps
    // it.
    auto backend = std::make_unique<RecordingBackend>();
    gpu = backend.get();
    batch = new_sprite_batch(std::move(backend));
    // Drops what creating the batch logged, so a test sees just its own calls.
    gpu->log.clear();
  }

  void quad() { queue_quad(batch, GpuTexture{}, {Vec2{0, 0}, Vec2{1, 0}, Vec2{0, 1}, Vec2{1, 1}}, {}, {}); }

  RecordingBackend* gpu = nullptr;
  SpriteBatch batch;
};

TEST_F(FrameFixture, BeginFrameClearsThenSetsTheViewportAndResets) {
  // Leftovers as from a frame that ended inside a clip; begin_frame has to undo all four.
  batch.stencil_mode = StencilMode::Remove;
  batch.stencil_ref = 3;
  batch.clip_depth = 3;
  batch.current_texture = batch.white_texture;
  const PixelRect viewport{319, 0, 1920, 1080};
  begin_frame(batch, viewport, kLogicalWidth, kLogicalHeight);
  // The clear comes before the scissor is set to this viewport, which could otherwise keep it from
  // reaching the bars beside the picture.
  EXPECT_EQ(gpu->log, (std::vector<std::string>{"begin pass", "create pipeline 1", "pipeline 1", "clear", "viewport",
                                                "scissor"}));
  EXPECT_EQ(gpu->pipelines.at(0).stencil_ref, 0);
  EXPECT_TRUE(gpu->pipelines.at(0).color_writes);
  EXPECT_EQ(gpu->viewports.back(), viewport);
  EXPECT_EQ(gpu->scissors.back(), viewport);
  EXPECT_EQ(batch.viewport, viewport);
  EXPECT_EQ(batch.stencil_mode, StencilMode::Draw);
  EXPECT_EQ(batch.stencil_ref, 0);
  EXPECT_EQ(batch.clip_depth, 0);
  EXPECT_FALSE(batch.current_texture);
  EXPECT_EQ(batch.logical_width, kLogicalWidth);
  // Stored column by column: x runs from -1 at 0 to 1 at the logical width, and y from -1 at 0 to
  // 1 at 320, so y points up.
  EXPECT_EQ(batch.mvp,
            (std::array<float, 16>{2.0f / kLogicalWidth, 0, 0, 0, 0, 2.0f / 320.0f, 0, 0, 0, 0, 1, 0, -1, -1, 0, 1}));

  quad();
  gpu->log.clear();
  end_frame(batch);
  EXPECT_EQ(gpu->log.back(), "commit");
  // The quad was still waiting when end_frame was called, so this draw is its doing.
  EXPECT_EQ(gpu->draws.size(), 1u);
}

TEST_F(FrameFixture, CaptureReadsTheViewportWithOpaqueAlpha) {
  begin_frame(batch, PixelRect{3, 5, 4, 2}, kLogicalWidth, kLogicalHeight);
  quad();
  gpu->log.clear();
  const ScreenCapture capture = capture_viewport_texture(batch);
  EXPECT_EQ(gpu->log.front(), "update 128");  // flushed before reading
  ASSERT_TRUE(capture.texture);
  EXPECT_EQ(capture.width, 4.0f);
  EXPECT_EQ(capture.height, 2.0f);
  const auto& texture = gpu->textures.at(capture.texture.id);
  EXPECT_EQ(texture.width, 4);
  EXPECT_EQ(texture.height, 2);
  EXPECT_EQ(texture.filter, TextureFilter::Linear);
  // 4 x 2 pixels of 4 bytes each.
  ASSERT_EQ(texture.pixels.size(), 32u);
  // Bottom row first, as read back; only alpha changes.
  EXPECT_EQ(std::vector<std::uint8_t>(texture.pixels.begin(), texture.pixels.begin() + 8),
            (std::vector<std::uint8_t>{3, 5, 7, 255, 4, 5, 7, 255}));
  // The recorded pixels carry their own position in the first two bytes, so the last one is x = 3
  // + 3 and y = 5 + 1.
  EXPECT_EQ(std::vector<std::uint8_t>(texture.pixels.end() - 4, texture.pixels.end()),
            (std::vector<std::uint8_t>{6, 6, 7, 255}));
}

TEST_F(FrameFixture, CaptureOfAnEmptyViewportHasNoTexture) {
  begin_frame(batch, PixelRect{0, 0, 0, 0}, kLogicalWidth, kLogicalHeight);
  // Counted beforehand, to show that no texture is created at all for a viewport without pixels.
  const std::size_t textures = gpu->textures.size();
  const ScreenCapture capture = capture_viewport_texture(batch);
  EXPECT_FALSE(capture.texture);
  EXPECT_EQ(gpu->textures.size(), textures);
}

TEST_F(FrameFixture, ReleasingACaptureFlushesFirst) {
  begin_frame(batch, PixelRect{0, 0, 2, 2}, kLogicalWidth, kLogicalHeight);
  std::optional<ScreenCapture> capture = capture_viewport_texture(batch);
  // Kept as a copy, because the release empties the capture.
  const GpuTexture texture = capture->texture;
  // Leaves a quad waiting that uses the capture's texture; deleting the texture first would make
  // the later draw refer to one that is gone.
  queue_quad(batch, texture, {}, {}, {});
  gpu->log.clear();
  release_screen_capture(batch, capture);
  EXPECT_FALSE(capture);
  EXPECT_TRUE(gpu->textures.at(texture.id).deleted);
  ASSERT_GE(gpu->log.size(), 2u);
  EXPECT_EQ(gpu->log[gpu->log.size() - 2], "draw");
  EXPECT_EQ(gpu->log.back(), "delete " + std::to_string(texture.id));
  // The batch must also forget the deleted texture, or it would go on treating it as the current
  // one.
  EXPECT_FALSE(batch.current_texture);

  gpu->log.clear();
  release_screen_capture(batch, capture);  // absent: nothing
  EXPECT_TRUE(gpu->log.empty());
}

}  // namespace
}  // namespace q
