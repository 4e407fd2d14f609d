#pragma once
// A set of nodes that runs Actions of every kind at once, for the
// determinism checks.
#include <cstdint>

#include "game/game.hpp"

namespace q::determinism {

// The tag of the showcase's own node under its parent.
inline constexpr std::int32_t kShowcaseTag = 0x5EED;

// Attaches the showcase under the parent: moves, jumps, scales, rotations,
// fades, tints, blinks, frame animations, progress, flips, eases, show and
// hide in sequences, spawns and endless repeats, calls that draw from the
// game's generator, and nodes the calls make, which end with remove-self.
void build_action_showcase(Game& game, NodeHandle parent);

}  // namespace q::determinism
