#pragma once
// The CFF that youko's block can grant and the start of the special modes:
// the check, the special, the missed window and start_special_mode, and the
// cast's armature event callback that calls them.
#include <cstddef>
#include <optional>

#include "armature/armature_event.hpp"
#include "game/game.hpp"
#include "game/play/state.hpp"

namespace q::play {

// The member an armature event callback is bound to: an index into the
// cast, or none for youko_block.
using CastEventOwner = std::optional<std::size_t>;

// The cast's armature event callback.
void on_cast_event(Game& game, CastEventOwner owner, NodeHandle node, const ArmatureEvent& event);

// The check at youko_block's "special_check_cff".
void check_cff(Game& game);
void on_cast_special(Game& game, std::size_t index);
// The Call that runs on_cast_special for the member.
Action make_special_call(Game& game, std::size_t index);
void cff_missed(Game& game, std::size_t index);
void start_special_mode(Game& game);

}  // namespace q::play
