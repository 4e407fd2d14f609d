#pragma once
// The run's scenery by skin: rows of tiles and single decorations in a near
// and a far holder, and their parallax placing for a distance and height.
#include <cstdint>
#include <string_view>
#include <vector>

#include "game/game.hpp"
#include "game/play/state.hpp"

namespace q::play {

// Two Sprites of the frame, mirrored (scale x -1), z-order 1, at (0, y1 + h)
// and (700, y2 + h) with h the first one's content height.
NodePair add_cloud_layer(Game& game, NodeHandle parent, std::string_view frame, float y1, float y2, std::int32_t tag1,
                         std::int32_t tag2);
// Two Sprites of the frame, z-order 1, at (x1, y + h) and (x2, y + h).
NodePair add_cloud_pair(Game& game, NodeHandle parent, std::string_view frame, float x1, float x2, float y,
                        std::int32_t tag1, std::int32_t tag2);

// The nodes the layers hang under: the two holders (filled here and then
// attached, kNoTag and z-order 0, under the two backgrounds) and the two
// full-screen backgrounds, which take the ground strip and the sky picture.
struct BackgroundHolders {
  NodeHandle near_holder;
  NodeHandle far_holder;
  NodeHandle near_background;
  NodeHandle far_background;
};

// Builds the skin's layers and stores them as the run's background_layers.
void build_play_backgrounds(Game& game, const BackgroundHolders& holders, Skin skin);

// Places the stored layers for the distance d and the height h; nothing
// before the build. The beach object of "last_summer" may draw from the
// generator.
void scroll_play_backgrounds(Game& game, float d, float h);

// v - trunc(v).
float frac(float v);

}  // namespace q::play
