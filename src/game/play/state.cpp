/*
 * Finds a mode's flag by its place in kFlaggedModes and not by its enum number: Misato is 0 but
 * uses flag 1, and Touko the reverse.
 */
#include "game/play/state.hpp"

#include "base/fatal.hpp"

namespace q::play {

namespace {

std::size_t flag_index(SpecialMode mode) {
  for (std::size_t i = 0; i < kFlaggedModes.size(); ++i) {
    if (kFlaggedModes[i] == mode) return i;
  }
  fatal_error("mode spécial sans drapeau");
}

}  // namespace

bool& special_flag(PlayScene& run, SpecialMode mode) {
  return run.special_flags[flag_index(mode)];
}

bool special_flag(const PlayScene& run, SpecialMode mode) {
  return run.special_flags[flag_index(mode)];
}

}  // namespace q::play
