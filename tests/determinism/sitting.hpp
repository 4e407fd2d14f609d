#pragma once
// A whole sitting played headless through the replay harness: the first
// start's tutorial (its lessons' texts, the practice launch, SKIP and the
// farewell), two runs (a pad pause and a key resume, a pointer launch and a
// pad launch, AGAIN and QUIT of the result menu), the options (the music
// slider, a skin, the speedometer), the gallery (a picture page, a music
// page and its PLAY) and the pads' quit chord. A driver waits for each
// stage's state and adds its input to the script as it goes; the recorded
// script then replays on its own.
#include <string>
#include <vector>

#include "determinism/replay.hpp"

namespace q::determinism {

// The seed, the fresh save values (the music page's content earned
// elsewhere) and an empty script.
ReplaySetup sitting_setup();

struct SittingRecord {
  // The input the driver gave, by tick.
  std::vector<ReplayEvent> script;
  std::vector<StateHash> hashes;
  // The stages reached, in order, each with the tick it was reached.
  std::vector<std::pair<std::string, int>> stages;
  // The save values at the end.
  SaveMap save_values;
  int quit_requests = 0;
};

// Plays the sitting; the record ends at the quit chord (or where a stage
// did not come within its limit, which the stages show).
SittingRecord play_sitting();

}  // namespace q::determinism
