#pragma once
// Armatures in the node tree: the two nodes of one character (a hidden
// holder and the ArmatureNode sized to the skeleton's first pose) and the
// drawing of an armature bone by bone.
#include <cstdint>
#include <string_view>

#include "armature/armature.hpp"
#include "assets/asset_store.hpp"
#include "node/node_arena.hpp"
#include "node/node_draw.hpp"

namespace q {

struct ArmatureNodes {
  // Hidden, attached to nothing, tagged with the character's id.
  NodeHandle holder;
  // The ArmatureNode (an empty node when the armature is not cached), the
  // holder's child with tag 999 and z-order 1.
  NodeHandle armature;
};

// Builds the holder and its ArmatureNode with a fresh armature of the cached
// record of that name; the node's box, anchor and anchor offset come from
// the first key frames of the record's first movement.
ArmatureNodes make_armature_node(NodeArena& arena, const AssetStore& store, std::string_view armature_name,
                                 std::int32_t tag);

// What a display shows and where within its bone: the sprite content of the
// frame, the display's transform (position, skews as rotations, scale, the
// texture pivot of its image as anchor) and the content size.
struct BoneDisplaySprite {
  SpriteContent content;
  AffineTransform local;
  Size2 size;
};
BoneDisplaySprite bone_display_sprite(const ArmatureData& data, const DisplayData& display,
                                      std::shared_ptr<const SpriteFrame> frame);

// The bone's matrix from its summed pose: skews and scales in the armature
// convention (a = sx cos ky, b = sx sin ky, c = sy sin kx, d = sy cos kx).
AffineTransform bone_matrix(float x, float y, float skew_x, float skew_y, float scale_x, float scale_y);

// Bone indices in drawing order: by z, equal z in index order.
void sort_bones_by_z(const Armature& armature, std::vector<std::uint32_t>& order);

// Draws the bones in z order, each as the sprite of its display through
// world x bone matrix x display transform, tinted by the pose colour, the
// bone's tint and the node colour (premultiplied, 0..1).
void draw_armature(const Armature& armature, const DrawContext& context, const AffineTransform& world,
                   const Rgba& color);

}  // namespace q
