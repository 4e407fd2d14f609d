/*
 * Reduces a finished run to values small enough to keep as constants and checks new results
 * against them. A run's per-tick hashes are folded into one digest, which is compared together
 * with the tick count, while a save file is compared by a single hash. On a mismatch both checks
 * print the new value as a brace initializer in the field order of the pinned struct, ready to be
 * kept.
 */
#include "determinism/pinned_hashes.hpp"

#include <cinttypes>
#include <cstdio>

#include "determinism/cast_run.hpp"

namespace q::determinism {

namespace {

std::string hex(std::uint64_t v) {
  // The prefix, 16 digits and the terminating null take 19 bytes, so 24 always suffice; 255 gives
  // 0x00000000000000ff.
  char text[24];
  std::snprintf(text, sizeof text, "0x%016" PRIx64, v);
  return text;
}

constexpr const char* kHowToKeep =
    " in tests/determinism/expected_hashes.hpp. If the change is meant to change what the game does, keep the new "
    "value there in the same commit and say so in its message; if it is not, it has moved the game's steps by "
    "mistake (determinism_run prints the hashes tick by tick, to find the first tick that differs from a build of "
    "the commit before).";

}  // namespace

std::uint64_t sequence_digest(const std::vector<StateHash>& hashes) {
  StateHasher h;
  h.word(hashes.size());
  for (const StateHash& s : hashes) {
    // The order of these words is part of every kept digest, so reordering, adding or dropping one
    // calls for new constants even if the game did not change.
    h.word(s.nodes);
    h.word(s.actions);
    h.word(s.game);
    h.word(s.audio);
  }
  return h.value();
}

::testing::AssertionResult matches_pinned(const PinnedRun& expected, const std::vector<StateHash>& hashes) {
  const std::uint64_t digest = sequence_digest(hashes);
  if (hashes.size() == expected.ticks && digest == expected.digest) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the run " << expected.name << " gave " << hashes.size()
                                       << " ticks of digest " << hex(digest) << ", not the kept " << expected.ticks
                                       << " ticks of digest " << hex(expected.digest) << ": the new value is {\""
                                       << expected.name << "\", " << hashes.size() << ", " << hex(digest) << "}"
                                       << kHowToKeep;
}

::testing::AssertionResult matches_pinned(const PinnedSave& expected, const std::string& save_file) {
  const std::uint64_t hash = save_file_hash(save_file);
  if (hash == expected.hash) return ::testing::AssertionSuccess();
  // The hash cannot tell which entry changed, so the whole text is appended to the failure.
  return ::testing::AssertionFailure() << "the save file of " << expected.name << " hashes to " << hex(hash)
                                       << ", not the kept " << hex(expected.hash) << ": the new value is {\""
                                       << expected.name << "\", " << hex(hash) << "}" << kHowToKeep
                                       << "\nThe save file:\n"
                                       << save_file;
}

}  // namespace q::determinism
