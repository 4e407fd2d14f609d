// Five seeded runs in one game through the real flight, each left through
// AGAIN: an ordinary one, then one for each of the four special modes, each
// started by a CFF with its rings and flash and flown to a ground contact in
// the mode, and each ending in its result. Every milestone is reached in
// order, each run went through what it is there for, and the recorded
// script replays on its own to the same hashes and save file, the kept
// ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "data/save_store.hpp"
#include "determinism/expected_hashes.hpp"
#include "determinism/special_runs.hpp"

namespace q {
namespace {

using determinism::saved_number;

using determinism::SpecialRunSeen;
using determinism::SpecialRunsRecord;
using play::SpecialMode;

const SpecialRunsRecord& special_runs() {
  static const SpecialRunsRecord record = determinism::play_special_runs();
  return record;
}

TEST(SpecialRuns, EveryMilestoneIsReachedAndEachRunWentThroughItsMode) {
  const SpecialRunsRecord& r = special_runs();
  const std::vector<std::string> reached = determinism::stage_names(r.stages);
  const std::vector<std::string> every_stage{
      "ordinary run: launch meter",
      "ordinary run: flight",
      "ordinary run: result",
      "ordinary run: AGAIN",
      "kiri's run: launch meter",
      "kiri's run: flight",
      "kiri's run: kiri's CFF",
      "kiri's run: kiri's mode with its rings and flash",
      "kiri's run: rising aerial crash in kiri's mode",
      "kiri's run: kiri's level flight",
      "kiri's run: ground contact in kiri's mode",
      "kiri's run: result",
      "kiri's run: AGAIN",
      "miki's run: launch meter",
      "miki's run: flight",
      "miki's run: miki's CFF",
      "miki's run: miki's mode with its rings and flash",
      "miki's run: ground contact in miki's mode",
      "miki's run: miki's bounce sign",
      "miki's run: result",
      "miki's run: AGAIN",
      "misato's run: launch meter",
      "misato's run: flight",
      "misato's run: misato's CFF",
      "misato's run: misato's mode with its rings and flash",
      "misato's run: ground contact in misato's mode",
      "misato's run: result",
      "misato's run: AGAIN",
      "touko's run: launch meter",
      "touko's run: flight",
      "touko's run: touko's CFF",
      "touko's run: touko's mode with its rings and flash",
      "touko's run: ground contact in touko's mode",
      "touko's run: touko's charge released",
      "touko's run: result",
  };
  EXPECT_EQ(reached, every_stage);

  // By run: the one mode that ran (none in the ordinary run), and the mode
  // still running at the result.
  struct Expected {
    std::optional<SpecialMode> mode;
    SpecialMode at_result;
  };
  const Expected expected[] = {
      {std::nullopt, SpecialMode::None},
      {SpecialMode::Kiri, SpecialMode::Kiri},
      {SpecialMode::Miki, SpecialMode::Miki},
      {SpecialMode::Misato, SpecialMode::Misato},
      // Her charged kick ends her mode.
      {SpecialMode::Touko, SpecialMode::None},
  };
  ASSERT_EQ(r.runs.size(), std::size(expected));
  for (std::size_t k = 0; k < r.runs.size(); ++k) {
    SCOPED_TRACE(testing::Message() << "run " << k + 1);
    const SpecialRunSeen& s = r.runs[k];
    std::array<bool, 4> modes{};
    if (expected[k].mode) modes[static_cast<std::size_t>(*expected[k].mode)] = true;
    EXPECT_EQ(s.modes, modes);
    EXPECT_EQ(s.start_effects, modes);
    for (std::size_t m = 0; m < modes.size(); ++m) EXPECT_EQ(s.ground_contacts[m] > 0, modes[m]) << "mode " << m;
    EXPECT_EQ(s.mode_at_result, expected[k].at_result);
    EXPECT_TRUE(s.result_menu);
    EXPECT_GT(s.distance, 0.0f);
  }
  // What each mode does to the flight.
  EXPECT_TRUE(r.runs[1].cruise);
  EXPECT_TRUE(r.runs[1].crash_in_kiri_mode);
  EXPECT_TRUE(r.runs[2].bounce_sign);
  EXPECT_GE(r.runs[3].misato_kicks, 1);
  EXPECT_TRUE(r.runs[4].charge_released);
  // Falling aerial crashes in the later runs.
  int falling = 0;
  for (const SpecialRunSeen& s : r.runs) falling += s.falling_aerial_crashes;
  EXPECT_GE(falling, 1);

  // The records follow the five results; misato's crash special came in
  // kiri's run, where the flyer met her below the ground.
  float best = 0.0f;
  double total = 0.0;
  for (const SpecialRunSeen& s : r.runs) {
    best = std::max(best, s.distance);
    total += s.distance;
  }
  EXPECT_EQ(saved_number(r.save_values, "best_record"), static_cast<double>(best));
  ASSERT_TRUE(saved_number(r.save_values, "stat_total_distance"));
  EXPECT_NEAR(*saved_number(r.save_values, "stat_total_distance"), total, 0.01);
  EXPECT_EQ(saved_number(r.save_values, "stat_misato_crash"), 1.0);
}

TEST(SpecialRuns, TheRecordedScriptReplaysToTheSameHashesAndSaveFile) {
  const SpecialRunsRecord& r = special_runs();
  ASSERT_GT(r.hashes.size(), 1000u);
  EXPECT_TRUE(determinism::matches_pinned(determinism::expected::kSpecialRuns, r.hashes));
  EXPECT_TRUE(determinism::matches_pinned(determinism::expected::kSpecialRunsSave, r.save_file));
  // The script alone, without the recorder watching.
  determinism::ReplaySetup setup = determinism::special_runs_setup();
  setup.script = r.script;
  determinism::ReplayRun replay(setup);
  for (std::size_t t = 0; t < r.hashes.size(); ++t) {
    replay.tick();
    ASSERT_EQ(determinism::hash_game_state(replay.game()), r.hashes[t]) << "tick " << t + 1;
  }
  EXPECT_EQ(save_file_text(replay.game().save_store), r.save_file);
}

}  // namespace
}  // namespace q
