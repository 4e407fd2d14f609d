#pragma once
// A whole run with the cast through the real flight on the replay harness:
// START on the title, the launch meter, a flight that meets the cast and the
// result. Without a script it records one as it goes: it taps each special
// prompt it sees and the first aerial crashes offered, so the run takes the
// cast's paths whatever their ticks; with a script it plays that script.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "determinism/replay.hpp"

namespace q::determinism {

struct CastWholeRun {
  // The input played (recorded, or the one given).
  std::vector<ReplayEvent> script;
  // After each tick, up to the result's settling.
  std::vector<StateHash> hashes;
  std::string save_file;
  // The tick the result came in; 0 when none came.
  int result_tick = 0;
  // Members whose reaction started (hit and disarmed).
  int reactions = 0;
  // The flyer's kicks (members' and aerial crashes').
  std::uint32_t kicks = 0;
  int aerial_crashes = 0;
  // Special prompts answered within their window.
  int prompts_taken = 0;
  // The crash statistics in the save file, by key.
  std::vector<std::pair<std::string, double>> crash_stats;
  // What was heard: ticks with music playing, voices started (the voice
  // counter at the end) and the loudest sample the stand-in output mixed.
  int music_ticks = 0;
  std::uint32_t voices_started = 0;
  float loudest = 0.0f;
};

inline constexpr const char* kCastRunSeed = "1";

// `package` replaces the placeholder package when not empty; `after_tick`,
// when given, sees the game after each tick.
CastWholeRun play_cast_whole_run(const std::optional<std::vector<ReplayEvent>>& script,
                                 std::vector<std::uint8_t> package = {},
                                 const std::function<void(Game&)>& after_tick = {});

// A hash of the save file's text, for a line of the hash files.
std::uint64_t save_file_hash(const std::string& save_file);

}  // namespace q::determinism
