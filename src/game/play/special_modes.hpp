#pragma once
// The CFF that youko's block can grant and the start of the special modes:
// the check, the special, the missed window and start_special_mode.
// on_cast_event is declared with the cast's records (play_cast.hpp).
#include <cstddef>

#include "game/game.hpp"

namespace q::play {

// The check at youko_block's "special_check_cff".
void check_cff(Game& game);
void on_cast_special(Game& game, std::size_t index);
// The Call that runs on_cast_special for the member.
Action make_special_call(Game& game, std::size_t index);
void cff_missed(Game& game, std::size_t index);
void start_special_mode(Game& game);

}  // namespace q::play
