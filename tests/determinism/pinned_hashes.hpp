#pragma once
// The determinism runs' hashes against the values kept in
// determinism/expected_hashes.hpp: a run of many ticks is kept as its tick
// count and one digest of its per-tick hashes, a save file as its hash.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "determinism/state_hash.hpp"

namespace q::determinism {

// What a determinism run is expected to give, in every build.
struct PinnedRun {
  // The constant's name in determinism/expected_hashes.hpp.
  const char* name;
  std::size_t ticks;
  // sequence_digest of the run's per-tick hashes.
  std::uint64_t digest;
};

struct PinnedSave {
  const char* name;
  // save_file_hash of the save file's text.
  std::uint64_t hash;
};

// One hash of every part of every tick's hash, in order.
std::uint64_t sequence_digest(const std::vector<StateHash>& hashes);

// Whether the run's hashes are the kept ones; the failure names the run,
// gives the values it got and says how to keep them.
::testing::AssertionResult matches_pinned(const PinnedRun& expected, const std::vector<StateHash>& hashes);
::testing::AssertionResult matches_pinned(const PinnedSave& expected, const std::string& save_file);

}  // namespace q::determinism
