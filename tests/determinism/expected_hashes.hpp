#pragma once
// The hashes that each determinism run gives, kept so that a change that
// moves every build alike still shows: each run's tick count and the
// sequence_digest of its per-tick state hashes, and the hash of the save
// file it ends with. They are the same in every build that runs the tests
// (the release build and the sanitizer build), on any number of cores, in
// any folder, environment and time: the runs take their clock, seed, save
// file and package from the kit alone.
//
// A change that is meant to change what the game does (or what a run's
// script does) gives new values here in the same commit, and its commit
// message says that the kept hashes change and why. The failing check
// prints the new value to copy. A change that is not meant to change
// behaviour leaves every value as it is.
#include "determinism/pinned_hashes.hpp"

namespace q::determinism::expected {

// run_headless(seed "12345", 480 ticks): the scheduled fade, shutter and cut
// with the action showcase (GameE2E, and determinism_run 12345 480).
inline constexpr PinnedRun kHeadlessSteps{"kHeadlessSteps", 480, 0xa1f90693feadc542};

// play_sitting(): the tutorial, two runs, the gallery without music with a
// page of every kind, the sound switch, the options, the gallery again and
// the quit chord (SittingReplay, and determinism_run sitting).
inline constexpr PinnedRun kSitting{"kSitting", 8606, 0xf2a41e9a156fbdcd};

// play_whole_tutorial(): the tutorial from the options through every lesson
// to its end (WholeTutorialReplay).
inline constexpr PinnedRun kWholeTutorial{"kWholeTutorial", 2521, 0x582e76922acb08db};

// The script that play_demonstrations() records, replayed: from the title
// through the gallery grid to each character's animation page, every button
// of its column to the end of its demonstration, and back to the grid and
// the title (DemonstrationReplay).
inline constexpr PinnedRun kDemonstrations{"kDemonstrations", 4728, 0x80530c9b1c0fce3c};

// play_cast_whole_run() as recorded: START, the launch at 75 degrees and
// full power, the flight through the cast and the result (CastWholeRun,
// CastE2E, and determinism_run cast).
inline constexpr PinnedRun kCastWholeRun{"kCastWholeRun", 8826, 0x18b424673e34dd35};
inline constexpr PinnedSave kCastWholeRunSave{"kCastWholeRunSave", 0x1529a27c20ec6df5};

// The Last Summer run launched at 45 degrees and power 100 up to its result
// (PlayWholeRun).
inline constexpr PinnedRun kPlayWholeRun{"kPlayWholeRun", 887, 0xf31b53ae64515f50};
inline constexpr PinnedSave kPlayWholeRunSave{"kPlayWholeRunSave", 0xa94763a4fb7410e1};

// The held flight whose scripted flyer meets the cast for 1500 ticks, a tap
// every 97 (CastReplay).
inline constexpr PinnedRun kCastReplay{"kCastReplay", 1500, 0x2e1d06d03ceb0c64};
inline constexpr PinnedSave kCastReplaySave{"kCastReplaySave", 0x943c07fcd7e05d34};

// The run of pointer, key and pad input over 260 ticks (PlayReplay).
inline constexpr PinnedRun kPlayReplayScript{"kPlayReplayScript", 260, 0x9b65516f948826bc};

// Five runs in one game, each launched and left through AGAIN (RepeatedRuns).
inline constexpr PinnedRun kRepeatedRuns{"kRepeatedRuns", 17401, 0xe67a81bdbcb4d335};

// play_special_runs() as recorded: an ordinary run, then the runs of kiri's,
// miki's, misato's and touko's special modes, each left through AGAIN
// (SpecialRuns).
inline constexpr PinnedRun kSpecialRuns{"kSpecialRuns", 12485, 0xf1864c5b4ea37b3c};
inline constexpr PinnedSave kSpecialRunsSave{"kSpecialRunsSave", 0x7ba611f83b0774bc};

}  // namespace q::determinism::expected
