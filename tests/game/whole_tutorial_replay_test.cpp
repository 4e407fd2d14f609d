// The whole tutorial, started from the options, played headless from a
// fixed seed and save file: every lesson is reached, the tutorial ends in
// the options having earned the closing's achievement alone, and the
// per-tick hashes are the same in a replay of the recorded script and are
// the kept ones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "determinism/expected_hashes.hpp"
#include "determinism/whole_tutorial.hpp"

namespace q {
namespace {

using determinism::StagedRecord;
using determinism::StateHash;

const StagedRecord& whole_tutorial() {
  static const StagedRecord record = determinism::play_whole_tutorial();
  return record;
}

TEST(WholeTutorialReplay, EveryLessonIsReachedAndOnlyTheClosingEarnsAnAchievement) {
  const StagedRecord& r = whole_tutorial();
  const std::vector<std::string> reached = determinism::stage_names(r.stages);
  const std::vector<std::string> every_stage{"launch lesson 1",
                                             "launch lesson 2",
                                             "launch lesson 3",
                                             "practice arrow",
                                             "practice power",
                                             "good launch",
                                             "cast lesson 1",
                                             "cast lesson 2",
                                             "cast lesson 3",
                                             "cast lesson 4",
                                             "cast lesson 5",
                                             "cast lesson 6",
                                             "crash lesson 1",
                                             "crash lesson 2",
                                             "crash lesson again 1",
                                             "crash lesson again 2",
                                             "aerial crash 1",
                                             "aerial crash 2",
                                             "aerial crash 3",
                                             "aerial crash 4",
                                             "crash lesson 3",
                                             "crash lesson 4",
                                             "crash lesson 5",
                                             "cff lesson 1",
                                             "cff lesson 2",
                                             "cff lesson 3",
                                             "cff tap",
                                             "cff held",
                                             "cff arrow",
                                             "closing 1",
                                             "closing 2",
                                             "closing 3",
                                             "closing 4",
                                             "closing 5",
                                             "options"};
  EXPECT_EQ(reached, every_stage);

  const SaveMap& v = r.save_values;
  // Every content of the table has a code, but the lesson flights keep no
  // records: the closing's 29 is the only achievement.
  ASSERT_TRUE(v.contains("achievement_cache"));
  EXPECT_EQ(v.at("achievement_cache").string, "0:ACH29");
  // No result: neither records nor statistics; started from the options, it
  // leaves the first-game flag alone.
  EXPECT_FALSE(v.contains("best_record"));
  EXPECT_FALSE(v.contains("stat_total_distance"));
  EXPECT_FALSE(v.contains("is_first_game"));
}

TEST(WholeTutorialReplay, TheRecordedScriptReplaysToTheKeptHashes) {
  const StagedRecord& r = whole_tutorial();
  ASSERT_GT(r.hashes.size(), 1000u);
  EXPECT_TRUE(determinism::matches_pinned(determinism::expected::kWholeTutorial, r.hashes));
  // The script alone, without the driver watching, gives the same hashes.
  determinism::ReplaySetup setup = determinism::whole_tutorial_setup();
  setup.script = r.script;
  const std::vector<StateHash> replayed = determinism::replay_hashes(setup, static_cast<int>(r.hashes.size()));
  for (std::size_t t = 0; t < r.hashes.size(); ++t) ASSERT_EQ(replayed[t], r.hashes[t]) << "tick " << t + 1;
}

}  // namespace
}  // namespace q
