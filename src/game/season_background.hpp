#pragma once
// The slowly scrolling landscape behind the options, the gallery and the
// gallery pages, in the look of the selected skin.
#include <cstdint>
#include <string_view>
#include <vector>

#include "assets/asset_store.hpp"
#include "game/game.hpp"
#include "game/season_layers.hpp"
#include "node/node_arena.hpp"

namespace q {

// Builds the layers of the selected skin (2 "firework_show", 1
// "last_summer", any other "way_to_school") under a new root that covers
// the screen and attaches the root to `parent` with tag -1 and `z_order`.
SeasonBackground build_season_background(Game& game, NodeHandle parent, std::int32_t z_order);

// Moves the tiles to the positions of the phase (x only, each made visible);
// entries beyond the list and stale handles are skipped.
void scroll_season_background(NodeArena& arena, const SeasonBackground& background, float phase);

// The phase after one step: 0.16666667 more, back to 0 from 1e8 on (or when
// it is not a number).
float next_season_phase(float phase);

// A ColorLayer of `size` whose top corners have `top` and bottom corners
// `bottom`, lower-left corner at (0, 0), attached to `parent` with tag 10
// and z-order -1.
void add_gradient_layer(NodeArena& arena, Size2 size, NodeHandle parent, Color4 top, Color4 bottom);

// `count` Sprites of the frame side by side (anchor (0.5, 0), tile i at
// x = i x the frame's content width, y as given), attached to `parent` with
// tags first_tag + i and `z_order`, and appended to `tiles`.
void add_sprite_row(NodeArena& arena, const AssetStore& store, NodeHandle parent, std::string_view frame_name,
                    int count, float y, std::int32_t z_order, std::int32_t first_tag, std::vector<NodeHandle>& tiles);

}  // namespace q
