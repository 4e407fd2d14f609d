#pragma once
// The run's scene: entering it, the loading wait, the start of a normal run
// with its opening zoom, and the per-step update. enter_play_scene,
// init_tutorial and update_play_scene are in the run's entry header
// (play/entry.hpp).
#include <cstdint>
#include <vector>

#include "game/game.hpp"
#include "game/play/state.hpp"

namespace q::play {

// Builds the scene and starts a normal run: the record labels, the opening
// zoom, the start state 0.5 s later and the dipping target arrow.
void start_new_game(Game& game);
// The opening zoom: play_root scaled 20-fold on the launch site, easing
// back to 1 over 0.4 s.
void start_zoom_intro(Game& game);
// The Call that ends the opening: the launch meter starts.
void enter_start_state(Game& game, NodeHandle node);

// For each tag from first to last, the first child of the parent bearing it;
// tags no child bears are skipped; nothing for a stale parent.
std::vector<NodeHandle> children_by_tag_range(Game& game, NodeHandle parent, std::int32_t first, std::int32_t last);

}  // namespace q::play
