#pragma once
// Every demonstration of the game played headless through the replay
// harness the way a player reaches it: GALLERY on the title; on the grid the
// cell of a character's animation content and the large thumbnail; on the
// page over its run each button of the column in turn, each time once the
// one before has ended and the column is back; then the page left for the
// grid (by its BACK after a tap that brings the controls back, or by the
// back action), for each character of the package's animation contents; at
// the end the grid's BACK to the title. A driver waits for each stage's
// state and adds its input to the script as it goes, and a watcher follows
// each demonstration after every tick; the recorded script then replays on
// its own, and that replay is the run whose per-tick hashes are kept.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "determinism/replay.hpp"
#include "determinism/staged_play.hpp"
#include "game/play/state.hpp"

namespace q::determinism {

// The seed, the save values (every animation content earned) and an empty
// script.
ReplaySetup demonstrations_setup();

// One demonstration as the game ran it: from the first step after a press
// in which its flight ran to the step in which the flight froze again.
struct DemonstrationSeen {
  // The run's requested name (its demonstration_name, "-" when it has
  // none) and the Demonstration's name.
  std::string requested_name;
  std::string name;
  // The content id of the page over the run, -1 without one.
  std::int32_t page = -1;
  float duration = 0.0f;
  // The timer when the flight froze.
  float timer = 0.0f;
  // Steps in which the timer advanced.
  int timed_steps = 0;
  // The play state was ready (3) in some step.
  bool ready_seen = false;
  // The aerial crash that was due was performed.
  bool aerial_crash = false;
  // Ids of the cast members that took the stage, in order, and the first
  // reaction of each (its state once no longer pending; Pending when it met
  // nothing).
  std::vector<std::uint32_t> members;
  std::vector<play::CastState> reactions;
  // The special mode in force when the mode gauge first rose, when it did.
  std::optional<play::SpecialMode> special_mode;
  // The distance of the flyer in its first and its last step.
  float start_distance = 0.0f;
  float end_distance = 0.0f;
};

// The driver's record (its script, per-tick hashes, stages and the save
// values at the end) and what the watcher saw.
struct DemonstrationsRecord : StagedRecord {
  // The demonstrations, in the order they ran.
  std::vector<DemonstrationSeen> seen;
};

// Plays every demonstration; the record ends back on the title (or where a
// stage did not come within its limit, which the stages show).
DemonstrationsRecord play_demonstrations();

}  // namespace q::determinism
