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
inline constexpr PinnedRun kHeadlessSteps{"kHeadlessSteps", 480, 0x0132ad2120256e3c};

// play_sitting(): the tutorial, two runs, the gallery without music with a
// page of every kind, the sound switch, the options, the gallery again and
// the quit chord (SittingReplay, and determinism_run sitting).
inline constexpr PinnedRun kSitting{"kSitting", 8871, 0x323daa11a01492ae};

// play_whole_tutorial(): the tutorial from the options through every lesson
// to its end (WholeTutorialReplay).
inline constexpr PinnedRun kWholeTutorial{"kWholeTutorial", 2521, 0x4b501db215628244};

// The script that play_demonstrations() records, replayed: from the title
// through the gallery grid to each character's animation page, every button
// of its column to the end of its demonstration, and back to the grid and
// the title (DemonstrationReplay).
inline constexpr PinnedRun kDemonstrations{"kDemonstrations", 4728, 0xa21765115c069e78};

// play_cast_whole_run() as recorded: START, the launch at 75 degrees and
// full power, the flight through the cast and the result (CastWholeRun,
// CastE2E, and determinism_run cast).
inline constexpr PinnedRun kCastWholeRun{"kCastWholeRun", 8826, 0x556657f0d83f3831};
inline constexpr PinnedSave kCastWholeRunSave{"kCastWholeRunSave", 0xdb27d7e37f00aa42};

// The Last Summer run launched at 45 degrees and power 100 up to its result
// (PlayWholeRun).
inline constexpr PinnedRun kPlayWholeRun{"kPlayWholeRun", 887, 0x38a873170fba7974};
inline constexpr PinnedSave kPlayWholeRunSave{"kPlayWholeRunSave", 0xc473d48d3557160f};

// The held flight whose scripted flyer meets the cast for 1500 ticks, a tap
// every 97 (CastReplay).
inline constexpr PinnedRun kCastReplay{"kCastReplay", 1500, 0x9b05afd4861a5924};
inline constexpr PinnedSave kCastReplaySave{"kCastReplaySave", 0xcd09214b0d09a7cc};

// The run of pointer, key and pad input over 260 ticks (PlayReplay).
inline constexpr PinnedRun kPlayReplayScript{"kPlayReplayScript", 260, 0x776aee60300083b2};

// Five runs in one game, each launched and left through AGAIN (RepeatedRuns).
inline constexpr PinnedRun kRepeatedRuns{"kRepeatedRuns", 17401, 0x899328b910bfbb82};

// play_special_runs() as recorded: an ordinary run, then the runs of kiri's,
// miki's, misato's and touko's special modes, each left through AGAIN
// (SpecialRuns).
inline constexpr PinnedRun kSpecialRuns{"kSpecialRuns", 12485, 0x1eb079261bceca08};
inline constexpr PinnedSave kSpecialRunsSave{"kSpecialRunsSave", 0xc7f94a86ca3836e7};

}  // namespace q::determinism::expected
