#pragma once
// Drawing a node tree through the sprite batch: drawing order with the z
// split, stencil clipping of ClippingNodes, and the quads of each content.
#include <array>

#include "assets/asset_store.hpp"
#include "node/affine_transform.hpp"
#include "node/node_arena.hpp"
#include "node/node_content.hpp"
#include "render/sprite_batch.hpp"
#include "render/texture_cache.hpp"

namespace q {

struct DrawContext;
// Draws an ArmatureNode's armature: world transform and node colour as for
// every content.
using ArmatureDrawer = void (*)(const Armature& armature, const DrawContext& context, const AffineTransform& world,
                                const Rgba& color);

// What the tree drawing and every content drawer work with.
struct DrawContext {
  const NodeArena& nodes;
  const AssetStore& assets;
  SpriteBatch& sprite_batch;
  TextureCache& texture_cache;
  // Given by the armature layer; without it armatures draw nothing.
  ArmatureDrawer armature_drawer = nullptr;
};

// A local rectangle x0, y0 (bottom left) to x1, y1 (top right), or the part
// of a picture in fractions of it (0 at its left and bottom edges).
struct QuadRect {
  float x0 = 0.0f;
  float y0 = 0.0f;
  float x1 = 0.0f;
  float y1 = 0.0f;

  friend bool operator==(const QuadRect&, const QuadRect&) = default;
};

inline constexpr QuadRect kWholePicture{0.0f, 0.0f, 1.0f, 1.0f};

// The texture of a named picture (through the cache) or of a node's own
// image (made on its first draw, deleted by the batch once the image is
// dropped). Never called with an absent source; it would give no texture.
LoadedTexture load_texture(TextureCache& cache, SpriteBatch& batch, const AssetStore& store,
                           const TextureSource& source);

// Draws the node and its subtree; `parent_world` maps the parent's space to
// the screen. A hidden or stale node draws nothing, nor does its subtree.
void draw_node_tree(const DrawContext& context, NodeHandle node, const AffineTransform& parent_world);

// The node colour as drawn: displayed colour times displayed opacity, and
// the opacity, all in 0..1.
Rgba node_draw_color(const Node& node);

// One quad of a Sprite content: the local rectangle through `world`, showing
// `part` of the content's picture (flips and rotation applied). Without a
// texture source a quad in `color`; with a source that gives no texture,
// nothing.
void draw_quad(const DrawContext& context, const SpriteContent& content, const AffineTransform& world,
               const Rgba& color, const QuadRect& local, const QuadRect& part);
// The whole picture at half its pixel size, placed at the content's offset.
void draw_sprite(const DrawContext& context, const SpriteContent& content, const AffineTransform& world,
                 const Rgba& color);
// A fraction of the picture (a progress bar).
void draw_sprite_part(const DrawContext& context, const SpriteContent& content, const AffineTransform& world,
                      const Rgba& color, const QuadRect& part);
// Nine quads: the borders keep their size, the middle column and row
// stretch to width x height.
void draw_nine_slice(const DrawContext& context, const NineSliceSpriteContent& content, const AffineTransform& world,
                     float width, float height, const Rgba& color);

// The part of a ProgressSprite's picture that its percentage shows.
QuadRect progress_part(const ProgressSpriteContent& content);

// Corner colours in bytes, with the node opacity o and colour (r, g, b) in
// 0..1, as premultiplied vertex colours; the corner order is kept.
QuadColors quad_vertex_colors(const std::array<Color4, 4>& corners, float opacity, const Rgba& node_color);

QuadPoints transform_quad_corners(const QuadPoints& corners, const AffineTransform& world);

void draw_charmap_label(const DrawContext& context, const CharMapLabelContent& content, const AffineTransform& world,
                        const Rgba& color);

}  // namespace q
