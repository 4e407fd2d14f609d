// The frame pacer: sleeps to the refresh period when presenting does not
// wait, and finds a swap interval that is accepted but not in effect.
#include <gtest/gtest.h>

#include "platform/window.hpp"

namespace q {
namespace {

constexpr double kTolerance = 1e-9;

TEST(FramePacer, SleepsToTheRefreshPeriodWhenTheSwapDoesNotWait) {
  struct Case {
    const char* name;
    double refresh_hz;
    double frame_seconds;  // time from the last presented frame
    double expected_sleep;
  };
  const Case cases[] = {
      {"60 Hz, 2 ms frame", 60.0, 0.002, 1.0 / 60.0 - 0.002},
      {"unknown rate is 60 Hz", 0.0, 0.002, 1.0 / 60.0 - 0.002},
      {"144 Hz, 1 ms frame", 144.0, 0.001, 1.0 / 144.0 - 0.001},
      {"frame longer than the period", 60.0, 0.030, 0.0},
  };
  for (const Case& c : cases) {
    FramePacer pacer(c.refresh_hz, false, 100.0);
    EXPECT_TRUE(pacer.pacing()) << c.name;
    EXPECT_NEAR(pacer.frame_presented(100.0 + c.frame_seconds), c.expected_sleep, kTolerance) << c.name;
  }
}

TEST(FramePacer, KeepsTheScheduleAndMovesItAfterALateFrame) {
  FramePacer pacer(50.0, false, 0.0);
  // Each frame: its work, then the sleep; the next work starts when it ends.
  EXPECT_NEAR(pacer.frame_presented(0.005), 0.015, kTolerance);
  EXPECT_NEAR(pacer.frame_presented(0.021), 0.019, kTolerance);  // due at 0.040
  EXPECT_NEAR(pacer.frame_presented(0.100), 0.0, kTolerance);    // late: no burst after it
  EXPECT_NEAR(pacer.frame_presented(0.101), 0.019, kTolerance);  // due at 0.120
}

TEST(FramePacer, AWaitingSwapIsTrustedUntilFramesShowItDoesNotWait) {
  FramePacer waits(60.0, true, 0.0);
  double t = 0.0;
  for (int i = 0; i < 100; ++i) {
    t += 1.0 / 60.0;
    EXPECT_EQ(waits.frame_presented(t), 0.0);
  }
  EXPECT_FALSE(waits.pacing());

  // Fast frames in a row, one short of the count, then a slow one: still
  // trusted; then the full count of fast frames starts the pacing.
  FramePacer pacer(60.0, true, 0.0);
  t = 0.0;
  for (int i = 0; i < FramePacer::kFastFramesToPace - 1; ++i) EXPECT_EQ(pacer.frame_presented(t += 0.001), 0.0);
  EXPECT_EQ(pacer.frame_presented(t += 0.016), 0.0);
  EXPECT_FALSE(pacer.pacing());
  for (int i = 0; i < FramePacer::kFastFramesToPace - 1; ++i) EXPECT_EQ(pacer.frame_presented(t += 0.001), 0.0);
  EXPECT_FALSE(pacer.pacing());
  EXPECT_NEAR(pacer.frame_presented(t += 0.001), 1.0 / 60.0, kTolerance);
  EXPECT_TRUE(pacer.pacing());
}

}  // namespace
}  // namespace q
