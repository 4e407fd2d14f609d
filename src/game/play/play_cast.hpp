#pragma once
// The cast of a run: the records of the characters, the heroine's start
// animation and the armature events of the cast.
#include <cstddef>
#include <cstdint>
#include <optional>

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
// The cast's armature event callback.
void on_cast_event(Game& game, CastEventOwner owner, NodeHandle node, const ArmatureEvent& event);

}  // namespace q::play

namespace q::play {

// The cast's steps of a flight (play_step and start_flight call them).
// Empties the cast queue and inserts every member's index at a random place.
void refill_cast_queue(Game& game);
// Brings the member at the front of the queue in ahead of the character.
void spawn_cast_member(Game& game);
// One step of member i with the character at (flyer_x, flyer_y).
void cast_step(Game& game, std::size_t index, float flyer_x, float flyer_y);
// A member passed behind the character goes back into the queue.
void requeue_passed_member(Game& game, std::size_t index);
// The aerial-crash gauge of one flight step; returns its state (0 to 3).
std::uint32_t update_crash_gauge(Game& game, bool in_range, bool falling, float step);

}  // namespace q::play
