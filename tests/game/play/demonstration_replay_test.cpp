// Every demonstration of the game reached headless the way a player reaches
// it, from the title through the gallery grid to each character's animation
// page, each of its buttons pressed in turn, and back to the grid: every
// stage is reached, each demonstration runs its own set-up to its end and
// freezes with the column back, no record is kept, and the recorded
// script replays through the states the driver saw, to the kept per-tick
// hashes, and to the same hashes again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "determinism/demonstrations.hpp"
#include "determinism/expected_hashes.hpp"

namespace q {
namespace {

using determinism::DemonstrationSeen;
using determinism::DemonstrationsRecord;
using determinism::StateHash;

const DemonstrationsRecord& demonstrations() {
  static const DemonstrationsRecord record = determinism::play_demonstrations();
  return record;
}

TEST(DemonstrationReplay, EveryStageIsReached) {
  const std::vector<std::string> reached = determinism::stage_names(demonstrations().stages);
  const std::vector<std::string> every_stage{"title",
                                             "grid before Kiri",
                                             "Kiri selected",
                                             "Kiri offered",
                                             "Kiri NORMAL ended",
                                             "Kiri SPECIAL ended",
                                             "Kiri controls",
                                             "grid before Tavisa",
                                             "Tavisa selected",
                                             "Tavisa offered",
                                             "Tavisa AERIAL ended",
                                             "Tavisa CRASH ended",
                                             "Tavisa CFF ended",
                                             "grid before Youko",
                                             "Youko selected",
                                             "Youko offered",
                                             "Youko NORMAL ended",
                                             "Youko BLOCK ended",
                                             "Youko controls",
                                             "grid before Mens",
                                             "Mens selected",
                                             "Mens offered",
                                             "Mens RABA ended",
                                             "Mens TOMOKI ended",
                                             "grid before Touko",
                                             "Touko selected",
                                             "Touko offered",
                                             "Touko NORMAL ended",
                                             "Touko SPECIAL ended",
                                             "Touko controls",
                                             "grid before Miki",
                                             "Miki selected",
                                             "Miki offered",
                                             "Miki NORMAL ended",
                                             "Miki SPECIAL ended",
                                             "grid before Misato",
                                             "Misato selected",
                                             "Misato offered",
                                             "Misato NORMAL ended",
                                             "Misato SPECIAL ended",
                                             "Misato controls",
                                             "grid at the end",
                                             "title at the end"};
  EXPECT_EQ(reached, every_stage);
}

TEST(DemonstrationReplay, EachDemonstrationRunsItsSetUpToItsEnd) {
  // By character and button: the page's content, the duration, the steps
  // of flight until the end (the timer adds 1/60 in single precision: 1.5 s
  // takes 91 steps, 2 s 121, 5 s 300, 6 s 360, 6.5 s 390 and 7.5 s 450;
  // CRASH ends 2 s in, after its ready sequence), and the cast members that
  // came on, those queued, each with the move the button is named after: a
  // normal hit, a crash special (its partner's combo after it) or youko's
  // block. CFF draws one of touko, kiri, miki and misato, whom youko blocks
  // and whose CFF special starts that girl's special mode.
  using play::CastState;
  constexpr CastState kNormal = CastState::Normal;
  constexpr CastState kCrash = CastState::Crash;
  struct Case {
    const char* name;
    const char* button;
    std::int32_t page;
    float duration;
    int timed_steps;
    bool ready, aerial_crash;
    std::vector<std::uint32_t> members;
    std::vector<CastState> reactions;
    bool drawn_member = false;
  };
  const Case cases[] = {
      {"Kiri", "NORMAL", 2, 2.0f, 121, false, false, {107}, {kNormal}},
      {"Kiri", "SPECIAL", 2, 6.0f, 360, false, false, {107, 108}, {kCrash, CastState::Combo}},
      {"Tavisa", "AERIAL", 11, 5.0f, 300, false, true, {}, {}},
      {"Tavisa", "CRASH", 11, 5.0f, 121, true, false, {}, {}},
      {"Tavisa", "CFF", 11, 6.5f, 390, false, false, {}, {CastState::Blocked}, true},
      {"Youko", "NORMAL", 30, 1.5f, 91, false, false, {109}, {kNormal}},
      {"Youko", "BLOCK", 30, 1.5f, 91, false, false, {110}, {CastState::Blocked}},
      {"Mens", "RABA", 31, 2.0f, 121, false, false, {111}, {kNormal}},
      {"Mens", "TOMOKI", 31, 2.0f, 121, false, false, {112}, {kNormal}},
      {"Touko", "NORMAL", 32, 2.0f, 121, false, false, {106}, {kNormal}},
      {"Touko", "SPECIAL", 32, 7.5f, 450, false, false, {106}, {kCrash}},
      {"Miki", "NORMAL", 33, 2.0f, 121, false, false, {108}, {kNormal}},
      {"Miki", "SPECIAL", 33, 6.0f, 360, false, false, {108, 107}, {kCrash, CastState::Combo}},
      {"Misato", "NORMAL", 34, 1.5f, 91, false, false, {110}, {kNormal}},
      {"Misato", "SPECIAL", 34, 7.5f, 450, false, false, {110}, {kCrash}},
  };
  const std::vector<DemonstrationSeen>& seen = demonstrations().seen;
  ASSERT_EQ(seen.size(), std::size(cases));
  for (std::size_t i = 0; i < seen.size(); ++i) {
    const Case& c = cases[i];
    const DemonstrationSeen& s = seen[i];
    SCOPED_TRACE(std::string(c.name) + " " + c.button);
    // The run was asked for the page's character and shows it.
    EXPECT_EQ(s.requested_name, c.name);
    EXPECT_EQ(s.name, c.name);
    EXPECT_EQ(s.page, c.page);
    EXPECT_EQ(s.duration, c.duration);
    EXPECT_EQ(s.timed_steps, c.timed_steps);
    EXPECT_GE(s.timer, c.ready ? 2.0f : c.duration);
    EXPECT_EQ(s.ready_seen, c.ready);
    EXPECT_EQ(s.aerial_crash, c.aerial_crash);
    EXPECT_EQ(s.reactions, c.reactions);
    if (c.drawn_member) {
      // The girl's mode: misato 0, touko 1, kiri 2, miki 3.
      const std::pair<std::uint32_t, play::SpecialMode> modes[] = {{106, play::SpecialMode::Touko},
                                                                   {107, play::SpecialMode::Kiri},
                                                                   {108, play::SpecialMode::Miki},
                                                                   {110, play::SpecialMode::Misato}};
      ASSERT_EQ(s.members.size(), 1u);
      const auto drawn =
          std::find_if(std::begin(modes), std::end(modes), [&](const auto& m) { return m.first == s.members[0]; });
      ASSERT_NE(drawn, std::end(modes)) << s.members[0];
      EXPECT_EQ(s.special_mode, drawn->second);
    } else {
      EXPECT_EQ(s.members, c.members);
      EXPECT_EQ(s.special_mode, std::nullopt);
    }
    // The flyer went on from where the demonstration put it.
    EXPECT_GT(s.end_distance, s.start_distance);
  }
}

TEST(DemonstrationReplay, NoRecordOrStatisticIsKept) {
  const SaveMap& v = demonstrations().save_values;
  // Besides the first start's skin and version and the last page seen
  // (Misato's), only the achievement of every ready state, which CRASH's
  // ready sequence raises, joins the earned contents.
  std::vector<std::string> keys;
  for (const auto& [key, value] : v) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"achievement_cache", "game_version", "positon_gallery", "skin_selected"}));
  ASSERT_TRUE(v.contains("achievement_cache"));
  EXPECT_EQ(v.at("achievement_cache").string, "0:ACH2,ACH11,ACH30,ACH31,ACH32,ACH33,ACH34,ACH0");
  ASSERT_TRUE(v.contains("positon_gallery"));
  EXPECT_EQ(v.at("positon_gallery").number, 34.0);
}

TEST(DemonstrationReplay, TheRecordedScriptReplaysToTheKeptHashesTwice) {
  const DemonstrationsRecord& r = demonstrations();
  determinism::ReplaySetup setup = determinism::demonstrations_setup();
  setup.script = r.script;
  const int ticks = static_cast<int>(r.hashes.size());
  const std::vector<StateHash> hashes = determinism::replay_hashes(setup, ticks);
  EXPECT_TRUE(determinism::matches_pinned(determinism::expected::kDemonstrations, hashes));
  // The script alone, without the driver watching, passes the states the
  // driver saw at every tick, its stages' among them.
  ASSERT_EQ(hashes.size(), r.hashes.size());
  for (std::size_t t = 0; t < hashes.size(); ++t) ASSERT_EQ(hashes[t], r.hashes[t]) << "tick " << t + 1;
  // A second run gives the same hashes.
  const std::vector<StateHash> again = determinism::replay_hashes(setup, ticks);
  ASSERT_EQ(again.size(), hashes.size());
  for (std::size_t t = 0; t < hashes.size(); ++t) ASSERT_EQ(again[t], hashes[t]) << "tick " << t + 1;
}

}  // namespace
}  // namespace q
