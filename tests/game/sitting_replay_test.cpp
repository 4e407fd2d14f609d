// A whole sitting played headless from a fixed seed and save file: every
// stage is reached, the save values at the end are those the sitting made,
// and the per-tick hashes are the same in a second run, in a replay of the
// recorded script, in another process and in every build, and are the kept
// ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "determinism/build_files.hpp"
#include "determinism/expected_hashes.hpp"
#include "determinism/sitting.hpp"
#include "kit/portable_folder.hpp"
#include "kit/process.hpp"

namespace q {
namespace {

using determinism::saved_number;

using determinism::first_different_line;

namespace fs = std::filesystem;
using determinism::SittingRecord;
using determinism::StateHash;

const SittingRecord& sitting() {
  static const SittingRecord record = determinism::play_sitting();
  return record;
}

std::string hash_lines(const std::vector<StateHash>& hashes) {
  std::string out;
  for (std::size_t i = 0; i < hashes.size(); ++i) out += determinism::format_hash_line(i + 1, hashes[i]) + "\n";
  return out;
}

TEST(SittingReplay, EveryStageIsReachedAndTheSaveValuesFollow) {
  const SittingRecord& r = sitting();
  const std::vector<std::string> reached = determinism::stage_names(r.stages);
  const std::vector<std::string> every_stage{"title",
                                             "lesson text 1",
                                             "lesson text 2",
                                             "lesson text 3",
                                             "practice launch",
                                             "verdict",
                                             "farewell 1",
                                             "farewell 2",
                                             "first run",
                                             "paused",
                                             "resumed",
                                             "first result",
                                             "second run",
                                             "second result",
                                             "title's intro after the runs, no music",
                                             "grid without music",
                                             "grid after the music's loop",
                                             "thumbnail 0 without music",
                                             "picture page 0",
                                             "sky page 1",
                                             "animation page 2",
                                             "music page 3",
                                             "voice page 4",
                                             "voice 1",
                                             "grid after the pages",
                                             "title after the gallery",
                                             "sound off",
                                             "sound on",
                                             "title after the runs",
                                             "options",
                                             "skin",
                                             "skin loaded",
                                             "speedometer dialog",
                                             "dialog closed",
                                             "effect slider",
                                             "skin list at rest",
                                             "title after the options",
                                             "grid",
                                             "thumbnail 0",
                                             "picture page",
                                             "picture page's controls",
                                             "grid again",
                                             "thumbnail 3",
                                             "music page",
                                             "music playing",
                                             "music page's controls",
                                             "grid last",
                                             "title at the end",
                                             "quit"};
  EXPECT_EQ(reached, every_stage);
  // The chord quits once although it is held for three ticks.
  EXPECT_EQ(r.quit_requests, 1);

  const SaveMap& v = r.save_values;
  // The music slider dragged from 0.5 up by 45 of its 150 units, the effect
  // slider down by 45 (the sound switch, off and on, left both at 0.5).
  ASSERT_TRUE(saved_number(v, "sound_volume"));
  EXPECT_NEAR(*saved_number(v, "sound_volume"), 0.8, 1e-6);
  ASSERT_TRUE(saved_number(v, "effect_volume"));
  EXPECT_NEAR(*saved_number(v, "effect_volume"), 0.2, 1e-6);
  EXPECT_EQ(saved_number(v, "skin_selected"), 1.0);
  EXPECT_EQ(saved_number(v, "speedmeter_state"), 1.0);
  ASSERT_TRUE(v.contains("is_first_game"));
  EXPECT_FALSE(v.at("is_first_game").boolean);
  // Two results: the total is the sum, the best the larger of the two.
  const std::optional<double> best = saved_number(v, "best_record");
  const std::optional<double> total = saved_number(v, "stat_total_distance");
  ASSERT_TRUE(best);
  ASSERT_TRUE(total);
  EXPECT_GT(*best, 0.0);
  EXPECT_GT(*total, *best);
  EXPECT_LE(*total, 2.0 * *best);
  // The last page seen was content 3.
  EXPECT_EQ(saved_number(v, "positon_gallery"), 3.0);
  // 0 from the runs' ready states; 3 was earned before.
  const std::vector<std::string> codes = read_achievement_cache(v);
  EXPECT_NE(std::find(codes.begin(), codes.end(), "ACH0"), codes.end());
  EXPECT_NE(std::find(codes.begin(), codes.end(), "ACH3"), codes.end());
}

TEST(SittingReplay, TheRecordedScriptReplaysToTheSameHashes) {
  const SittingRecord& r = sitting();
  ASSERT_GT(r.hashes.size(), 1000u);
  EXPECT_TRUE(determinism::matches_pinned(determinism::expected::kSitting, r.hashes));
  const SittingRecord again = determinism::play_sitting();
  ASSERT_EQ(again.hashes.size(), r.hashes.size());
  for (std::size_t t = 0; t < r.hashes.size(); ++t) ASSERT_EQ(again.hashes[t], r.hashes[t]) << "tick " << t + 1;
  // The script alone, without the driver watching, gives the same hashes.
  determinism::ReplaySetup setup = determinism::sitting_setup();
  setup.script = r.script;
  const std::vector<StateHash> replayed = determinism::replay_hashes(setup, static_cast<int>(r.hashes.size()));
  for (std::size_t t = 0; t < r.hashes.size(); ++t) ASSERT_EQ(replayed[t], r.hashes[t]) << "tick " << t + 1;
}

// Another process gives the same hashes; the build's go to
// sitting-hashes-<build>.txt beside the other builds' folders and must equal
// those every other build left there. With QUISTRAL_DETERMINISM_REFERENCE
// naming a build's determinism-<build>.txt, that build's sitting file must
// exist beside it and agree.
TEST(SittingReplay, HashesAgreeAcrossProcessesAndBuilds) {
  kit::ProcessOptions options;
  options.args = {"sitting"};
  options.timeout = std::chrono::minutes(10);
  const kit::ProcessResult p = kit::run_process(QUISTRAL_DETERMINISM_RUN, options);
  ASSERT_EQ(p.exit_status, 0) << p.err;
  const std::string own_lines = hash_lines(sitting().hashes);
  ASSERT_EQ(first_different_line(p.out, own_lines), 0u) << "the other process differs";
  EXPECT_TRUE(determinism::matches_pinned(determinism::expected::kSitting, sitting().hashes));

  const determinism::BuildFiles files =
      determinism::write_build_file(QUISTRAL_BUILDS_FOLDER, "sitting-hashes-", QUISTRAL_BUILD_NAME, own_lines);
  ASSERT_TRUE(files.reference_error.empty()) << files.reference_error;
  const fs::path& own = files.own;
  for (const fs::path& other : files.others) {
    EXPECT_EQ(first_different_line(kit::read_text_file(other), own_lines), 0u)
        << other << " differs from " << own
        << " at that line (a stale file goes away when that build's tests run again)";
  }
}

}  // namespace
}  // namespace q
