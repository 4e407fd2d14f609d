#pragma once
// Five runs in one game through the real flight on the replay harness, one
// after another through the result menu's AGAIN: an ordinary run, then one
// run for each girl whose CFF starts her special mode (kiri, miki, misato,
// touko), each to its result.
// Each run has its launch (the press and the hold on the launch meter) and
// the flight ticks at which a tap performs an aerial crash; every special
// prompt is taken. In kiri's run a rising aerial crash comes as soon as her
// mode runs: it turns her level flight (no gravity, no ground) downwards, so
// the flyer flies on below the ground and meets the cast there; misato's
// crash special then sets it back above the ground with gravity, and it
// falls and bounces while kiri's mode still runs. A recorder gives that
// input as it sees the state and keeps it as a script; milestones note what
// each run went through, in order.
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "determinism/replay.hpp"
#include "game/play/state.hpp"

namespace q::determinism {

// What one run went through, seen after each of its ticks.
struct SpecialRunSeen {
  // By special mode (misato, touko, kiri, miki): the mode ran.
  std::array<bool, 4> modes{};
  // Ground contacts of the flyer while the mode ran.
  std::array<int, 4> ground_contacts{};
  // The mode's rings and its flash were shown while it ran.
  std::array<bool, 4> start_effects{};
  // Kicks while misato's mode ran (each takes 10 of its gauge).
  int misato_kicks = 0;
  // kiri's level flight ran, and a rising aerial crash came in her mode.
  bool cruise = false;
  bool crash_in_kiri_mode = false;
  // touko's charged kick was released.
  bool charge_released = false;
  // miki's bounce showed its sign.
  bool bounce_sign = false;
  int falling_aerial_crashes = 0;
  int rising_aerial_crashes = 0;
  // The result's distance, and the mode still running when it came (None
  // when none).
  float distance = 0.0f;
  play::SpecialMode mode_at_result = play::SpecialMode::None;
  // The result menu had dropped in when AGAIN was due: shown, AGAIN shown
  // and RESUME hidden.
  bool result_menu = false;
};

struct SpecialRunsRecord {
  // The input the recorder gave, by tick.
  std::vector<ReplayEvent> script;
  std::vector<StateHash> hashes;
  // The milestones reached, in order, each with its tick.
  ReachedStages stages;
  // One entry a run that came to its result.
  std::vector<SpecialRunSeen> runs;
  // The save values at the end, and the save file's text.
  SaveMap save_values;
  std::string save_file;
};

// The seed and the save values (the first start's migration and the
// tutorial already behind) and the request of the first run.
ReplaySetup special_runs_setup();

// Plays the five runs; the record ends a while after the last result (or
// where a run did not come to its result in time, which the stages show).
SpecialRunsRecord play_special_runs();

}  // namespace q::determinism
