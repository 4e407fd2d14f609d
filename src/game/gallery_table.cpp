/*
 * Hands the Game's save store and gallery table to the three-argument overloads, so same-named
 * calls here don't recurse.
 */
#include "game/gallery_table.hpp"

#include "data/save_store.hpp"

namespace q {

bool is_achievement_unlocked(const Game& game, std::int32_t id) {
  return is_achievement_unlocked(game.save_store, game.gallery_table, id);
}

void unlock_achievement(Game& game, std::int32_t id) {
  unlock_achievement(game.save_store, game.gallery_table, id);
}

std::vector<std::int32_t> earned_content_ids(const Game& game) {
  std::vector<std::int32_t> ids;
  for (const GalleryContent& content : game.gallery_table) {
    // Tested by id, not record: records sharing an id are listed or left out together.
    if (is_achievement_unlocked(game, content.id)) ids.push_back(content.id);
  }
  return ids;
}

}  // namespace q
