#pragma once
// The run's scene graph, built once when loading is complete: sky and
// backgrounds, fireworks layers, effect layer, world layer with the flyer,
// the cast's armatures and the launch site, launch meter, HUD, pause button
// and pause/result menu. Serials follow the order of the steps, so siblings
// of equal z-order draw in that order.
#include <cstdint>
#include <string_view>
#include <vector>

#include "game/game.hpp"
#include "game/play/state.hpp"

namespace q::play {

// Builds the scene under play_root and stores its handles and records in
// the run. The skin is read once, at the start.
void build_play_scene(Game& game);

// n Sprites of the frame, tile i at (i x w, y) with anchor (0.5, 0), w the
// frame's content width, attached with tags first_tag + i and the z-order.
std::vector<NodeHandle> add_tile_row(Game& game, NodeHandle parent, std::string_view frame, std::int32_t count, float y,
                                     std::int32_t z_order, std::int32_t first_tag);

// The hidden outer node (tagged character_tag(id)) holding the armature's node, and the
// member's record with its start values. Unattached.
CastMember make_armature_node(Game& game, std::string_view armature_name, std::uint8_t slot, std::uint32_t id);

}  // namespace q::play
