#pragma once
// The whole tutorial played headless, started as the options' TUTORIAL
// starts it: the launch lesson with a good practice launch, the lesson on
// the cast, the aerial-crash lesson with its four crashes, the CFF lesson
// with its tap in the cast's window and the closing, whose end leads back
// to the options. A driver waits for each text to be typed out (or for the
// flight the lesson asks a tap in) and adds its input to the script as it
// goes; the recorded script then replays on its own.
#include "determinism/replay.hpp"
#include "determinism/staged_play.hpp"

namespace q::determinism {

// A save file of the skin way_to_school, a gallery table in which every
// achievement 0 to 35 has a content of the code "ACH<n>", and the request
// of the tutorial from the options before the first tick.
ReplaySetup whole_tutorial_setup();

// Plays the tutorial; the record ends at the switch to the options (or
// where a stage did not come within its limit, which the stages show).
StagedRecord play_whole_tutorial();

}  // namespace q::determinism
