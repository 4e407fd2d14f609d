#pragma once
// Builders of sprite-like nodes over the asset store. Each returns a new
// node that is in the arena but attached to nothing.
#include <optional>
#include <string_view>

#include "assets/asset_store.hpp"
#include "base/geometry.hpp"
#include "node/node_arena.hpp"

namespace q {

// A Sprite of the cached frame of that name; without such a frame a Sprite
// of size 0 x 0 that draws nothing.
NodeHandle sprite_from_frame(NodeArena& arena, const AssetStore& store, std::string_view frame_name);

// A Sprite showing the whole package picture of that name (the "hd/" variant
// preferred) at half its pixel size; without a readable picture a Sprite of
// size 0 x 0 that draws nothing.
NodeHandle sprite_from_image_file(NodeArena& arena, AssetStore& store, std::string_view picture_name);

// A NineSliceSprite of the frame of that name, else of the picture file of
// that name, sized width x height. Without an inner rectangle the middle
// third of the picture stretches.
NodeHandle make_nine_slice_sprite(NodeArena& arena, AssetStore& store, std::string_view name, std::optional<Rect> inner,
                                  float width, float height);

}  // namespace q
