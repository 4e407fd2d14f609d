// A seeded whole run with the cast through the real flight: START on the
// title, the launch meter, a flight that meets the cast (reactions, kicks, a
// special prompt taken, aerial crashes) and the result. A first run records
// its input as it goes; two replays of that script give the recorder's
// hashes at every tick and its save file, which are the kept ones.
#include <gtest/gtest.h>

#include "determinism/cast_run.hpp"
#include "determinism/expected_hashes.hpp"

namespace q {
namespace {

using determinism::CastWholeRun;

TEST(CastWholeRun, RecordedRunReplaysTwiceToTheSameHashesAndSaveFile) {
  const CastWholeRun recorded = determinism::play_cast_whole_run(std::nullopt);
  ASSERT_GT(recorded.result_tick, 0) << "no result";
  // What the run went through.
  EXPECT_GE(recorded.reactions, 3) << "members met";
  EXPECT_GE(recorded.kicks, 1u);
  EXPECT_GE(recorded.aerial_crashes, 1);
  EXPECT_GE(recorded.prompts_taken, 1);
  EXPECT_FALSE(recorded.crash_stats.empty()) << recorded.save_file;
  for (const auto& [key, count] : recorded.crash_stats) EXPECT_GE(count, 1.0) << key;
  // What was heard: the title's and the run's music for most of the ticks,
  // the cast's effects and voices, and a mix that is not silent.
  EXPECT_GT(recorded.music_ticks, static_cast<int>(recorded.hashes.size()) / 2);
  EXPECT_GE(recorded.voices_started, 10u);
  EXPECT_GT(recorded.loudest, 0.1f);
  EXPECT_TRUE(determinism::matches_pinned(determinism::expected::kCastWholeRun, recorded.hashes));
  EXPECT_TRUE(determinism::matches_pinned(determinism::expected::kCastWholeRunSave, recorded.save_file));

  for (int replay = 0; replay < 2; ++replay) {
    SCOPED_TRACE(replay);
    const CastWholeRun again = determinism::play_cast_whole_run(recorded.script);
    EXPECT_EQ(again.result_tick, recorded.result_tick);
    ASSERT_EQ(again.hashes.size(), recorded.hashes.size());
    for (std::size_t t = 0; t < again.hashes.size(); ++t) {
      ASSERT_EQ(again.hashes[t], recorded.hashes[t]) << "tick " << t + 1;
    }
    EXPECT_EQ(again.save_file, recorded.save_file);
  }
}

}  // namespace
}  // namespace q
