#pragma once
// A whole sitting played headless through the replay harness: the first
// start's tutorial (its lessons' texts, the practice launch, SKIP and the
// farewell), two runs (a pad pause and a key resume, a pointer launch and a
// pad launch, AGAIN and QUIT of the result menu), the gallery entered while
// no music plays (GALLERY during the title's intro after the runs), kept
// past one loop of its music, with a page of every kind turned by swipes
// (a picture, a content of type 1, an animation, music, voices with a voice
// played), the title's sound switch off and on again, the options (both
// volume sliders, a skin, the speedometer, the skin list flung), the
// gallery again (a picture page, a music page and its PLAY) and the pads'
// quit chord. A driver waits for each stage's state and adds its input to
// the script as it goes; the recorded script then replays on its own.
#include "determinism/replay.hpp"
#include "determinism/staged_play.hpp"

namespace q::determinism {

// The seed, the fresh save values (the contents of the gallery's page
// tour earned elsewhere, but picture 0, which the runs earn) and an empty
// script.
ReplaySetup sitting_setup();

using SittingRecord = StagedRecord;

// Plays the sitting; the record ends at the quit chord (or where a stage
// did not come within its limit, which the stages show).
SittingRecord play_sitting();

}  // namespace q::determinism
