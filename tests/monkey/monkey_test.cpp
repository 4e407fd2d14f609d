// Random pointer, key and pad input over every screen, with the save file
// checked at each write; a failing run leaves its event log for replay
// (monkey_run --replay LOG).
#include <gtest/gtest.h>

#include <cstdio>

#include "kit/temp_folder.hpp"
#include "monkey/monkey.hpp"

namespace q::monkey {
namespace {

constexpr int kTicks = 20000;

class MonkeyTest : public ::testing::TestWithParam<std::uint64_t> {};

TEST_P(MonkeyTest, EveryScreenAndTheSaveFileWhole) {
  MonkeyOptions options;
  options.seed = GetParam();
  options.ticks = kTicks;
  // The log stays where the tests run when the run fails or dies.
  options.log_path = std::filesystem::current_path() / ("monkey-" + std::to_string(options.seed) + ".log");
  std::fprintf(stderr, "monkey seed %llu, log %s\n", static_cast<unsigned long long>(options.seed),
               options.log_path.c_str());
  const MonkeyReport report = run_monkey(options);
  ASSERT_TRUE(report.log_written);
  EXPECT_EQ(report.ticks, kTicks);
  EXPECT_EQ(report.failure, "");
  EXPECT_GT(report.save_writes, 0u);
  EXPECT_GE(report.title_visits.size(), 5u);
  EXPECT_FALSE(holdings_grow(report.title_visits));
  for (const MonkeyScene scene : kAllScenes) {
    EXPECT_GT(report.entered[static_cast<std::size_t>(scene)], 0) << scene_name(scene) << " never reached";
  }
  if (!HasFailure()) std::filesystem::remove(options.log_path);
}

INSTANTIATE_TEST_SUITE_P(Seeds, MonkeyTest, ::testing::Values(1u, 20261216u));

// The log reads back to the same events, and a replay of it gives the same
// run as the one that wrote it.
TEST(MonkeyLog, ReplaysTheRunThatWroteIt) {
  kit::TempFolder folder;
  MonkeyOptions first;
  first.seed = 77;
  first.ticks = 2000;
  first.log_path = folder.path() / "first.log";
  const MonkeyReport a = run_monkey(first);
  ASSERT_EQ(a.failure, "");
  const std::optional<MonkeyLog> log = read_log(first.log_path);
  ASSERT_TRUE(log);
  EXPECT_EQ(log->seed, 77u);
  EXPECT_EQ(log->ticks, 2000);
  EXPECT_EQ(log->events.size(), a.events);
  MonkeyOptions again;
  again.replay_from = first.log_path;
  again.log_path = folder.path() / "again.log";
  const MonkeyReport b = run_monkey(again);
  EXPECT_EQ(b.failure, "");
  EXPECT_EQ(b.events, a.events);
  EXPECT_EQ(b.ticks_in, a.ticks_in);
  EXPECT_EQ(b.entered, a.entered);
  EXPECT_EQ(b.save_writes, a.save_writes);
}

// The check made at every save write.
TEST(MonkeySaveCheck, FindsTextsThatAreNotTheWholeStore) {
  SaveStore store;
  store.values["best_record"] = SaveValue::of_number(123.5);
  store.values["is_first_game"] = SaveValue::of_bool(false);
  store.values["achievement_cache"] = SaveValue::of_string("0:G1,G4");
  store.asset_values["checked"] = SaveValue::of_string("abc");
  const std::string whole = save_file_text(store);
  EXPECT_EQ(save_text_fault(store, whole), "");

  SaveStore other = store;
  other.values["best_record"] = SaveValue::of_number(124.0);
  const std::string other_record = save_file_text(other);
  other = store;
  other.values.erase("is_first_game");
  const std::string no_first_game = save_file_text(other);
  other = store;
  other.asset_values.clear();
  const std::string no_assets = save_file_text(other);
  struct Case {
    std::string text;
    const char* fault;
  };
  const Case cases[] = {
      {whole.substr(0, whole.size() / 2), "does not load"},
      {"", "does not load"},
      {other_record, "differs at best_record"},
      {no_first_game, "differs at is_first_game (missing)"},
      {no_assets, "differs in its assets at checked (missing)"},
  };
  for (const Case& c : cases) EXPECT_EQ(save_text_fault(store, c.text), c.fault) << c.text;
}

TEST(MonkeyHoldings, GrowthRaisesTheFloorOfTheLaterVisits) {
  using V = std::vector<TitleHoldings>;
  struct Case {
    V visits;
    bool grows;
  };
  const Case cases[] = {
      // The count moves with the title's animations; the floor stays.
      {V{{15, 15, 0}, {90, 100, 4}, {80, 100, 4}, {93, 300, 4}, {84, 300, 4}}, false},
      // A node kept per visit raises the floor.
      {V{{15, 15, 0}, {80, 100, 4}, {81, 100, 4}, {85, 300, 4}, {86, 300, 4}}, true},
      {V{{15, 15, 0}, {90, 100, 4}, {80, 100, 4}, {90, 300, 5}, {85, 300, 5}}, true},
      // The start-up's visit counts for nothing.
      {V{{200, 15, 50}, {90, 100, 4}, {80, 100, 4}, {90, 300, 4}, {84, 300, 4}}, false},
      // Too few visits to tell.
      {V{{15, 15, 0}, {10, 10, 1}, {20, 20, 2}, {30, 30, 3}}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(holdings_grow(c.visits), c.grows);
}

TEST(MonkeyLog, EventLines) {
  using determinism::ReplayEventKind;
  struct Case {
    const char* line;
    ReplayEventKind kind;
  };
  const Case cases[] = {
      {"12 d 0 -20.5 330.25", ReplayEventKind::PointerPress},
      {"12 m 1e-05 3", ReplayEventKind::PointerMove},
      {"13 u 2 600 -75", ReplayEventKind::PointerRelease},
      {"14 k 2 4 0", ReplayEventKind::KeyDown},
      {"15 K 10 0", ReplayEventKind::KeyUp},
      {"16 p 4144 -32768 15699", ReplayEventKind::Pad},
      {"17 g", ReplayEventKind::PadGone},
  };
  for (const Case& c : cases) {
    const auto e = parse_event(c.line);
    ASSERT_TRUE(e) << c.line;
    EXPECT_EQ(e->kind, c.kind) << c.line;
    EXPECT_EQ(format_event(*e), c.line);
  }
  for (const char* bad : {"", "0 g", "3 d 0 1", "3 k 11 0 0", "3 k 2 16 0", "3 k 2 0 2", "3 x", "3 p 1 2", "3 g 1"}) {
    EXPECT_FALSE(parse_event(bad)) << bad;
  }
}

}  // namespace
}  // namespace q::monkey
