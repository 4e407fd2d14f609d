// The play states' entry actions, the result's records, statistics and
// achievements, the pause and result menu, and the loading wait.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "fixture.hpp"
#include "game/play/construction.hpp"
#include "game/play/entry.hpp"
#include "game/play/pause.hpp"
#include "game/play/states.hpp"
#include "game/play/tags.hpp"
#include "game/scene_services.hpp"
#include "node/action_pass.hpp"
#include "text/bitmap_label.hpp"

namespace q {
namespace {

// Forces play-state changes on a run and reads back what each one leaves in nodes, save store and
// achievements. Most tests build a fresh run, overwrite play_state.kind to choose the state being
// left, then call set_play_state or a pause function. What the entry does at once is checked
// before a tick, and the rest after a counted number of ticks. The first tick after an Action
// starts only starts its clock, so n sixtieths of a second take n + 1 ticks. The loading and
// demonstration tests step in before the scene is built.
constexpr float kW = 568.888916015625f;
// kW is 16/9 of this height, 568.8889, written out as the exact float because several positions
// below are compared with EXPECT_EQ.
constexpr float kH = 320.0f;
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Counts top-level Actions only: a sequence is one, however many steps it holds, so the marker
// below adds 1.
std::size_t action_count(const Game& g, NodeHandle n) {
  return test::node_of(g, n).actions.size();
}

// Reads the value child of a label pair. Content of another kind gives a text no label shows, so
// the comparison fails with a readable message.
std::string label_text(const Game& g, NodeHandle pair) {
  const Node& value = test::node_of(g, test::child(g, pair, play::kTagRecordValue));
  const auto* c = std::get_if<CharMapLabelContent>(&value.node_content);
  return c ? c->text : "<not a character map>";
}

// A Call that counts, 10 s away, on play_root: stopping the root's Actions
// drops it unrun.
void add_marker(Game& g, int& calls) {
  // Ten seconds is far beyond the five ticks the test runs, so a rise in calls can only mean the
  // Call ran early. The callback holds calls by reference, so the counter must outlive the ticks.
  std::vector<Action> steps;
  steps.push_back(make_delay(10.0f));
  steps.push_back(make_call(game_callback([&calls](Game&, NodeHandle) { ++calls; })));
  run_action(g.nodes, play_scene(g).play_root, make_sequence(std::move(steps)));
}

// Enters each state from a chosen one and checks the side effects that depend on both, each case
// on a run of its own so that no unlock or Action carries over.
TEST(PlayStates, SetPlayStateSideEffects) {
  struct Case {
    play::PlayStateKind from;
    play::PlayStateKind to;
    // play_root's Actions afterwards: the marker kept or not, plus those the
    // entry starts.
    std::size_t root_actions;
    bool marker_kept;
    bool record_label_recoloured;
    bool flyer_shown;
    bool achievement_0;
  };
  // Leaving Start or Ready drops the marker, leaving Loading or Flight keeps it, and entering
  // Ready or Result adds one Action. So Start to Ready gives 0 + 1 = 1, Flight to Ready 1 + 1 = 2,
  // and Ready to Flight 0.
  const Case cases[] = {
      {play::PlayStateKind::Loading, play::PlayStateKind::Start, 1, true, true, false, false},
      {play::PlayStateKind::Start, play::PlayStateKind::Ready, 1, false, false, false, true},
      {play::PlayStateKind::Ready, play::PlayStateKind::Flight, 0, false, false, true, false},
      {play::PlayStateKind::Start, play::PlayStateKind::Start, 0, false, true, false, false},
      {play::PlayStateKind::Flight, play::PlayStateKind::Ready, 2, true, false, false, true},
      {play::PlayStateKind::Flight, play::PlayStateKind::Result, 2, true, false, false, false},
      {play::PlayStateKind::Start, play::PlayStateKind::Result, 1, false, false, false, false},
      {play::PlayStateKind::Loading, play::PlayStateKind::Pause, 1, true, false, false, false},
  };
  for (const Case& c : cases) {
    // Packs both states into one number for the failure message: values 2 and 3 print as 23.
    SCOPED_TRACE(static_cast<int>(c.from) * 10 + static_cast<int>(c.to));
    auto run = test::built_run(Skin::WayToSchool);
    Game& g = run->game();
    play::PlayScene& r = play_scene(g);
    // Clears what building the scene left running, so that the later count holds only the marker
    // and what the entry starts.
    stop_all_actions(g.nodes, r.play_root);
    // Written directly, so the entry actions of the state being left do not run and cannot blur
    // the result.
    r.play_state.kind = c.from;
    int calls = 0;
    add_marker(g, calls);
    // Red beforehand, so black afterwards proves that the entry wrote the colour; a label already
    // black would pass untouched.
    test::set_label_pair_red(g, r.record_label);
    play::set_play_state(g, play::PlayState{c.to});
    EXPECT_EQ(r.play_state.kind, c.to);
    EXPECT_EQ(action_count(g, r.play_root), c.root_actions);
    const bool recoloured =
        test::node_of(g, test::child(g, r.record_label, play::kTagRecordValue)).color == Color3{0, 0, 0};
    EXPECT_EQ(recoloured, c.record_label_recoloured);
    EXPECT_EQ(test::node_of(g, r.flyer_node).visible, c.flyer_shown);
    // Read before the first tick: the unlock on entering Ready belongs to the call itself, unlike
    // the result's achievements, which wait 0.1 s.
    EXPECT_EQ(test::unlocked(g, 0), c.achievement_0);
    for (int i = 0; i < 5; ++i) run->tick();
    EXPECT_EQ(calls, 0);
  }
}

TEST(PlayStates, ReadyStatePlacesTheFlyerAndTheHeroine) {
  auto run = test::built_run(Skin::WayToSchool);
  Game& g = run->game();
  play::PlayScene& r = play_scene(g);
  r.play_state.kind = play::PlayStateKind::Start;
  // Neither 0 nor -1, so a placement that was skipped would show.
  r.heroine.x = 7.0f;
  play::set_play_state(g, play::PlayState{play::PlayStateKind::Ready});
  // The body frame is 80 x 80 pixels: the flyer is 40 units high.
  EXPECT_EQ(test::node_of(g, r.flyer_node).position, (Vec2{kW * 0.5f + 50.0f, 20.0f}));
  // Placed at 0, then the heroine's start animation leaves her record at -1.
  EXPECT_EQ(r.heroine.x, -1.0f);
  // The node keeps the 0 while the record has gone on to -1, so the two are expected to differ
  // here.
  EXPECT_EQ(test::node_of(g, r.heroine.outer_node).position, (Vec2{0.0f, 0.0f}));
  // The flyer waits 0.5 s, then slides 100 units left in 0.5 s: 60 passes
  // after the first. After 29 passes it still waits; after 45 it is half way.
  for (int i = 0; i < 30; ++i) run->tick();
  // 30 ticks are 29 timed passes, 0.483 s, just inside the wait.
  EXPECT_EQ(test::node_of(g, r.flyer_node).position.x, kW * 0.5f + 50.0f);
  // 46 ticks in all are 45 timed passes, 0.75 s: 0.25 s into the slide, so 50 of its 100 units are
  // done.
  for (int i = 0; i < 16; ++i) run->tick();
  EXPECT_NEAR(test::node_of(g, r.flyer_node).position.x, kW * 0.5f, 0.01f);
  for (int i = 0; i < 15; ++i) run->tick();
  EXPECT_FLOAT_EQ(test::node_of(g, r.flyer_node).position.x, kW * 0.5f - 50.0f);
}

// Achievement 7 needs a power that rounds to 100 and an angle that rounds to 45, judged on
// entering Flight from the values chosen in the scene.
TEST(PlayStates, LaunchAchievementRoundsHalvesAwayFromZero) {
  struct Case {
    float power;
    float angle;
    bool unlocked;
  };
  // Rounding halves to even would turn 44.5 into 44 and 100.5 into 100, reversing both rows, so
  // these tell the two rules apart. 99.49 and 44.49 fall just short, and a power that is not a
  // number earns nothing.
  const Case cases[] = {{99.5f, 45.0f, true},  {99.49f, 45.0f, false}, {100.0f, 44.5f, true},   {100.0f, 45.5f, false},
                        {100.4f, 45.4f, true}, {kNaN, 45.0f, false},   {100.0f, 44.49f, false}, {100.5f, 45.0f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.power);
    SCOPED_TRACE(c.angle);
    auto run = test::built_run(Skin::WayToSchool);
    Game& g = run->game();
    play::PlayScene& r = play_scene(g);
    r.play_state.kind = play::PlayStateKind::Ready;
    r.chosen_power = c.power;
    r.chosen_angle = c.angle;
    // Set beforehand so that the entry has to clear it: an ordinary flight does count for the
    // records.
    r.no_records = true;
    play::set_play_state(g, play::PlayState{play::PlayStateKind::Flight});
    EXPECT_EQ(test::unlocked(g, 7), c.unlocked);
    EXPECT_FALSE(r.no_records);
  }
}

// The result with a stored best and total; then the achievements 0.1 s later.
struct ResultCase {
  const char* name;
  // Without a value the key is left out of the save altogether, which is a different case from a
  // stored 0.
  std::optional<double> best;
  std::optional<double> total;
  float d;
  // Afterwards: the stored numbers and the labels.
  std::optional<double> best_after;
  std::optional<double> total_after;
  // Two decimals, right-aligned to nine characters, then a colon. Rounding is for display only:
  // 1499.99988 shows as 1500.00 yet earns nothing. A longer number widens the text instead of
  // being cut.
  const char* record_text;
  const char* best_text;
  std::vector<std::int32_t> achievements;
};

// Distances of 1500, 3000, 7500, 15000 and 42195 earn 1 to 5; totals of 10000, 100000, 500000 and
// 1000000 earn 8 to 11. The total includes the run just ended, and 8 also needs that run to reach
// 100: 9950 + 99.99 passes 10000 but does not earn it.
TEST(PlayResult, RecordsStatisticsAndAchievements) {
  // As a double this is 0.10000000149, more than the stored 0.1, so comparing in doubles would
  // wrongly see a new best.
  const float tenth = 0.1f;
  // 16777216 is 2^24, where neighbouring floats are 2 apart, so adding 0.5 rounds back to the same
  // total. The long decimals are the exact values of the floats beside them, since the stored
  // doubles are compared exactly.
  const ResultCase cases[] = {
      {"a greater distance is the new best", 1000.0, 0.0, 1500.0f, 1500.0, 1500.0, "  1500.00:", "  1500.00:", {1}},
      // 0.1 narrowed is 0.1f: equal, so the stored 0.1 stays as it was.
      {"an equal distance keeps the stored best",
       0.1,
       0.0,
       tenth,
       0.1,
       static_cast<double>(tenth),
       "     0.10:",
       "     0.10:",
       {}},
      {"a shorter one neither", 500.0, 100.0, 20.0f, 500.0, 120.0, "    20.00:", "   500.00:", {}},
      {"absent numbers count as 0", std::nullopt, std::nullopt, 3.0f, 3.0, 3.0, "     3.00:", "     3.00:", {}},
      {"the total is summed in single precision",
       20.0,
       16777216.0,
       0.5f,
       20.0,
       16777216.0,
       "     0.50:",
       "    20.00:",
       {}},
      {"99.99 reaching 10000 is not enough for 8",
       0.0,
       9950.0,
       99.99f,
       static_cast<double>(99.99f),
       static_cast<double>(9950.0f + 99.99f),
       "    99.99:",
       "    99.99:",
       {}},
      {"100 is", 0.0, 9950.0, 100.0f, 100.0, 10050.0, "   100.00:", "   100.00:", {8}},
      // Each distance and each total just under its threshold (the float
      // below it) and at it.
      {"just under 1500",
       0.0,
       0.0,
       1499.99988f,
       1499.9998779296875,
       1499.9998779296875,
       "  1500.00:",
       "  1500.00:",
       {}},
      {"3000, a total of 10000", 0.0, 7000.0, 3000.0f, 3000.0, 10000.0, "  3000.00:", "  3000.00:", {1, 2, 8}},
      {"just under 3000", 0.0, 0.0, 2999.99976f, 2999.999755859375, 2999.999755859375, "  3000.00:", "  3000.00:", {1}},
      {"7500, a total of 100000", 0.0, 92500.0, 7500.0f, 7500.0, 100000.0, "  7500.00:", "  7500.00:", {1, 2, 3, 8, 9}},
      {"just under 7500",
       0.0,
       0.0,
       7499.99951f,
       7499.99951171875,
       7499.99951171875,
       "  7500.00:",
       "  7500.00:",
       {1, 2}},
      {"15000", 0.0, 0.0, 15000.0f, 15000.0, 15000.0, " 15000.00:", " 15000.00:", {1, 2, 3, 4, 8}},
      {"just under 15000",
       0.0,
       0.0,
       14999.999f,
       14999.9990234375,
       14999.9990234375,
       " 15000.00:",
       " 15000.00:",
       {1, 2, 3, 8}},
      {"just under 42195",
       0.0,
       0.0,
       42194.9961f,
       42194.99609375,
       42194.99609375,
       " 42195.00:",
       " 42195.00:",
       {1, 2, 3, 4, 8}},
      {"a total just under 10000",
       0.0,
       9899.9990234375,
       100.0f,
       100.0,
       9999.9990234375,
       "   100.00:",
       "   100.00:",
       {}},
      {"a total just under 100000", 0.0, 99899.9921875, 100.0f, 100.0, 99999.9921875, "   100.00:", "   100.00:", {8}},
      {"a total just under 500000", 0.0, 499899.96875, 100.0f, 100.0, 499999.96875, "   100.00:", "   100.00:", {8, 9}},
      {"a total of 500000", 0.0, 499900.0, 100.0f, 100.0, 500000.0, "   100.00:", "   100.00:", {8, 9, 10}},
      {"a total just under 1000000",
       0.0,
       999899.9375,
       100.0f,
       100.0,
       999999.9375,
       "   100.00:",
       "   100.00:",
       {8, 9, 10}},
      {"a total of 1000000", 0.0, 999900.0, 100.0f, 100.0, 1000000.0, "   100.00:", "   100.00:", {8, 9, 10, 11}},
      {"every distance and total",
       0.0,
       999000.0,
       42195.0f,
       42195.0,
       1041195.0,
       " 42195.00:",
       " 42195.00:",
       {1, 2, 3, 4, 5, 8, 9, 10, 11}},
      {"a distance beyond 32 bits saturates",
       0.0,
       0.0,
       1e30f,
       static_cast<double>(1e30f),
       static_cast<double>(1e30f),
       "1000000015047466219876688855040.00:",
       "1000000015047466219876688855040.00:",
       {1, 2, 3, 4, 5, 8, 9, 10, 11}},
      {"an infinite distance is shown, never stored",
       1000.0,
       50.0,
       kInf,
       1000.0,
       50.0,
       "      inf:",
       "      inf:",
       {1, 2, 3, 4, 5}},
      {"nor a not-a-number", 1000.0, 2000000.0, kNaN, 1000.0, 2000000.0, "      nan:", "  1000.00:", {}},
      {"nor a total beyond the float range", 0.0, 1e39, 7.0f, 7.0, 1e39, "     7.00:", "     7.00:", {}},
  };
  for (const ResultCase& c : cases) {
    SCOPED_TRACE(c.name);
    SaveMap extra;
    // Both numbers go in before the run is built, so the scene starts with them as a player's save
    // would.
    if (c.best) extra["best_record"] = SaveValue::of_number(*c.best);
    if (c.total) extra["stat_total_distance"] = SaveValue::of_number(*c.total);
    auto run = test::built_run(Skin::WayToSchool, extra);
    Game& g = run->game();
    play::PlayScene& r = play_scene(g);
    r.play_state.kind = play::PlayStateKind::Flight;
    // The fields after the state are distance, angle and power. 30 and 50 stay well under the 89
    // and 90 of the special result, so achievement 6 stays out of the lists.
    play::set_play_state(g, play::PlayState{play::PlayStateKind::Result, c.d, 30.0f, 50.0f});
    const auto stored = [&](const char* key) { return save_number(g.save_store, key); };
    // No tick has passed: the entry itself stores the numbers and sets the labels, and only the
    // achievements come later.
    EXPECT_EQ(stored("best_record"), c.best_after);
    EXPECT_EQ(stored("stat_total_distance"), c.total_after);
    EXPECT_EQ(label_text(g, r.record_label), c.record_text);
    // This label can differ from the store. An infinite distance shows here as inf while the save
    // keeps 1000; a not-a-number never beats the best, so 1000.00 stays.
    EXPECT_EQ(label_text(g, r.best_record_label), c.best_text);
    // The first pass only starts the Delay's clock; 0.1 s takes 6 more.
    for (int i = 0; i < 7; ++i) run->tick();
    std::vector<std::int32_t> earned;
    // Runs over the ids in rising order, so the expected lists must be sorted, and an unlock too
    // many fails as surely as one missing.
    for (std::int32_t id = 1; id <= 11; ++id) {
      if (test::unlocked(g, id)) earned.push_back(id);
    }
    EXPECT_EQ(earned, c.achievements);
  }
}

TEST(PlayResult, TheMenuIgnoresTouchesForTheFirstTenthOfASecond) {
  auto run = test::built_run(Skin::WayToSchool);
  Game& g = run->game();
  play::PlayScene& r = play_scene(g);
  r.play_state.kind = play::PlayStateKind::Flight;
  play::set_play_state(g, play::PlayState{play::PlayStateKind::Result, 321.0f, 30.0f, 50.0f});
  // Looks the node up again at each call, so it reports the present state rather than a copy taken
  // at the entry.
  const auto menu_enabled = [&] { return std::get<MenuContent>(test::node_of(g, r.pause_menu).node_content).enabled; };
  EXPECT_FALSE(menu_enabled());
  EXPECT_FALSE(test::node_of(g, r.pause_button_menu).visible);
  EXPECT_TRUE(test::node_of(g, r.pause_panel).visible);
  // RESUME is hidden, AGAIN and QUIT shown, MORE GAME hidden.
  std::vector<bool> shown;
  for (std::int32_t tag = 1; tag <= 4; ++tag)
    shown.push_back(test::node_of(g, test::child(g, r.pause_menu, tag)).visible);
  EXPECT_EQ(shown, (std::vector<bool>{false, true, true, false}));
  // The record label moves from the top right towards the centre.
  const float width = test::node_of(g, r.record_label).content_size.width;
  EXPECT_EQ(test::node_of(g, r.record_label).anchor, (Vec2{1.1f, 0.5f}));
  EXPECT_EQ(test::node_of(g, r.record_label).position, (Vec2{kW - width, kH - 50.0f}));
  // Six ticks are five timed passes, 0.083 s, so the menu must still be off; the seventh makes 0.1
  // s and turns it on.
  for (int i = 0; i < 6; ++i) run->tick();
  EXPECT_FALSE(menu_enabled());
  run->tick();
  EXPECT_TRUE(menu_enabled());
  // Half way after 15 timed passes: the move and the scale to 1 take 0.5 s.
  for (int i = 0; i < 9; ++i) run->tick();
  const Vec2 from{kW - width, kH - 50.0f};
  const Vec2 to{kW * 0.5f - width * 0.5f, kH * 0.5f};
  EXPECT_NEAR(test::node_of(g, r.record_label).position.x, (from.x + to.x) * 0.5f, 0.01f);
  EXPECT_NEAR(test::node_of(g, r.record_label).position.y, (from.y + to.y) * 0.5f, 0.01f);
  // 0.875 lies half way between 0.75 and 1.
  EXPECT_NEAR(test::node_of(g, r.record_label).scale.x, 0.875f, 0.0001f);
  // 37 ticks in all are 0.6 s, past the end of the 0.5 s move, so label and panel must rest
  // exactly on their targets.
  for (int i = 0; i < 21; ++i) run->tick();
  EXPECT_EQ(test::node_of(g, r.record_label).position, to);
  EXPECT_EQ(test::node_of(g, r.record_label).scale, (Vec2{1.0f, 1.0f}));
  // The panel dropped in from 200 above and rests 40 higher than the pause's.
  EXPECT_EQ(test::node_of(g, r.pause_panel).position, (Vec2{0.0f, 40.0f}));
}

// A launch at 89 degrees or more with a power of at least 90 that ends within 5 units earns
// achievement 6 and a show chosen by the skin: a falling sprite, or one firework.
TEST(PlayResult, TheSpecialResultBySkin) {
  struct Case {
    Skin skin;
    float angle;
    float power;
    float d;
    // The falling sprite's frame, or none.
    const char* sprite;
    bool firework;
    bool achievement_6;
  };
  // The first and third rows sit exactly on all three limits; each of the last three misses a
  // single one by 0.01, which proves that all three are needed.
  const Case cases[] = {
      {Skin::WayToSchool, 89.0f, 90.0f, 5.0f, "ufo.png", false, true},
      {Skin::LastSummer, 90.0f, 100.0f, 0.0f, "tinu.png", false, true},
      {Skin::FireworkShow, 89.0f, 90.0f, 5.0f, nullptr, true, true},
      {Skin::WayToSchool, 88.99f, 90.0f, 5.0f, nullptr, false, false},
      {Skin::WayToSchool, 89.0f, 89.99f, 5.0f, nullptr, false, false},
      {Skin::WayToSchool, 89.0f, 90.0f, 5.01f, nullptr, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.skin));
    SCOPED_TRACE(c.angle + c.power + c.d);
    auto run = test::built_run(c.skin);
    Game& g = run->game();
    play::PlayScene& r = play_scene(g);
    r.play_state.kind = play::PlayStateKind::Flight;
    // Kept from before the entry, so the draws it makes can be counted by stepping a copy.
    const std::uint64_t rng = g.rng;
    play::set_play_state(g, play::PlayState{play::PlayStateKind::Result, c.d, c.angle, c.power});
    const std::optional<NodeHandle> sprite = child_by_tag(g.nodes, r.play_root, play::kTagSpecialResultSprite);
    EXPECT_EQ(sprite.has_value(), c.sprite != nullptr);
    if (c.sprite) {
      EXPECT_TRUE(test::shows_frame(g, *sprite, c.sprite));
      EXPECT_EQ(test::node_of(g, *sprite).rotation, (Vec2{160.0f, 160.0f}));
      EXPECT_EQ(test::node_of(g, *sprite).position, (Vec2{kW * 0.5f + 50.0f, kH + 50.0f}));
      // 99 timed passes, 1.65 s, enough for the fall from 50 above the top edge to end at height
      // 0, with the rotation gone from 160 to 175.
      for (int i = 0; i < 100; ++i) run->tick();
      EXPECT_EQ(test::node_of(g, *sprite).position, (Vec2{kW * 0.5f + 50.0f, 0.0f}));
      EXPECT_FLOAT_EQ(test::node_of(g, *sprite).rotation.x, 175.0f);
    }
    // Testing the skin is enough, because the table's one row with this skin meets all the
    // conditions.
    if (c.skin == Skin::FireworkShow) {
      ASSERT_TRUE(r.fireworks_show);
      ASSERT_EQ(r.fireworks_show->fireworks.size(), 1u);
      const play::Firework& f = r.fireworks_show->fireworks[0];
      EXPECT_EQ(f.burst_height, kH * 0.5f + 100.0f);
      EXPECT_EQ(f.rocket_position, (Vec2{kW * 0.5f, kH * 0.5f - 100.0f}));
      EXPECT_EQ(f.strength, 3.0f);
      EXPECT_EQ(f.life, 3.0f);
      EXPECT_EQ(f.total_life, 3.0f);
      // Eight rings of 8, 16, ... 64 particles.
      EXPECT_EQ(f.particles.size(), 288u);
      // Ring k holds 8k particles, so eight rings give 8 * (1 + 2 + ... + 8) = 8 * 36 = 288.
      EXPECT_EQ(f.ring_size, 8);
      EXPECT_EQ(f.trail_length, 10u);
      ASSERT_EQ(f.palette.size(), 7u);
      EXPECT_EQ(f.palette[0], (ColorF{1.0f, 1.0f, 0.2f, 1.0f}));
      EXPECT_EQ(f.palette[6], (ColorF{1.0f, 0.1f, 0.0f, 1.0f}));
      EXPECT_TRUE(test::node_of(g, r.fireworks_show->firework_triangles).visible);
      // One draw of the generator, then two per particle.
      std::uint64_t s = rng;
      // Repeats the generator's xorshift step 577 times. One draw more or less would leave another
      // state and shift every random choice after it, which would break recorded replays.
      for (int i = 0; i < 1 + 2 * 288; ++i) {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
      }
      EXPECT_EQ(g.rng, s);
    } else {
      // Without a firework the generator must stay untouched, the sprite's whole fall included.
      EXPECT_EQ(g.rng, rng);
    }
    for (int i = 0; i < 7; ++i) run->tick();
    EXPECT_EQ(test::unlocked(g, 6), c.achievement_6);
  }
}

// The scene is built when the loader's progress is exactly 1, and further updates must leave it
// alone.
TEST(PlayStates, TheLoadingWaitNeedsExactlyOneAndBuildsOnce) {
  // Not built_run, which would hand over a scene already past the wait.
  test::ReplayRun run(test::run_setup(Skin::WayToSchool));
  run.tick();
  Game& g = run.game();
  g.loader.active = false;
  // The largest float below 1: a comparison with a tolerance, or a rounded percentage, would build
  // too early here. The update is called directly, with no tick in between that could move the
  // progress.
  g.loader.progress = 0.99999994f;
  play::update_play_scene(g);
  EXPECT_FALSE(play_scene(g).scene_built);
  g.loader.progress = 1.0f;
  play::update_play_scene(g);
  EXPECT_TRUE(play_scene(g).scene_built);
  // A second build would add nodes, so an unchanged count shows that the update left the scene as
  // it was.
  const std::size_t live = live_node_handles(g.nodes).size();
  play::update_play_scene(g);
  EXPECT_EQ(live_node_handles(g.nodes).size(), live);
}

TEST(PlayStates, ADemonstrationFliesFromItsKickWithoutRecords) {
  test::ReplayRun run(test::run_setup(Skin::WayToSchool));
  run.tick();
  Game& g = run.game();
  // Must be set before the wait ends, because the build chooses the demonstration's start from it.
  play_scene(g).demonstration_name = "demo_kiri";
  run.run_until(70);
  play::PlayScene& r = play_scene(g);
  ASSERT_TRUE(r.scene_built);
  // The demonstration's start, not the normal one: no opening zoom.
  EXPECT_EQ(test::node_of(g, r.play_root).scale, (Vec2{1.0f, 1.0f}));
  r.demonstration = play::Demonstration{};
  // An ordinary entry into Flight clears this flag and shows the flyer. Both start here at the
  // value such an entry would change, so either one changing would give it away.
  r.no_records = true;
  r.play_state.kind = play::PlayStateKind::Ready;
  // The ready sequence of a demonstration starts with the flyer hidden.
  ASSERT_NE(g.nodes.resolve(r.flyer_node), nullptr);
  g.nodes.resolve(r.flyer_node)->visible = false;
  // Called directly in place of waiting for the ready sequence to end.
  play::on_ready_finished(g, r.play_root);
  EXPECT_EQ(r.play_state.kind, play::PlayStateKind::Flight);
  EXPECT_TRUE(r.no_records);
  // No start_flight: the flyer stays hidden and the launch is not copied.
  EXPECT_FALSE(test::node_of(g, r.flyer_node).visible);
}

TEST(PlayPause, PauseFromTheStartGreysAgainAndResumeRestores) {
  auto run = test::built_run(Skin::WayToSchool);
  run->run_until(100);
  Game& g = run->game();
  play::PlayScene& r = play_scene(g);
  ASSERT_EQ(r.play_state.kind, play::PlayStateKind::Start);
  play::pause_game(g);
  EXPECT_TRUE(g.paused);
  // The interrupted state is kept aside here; resuming reads it back and then resets it to None.
  EXPECT_EQ(r.saved_play_state.kind, play::PlayStateKind::Start);
  std::vector<Color3> colours;
  std::vector<bool> enabled;
  for (std::int32_t tag = 1; tag <= 4; ++tag) {
    const Node& item = test::node_of(g, test::child(g, r.pause_menu, tag));
    colours.push_back(item.color);
    enabled.push_back(std::get<ButtonContent>(item.node_content).enabled);
  }
  // In tag order: RESUME and QUIT can be pressed. AGAIN cannot, as the run has not been launched
  // yet, and is greyed to half brightness.
  EXPECT_EQ(enabled, (std::vector<bool>{true, false, true, false}));
  EXPECT_EQ(colours[1], (Color3{127, 127, 127}));
  EXPECT_EQ(colours[0], kWhite);
  EXPECT_EQ(test::node_of(g, test::child(g, r.pause_menu, play::kTagPauseAgain)).position,
            (Vec2{75.0f, kH - 27.0f - 40.0f}));
  // Refused while paused, in the ready state and at the result.
  for (const play::PlayStateKind k :
       {play::PlayStateKind::Pause, play::PlayStateKind::Ready, play::PlayStateKind::Result}) {
    // The whole state is put back after each forced kind, so that resume_game below still finds
    // the real pause.
    const play::PlayState before = r.play_state;
    r.play_state.kind = k;
    // A second pause that was not refused would save Pause over Start, and resuming would then
    // return to the pause.
    play::pause_game(g);
    EXPECT_EQ(r.play_state.kind, k);
    r.play_state = before;
  }
  play::resume_game(g);
  EXPECT_FALSE(g.paused);
  EXPECT_EQ(r.play_state.kind, play::PlayStateKind::Start);
  EXPECT_EQ(r.saved_play_state.kind, play::PlayStateKind::None);
  EXPECT_FALSE(test::node_of(g, r.pause_panel).visible);
}

// Both menu entries first end the pause and restore the flight, then leave a request for a shutter
// change; the scene itself is not changed within the call.
TEST(PlayPause, QuitAndAgainRequestTheirScenes) {
  for (const bool again : {false, true}) {
    auto run = test::built_run(Skin::WayToSchool);
    Game& g = run->game();
    play::PlayScene& r = play_scene(g);
    // From Flight, since a pause from Start leaves AGAIN disabled.
    r.play_state.kind = play::PlayStateKind::Flight;
    play::pause_game(g);
    ASSERT_TRUE(g.paused);
    if (again)
      play::on_pause_again(g, r.pause_menu);
    else
      play::on_pause_quit(g, r.pause_menu);
    EXPECT_FALSE(g.paused);
    EXPECT_EQ(r.play_state.kind, play::PlayStateKind::Flight);
    ASSERT_TRUE(g.scene_request);
    const SceneRequest& q = *g.scene_request;
    EXPECT_EQ(q.kind, TransitionKind::Shutter);
    EXPECT_EQ(q.duration, 0.5f);
    if (again) {
      EXPECT_EQ(q.target.scene, Scene::Interlude);
      // The two requests mirror each other: swapping x and y in both pairs turns one into the
      // other, so the shutter works along the other axis.
      EXPECT_EQ((std::array<float, 4>{q.centre_x, q.centre_y, q.close_x, q.close_y}),
                (std::array<float, 4>{0.5f, 0.0f, 1.0f, 0.0f}));
    } else {
      EXPECT_EQ(q.target.scene, Scene::Title);
      EXPECT_EQ(q.target.variant, 2);
      EXPECT_EQ((std::array<float, 4>{q.centre_x, q.centre_y, q.close_x, q.close_y}),
                (std::array<float, 4>{0.0f, 0.5f, 0.0f, 1.0f}));
    }
  }
}

// Each operation aborts when the current scene is not the play scene, instead of touching data
// that is not there.
TEST(PlayStatesDeath, EveryOperationChecksTheRun) {
  // A default setup starts on the title, which gives a valid game without a play scene.
  test::ReplayRun run(test::ReplaySetup{});
  Game& g = run.game();
  ASSERT_EQ(scene_kind(g), Scene::Title);
  // The pattern need only occur somewhere in the error output, so the start of the message is
  // enough. Each statement dies in a child process, which leaves g intact for the next.
  EXPECT_DEATH(play::set_play_state(g, play::PlayState{play::PlayStateKind::Start}), "la partie n'est pas la sc");
  EXPECT_DEATH(play::update_play_scene(g), "la partie n'est pas la sc");
  EXPECT_DEATH(play::award_result_achievements(g, 1.0f, 1.0f, 1.0f), "la partie n'est pas la sc");
  EXPECT_DEATH(play::build_play_scene(g), "la partie n'est pas la sc");
  EXPECT_DEATH(play::pause_game(g), "la partie n'est pas la sc");
}

}  // namespace
}  // namespace q
