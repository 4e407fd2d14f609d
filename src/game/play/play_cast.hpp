#pragma once
// The cast of a run: the records of the characters, the heroine's start
// animation and the armature events of the cast.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "armature/armature_event.hpp"
#include "game/game.hpp"

namespace q::play {

// A member's record with its start values: world x -1, the screen offset
// (width / 2 - 50) / 100, hit margin and height 0.5, state Pending.
CastMember new_cast_member(NodeHandle outer_node, NodeHandle armature_node, std::uint8_t slot, std::uint32_t id,
                           float logical_width);

// The member an armature event callback is bound to: an index into the
// cast, or none for youko_block.
using CastEventOwner = std::optional<std::size_t>;

// The heroine's start animation.
void start_heroine_crash(Game& game);
// Restarts the flight at (x, y) with the velocity (vx, vy) and only the
// members of the ids queued, in the ids' order.
void restrict_cast_queue(Game& game, float x, float y, float vx, float vy, std::span<const std::uint32_t> ids);
// The heroine's aerial crash, falling or rising.
void perform_aerial_crash(Game& game, bool falling);
// The cast's armature event callback.
void on_cast_event(Game& game, CastEventOwner owner, NodeHandle node, const ArmatureEvent& event);

}  // namespace q::play
