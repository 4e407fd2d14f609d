#pragma once
// The gallery table as the Game's table of achievements: which contents are
// earned, recording one, and the earned contents' ids.
#include <cstdint>
#include <vector>

#include "game/game.hpp"

namespace q {

// Whether the first content with the id has a code of two bytes or more that
// "achievement_cache" lists; false for an id without a content.
bool is_achievement_unlocked(const Game& game, std::int32_t id);

// Appends the code of the first content with the id to "achievement_cache"
// (writing the save file) unless it is shorter than two bytes or listed.
void unlock_achievement(Game& game, std::int32_t id);

// The ids of the earned records, in table order (a shared id once per record).
std::vector<std::int32_t> earned_content_ids(const Game& game);

}  // namespace q
