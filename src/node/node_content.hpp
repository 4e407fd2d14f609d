#pragma once
// What a node shows: the NodeKind contents, the Sprite content shared by the
// three sprite-like kinds, and what a Sprite is textured from.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "assets/sprite_frame.hpp"
#include "base/color.hpp"
#include "base/geometry.hpp"
#include "node/node_handle.hpp"
#include "render/texture.hpp"

namespace q {

struct Armature;
struct BitmapFont;

// A picture owned by one node (a TrueType label's text): premultiplied RGBA8,
// 4 bytes per pixel, rows from the top. `texture` holds nothing until the
// node's first draw; the drawer makes it with this image as its owner.
struct NodeImage {
  std::vector<std::uint8_t> pixels;
  LoadedTexture texture;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Absent (nothing to texture), a named package picture, or the node's own
// image.
using TextureSource = std::variant<std::monostate, SharedName, std::shared_ptr<NodeImage>>;

inline bool has_texture_source(const TextureSource& source) {
  return !std::holds_alternative<std::monostate>(source);
}
// The picture name of a named source, else null.
inline const SharedName* texture_source_name(const TextureSource& source) {
  return std::get_if<SharedName>(&source);
}
// The own image of an image source, else null.
inline const std::shared_ptr<NodeImage>* texture_source_image(const TextureSource& source) {
  return std::get_if<std::shared_ptr<NodeImage>>(&source);
}

// The content of Sprite, ProgressSprite and NineSliceSprite nodes.
struct SpriteContent {
  TextureSource texture_source;
  // The frame last set with set_sprite_frame.
  std::shared_ptr<const SpriteFrame> sprite_frame;
  // The picture's part in texture pixels; width and height unrotated.
  Rect rect;
  // Lower-left corner of the drawn rectangle in the content box, logical units.
  Vec2 offset_position;
  // The frame's trim offset before flipping, logical units.
  Vec2 unflipped_offset;
  // Stored turned by a quarter turn in the texture.
  bool rotated = false;
  bool flip_x = false;
  bool flip_y = false;
};

enum class NodeKind : std::uint8_t {
  Empty = 0,
  Sprite = 1,
  ColorLayer = 2,
  BitmapLabel = 3,
  CharMapLabel = 4,
  ProgressSprite = 5,
  NineSliceSprite = 6,
  TriangleList = 7,
  Menu = 8,
  Button = 9,
  ClippingNode = 10,
  ArmatureNode = 11,
};

struct EmptyContent {};

struct ColorLayerContent {
  // Bottom-left, bottom-right, top-left, top-right.
  std::array<Color4, 4> corner_colors{};
};

// Where the rows of a text sit in its box; a stored byte may hold any other
// value, which acts as Right for bitmap labels and as Left for TrueType ones.
enum class TextAlignment : std::uint8_t { Left = 0, Center = 1, Right = 2 };

struct BitmapLabelContent {
  std::string text;
  std::shared_ptr<const BitmapFont> font;
  TextAlignment alignment = TextAlignment::Left;
};

struct CharMapLabelContent {
  std::string text;
  // Package name of the character image after the "hd/" rule; empty when the
  // package lacks it.
  SharedName image_name;
  float cell_width = 0.0f;
  float cell_height = 18.0f;
  std::uint32_t first_char = 0;
};

struct ProgressSpriteContent {
  SpriteContent sprite;
  Vec2 midpoint;
  Vec2 change_rate;
  // 0 to 100.
  float percentage = 0.0f;
};

struct NineSliceSpriteContent {
  SpriteContent sprite;
  // Size of the whole picture in logical units.
  Size2 full_size;
  // Logical units of the whole picture, x from its left edge, y down from its top.
  Rect inner_rect;
};

struct Triangle {
  std::array<Vec2, 3> points{};
  ColorF color;
};

struct TriangleListContent {
  std::vector<Triangle> triangles;
};

struct MenuContent {
  bool enabled = true;
};

struct ButtonContent {
  bool enabled = true;
  bool pressed = false;
};

struct ClippingNodeContent {
  bool clipping_disabled = false;
  // A node outside the tree, drawn only through this node and removed with it.
  std::optional<NodeHandle> stencil;
};

struct ArmatureNodeContent {
  // Owned by the node (the armature code creates it; nothing else keeps it).
  std::shared_ptr<Armature> armature;
};

// The alternatives are in NodeKind order, so index() is the kind.
using NodeContent =
    std::variant<EmptyContent, SpriteContent, ColorLayerContent, BitmapLabelContent, CharMapLabelContent,
                 ProgressSpriteContent, NineSliceSpriteContent, TriangleListContent, MenuContent, ButtonContent,
                 ClippingNodeContent, ArmatureNodeContent>;

inline NodeKind node_kind(const NodeContent& content) {
  return static_cast<NodeKind>(content.index());
}

// The SpriteContent of a Sprite, ProgressSprite or NineSliceSprite, else null.
SpriteContent* sprite_like_content(NodeContent& content);
const SpriteContent* sprite_like_content(const NodeContent& content);

// Fills the content from a frame (texture, rect, rotation, offsets; flips are
// kept) and returns the size the caller stores as the node's content size.
// A null frame changes nothing and gives 0 x 0.
Size2 set_sprite_frame(SpriteContent& content, std::shared_ptr<const SpriteFrame> frame);

// Places the trimmed picture centred in a box of the given size, moved by
// the (possibly flipped) trim offset.
void update_sprite_offset(SpriteContent& content, Size2 content_size);

}  // namespace q
