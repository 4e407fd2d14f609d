// A seeded run with the cast met by a scripted flyer, replayed twice: the
// same state hashes in every tick and the same save file, the kept ones. The flyer flies
// level and low, and taps at chosen ticks; the cast reacts as in a flight.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/game_step.hpp"
#include "cast_fixture.hpp"
#include "determinism/expected_hashes.hpp"
#include "determinism/state_hash.hpp"
#include "game/play/aerial_crash.hpp"
#include "game/play/entry.hpp"

namespace q {
namespace {

using namespace test;

struct Replayed {
  std::vector<determinism::StateHash> hashes;
  std::string save_file;
  std::uint32_t hits = 0;
  bool statistic_stored = false;
};

// One step of the scripted flyer: the flight's order of the cast's calls.
void scripted_step(Game& g) {
  play::PlayScene& run = play_scene(g);
  float dt = kGameStep;
  if (run.slow_steps > 0.0f) {
    run.slow_steps -= 1.0f;
    dt = std::fmin(run.slow_step, kGameStep);
  }
  if (run.velocity.x < 4.0f) run.velocity = Vec2{8.0f, -1.0f};
  run.distance += run.velocity.x * dt;
  run.height = 0.6f;
  if (run.tap_window > 0.0f && run.tap_result == play::TapResult::Waiting) {
    run.tap_window -= kGameStep;
    if (run.tap_window <= 0.0f) {
      run.tap_window = 0.0f;
      run.tap_result = play::TapResult::Expired;
    }
  }
  play::spawn_cast_member(g);
  run.approach_counter = run.approach_counter > 0 ? 0 : run.approach_counter + 1;
  for (std::size_t i = 0; i < play_scene(g).cast.size(); ++i) {
    play::cast_step(g, i, play_scene(g).distance, play_scene(g).height);
    play::requeue_passed_member(g, i);
  }
  play::update_crash_gauge(g, play_scene(g).height <= 10.0f, play_scene(g).velocity.y < 0.0f, kGameStep);
}

Replayed replay_cast(int ticks) {
  CastRun c;
  Game& g = c.game();
  // Held: the flight's own step stays out; the script moves the flyer.
  play::Demonstration held;
  held.frozen = true;
  c.run().demonstration = held;
  c.run().velocity = Vec2{8.0f, -1.0f};
  play::special_flag(c.run(), play::SpecialMode::Touko) = true;
  play::special_flag(c.run(), play::SpecialMode::Misato) = true;
  play::refill_cast_queue(g);
  Replayed out;
  for (int t = 1; t <= ticks; ++t) {
    c.replay->tick();
    if (t % 97 == 0) play::tap_in_flight(g);
    scripted_step(g);
    out.hashes.push_back(determinism::hash_game_state(g));
    for (const play::CastMember& m : c.run().cast) out.hits += m.placed && !m.armed ? 1 : 0;
  }
  out.save_file = save_file_text(g.save_store);
  for (const char* key : {"stat_misato_crash", "stat_kiri_crash", "stat_miki_crash", "stat_touko_crash"}) {
    out.statistic_stored = out.statistic_stored || save_number(g.save_store, key).has_value();
  }
  return out;
}

TEST(CastReplay, SeededRunReplaysToTheSameHashesAndSaveFile) {
  const Replayed first = replay_cast(1500);
  const Replayed second = replay_cast(1500);
  ASSERT_EQ(first.hashes.size(), second.hashes.size());
  for (std::size_t i = 0; i < first.hashes.size(); ++i) {
    ASSERT_EQ(first.hashes[i], second.hashes[i]) << "tick " << i + 1;
  }
  EXPECT_EQ(first.save_file, second.save_file);
  EXPECT_TRUE(determinism::matches_pinned(determinism::expected::kCastReplay, first.hashes));
  EXPECT_TRUE(determinism::matches_pinned(determinism::expected::kCastReplaySave, first.save_file));
  EXPECT_GT(first.hits, 0u) << "the flyer met the cast";
  EXPECT_TRUE(first.statistic_stored) << first.save_file;
}

}  // namespace
}  // namespace q
