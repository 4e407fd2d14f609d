#include "node/node_draw.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "node/charmap_draw.hpp"
#include "node/package_pictures.hpp"

namespace q {

namespace {

constexpr QuadPoints kNoTextureCoordinates{};

QuadColors same_color(const Rgba& color) {
  return {color, color, color, color};
}

// The textures of the package pictures looked up during one tree drawing,
// by name. Within one drawing the texture cache only grows and no picture's
// filter changes, so a second lookup of a name would give the same texture
// and change nothing: it is answered here without hashing the name (the
// sprites of one sheet share one name, which is then found by its address).
class PictureTextures {
 public:
  // Inline for the usual case, a name just looked up again.
  LoadedTexture get(const DrawContext& context, const SharedName& name) {
    if (name && count_ > 0 && same_name(seen_[last_].name, *name)) return seen_[last_].loaded;
    return find_or_load(context, name);
  }

 private:
  LoadedTexture find_or_load(const DrawContext& context, const SharedName& name) {
    if (!name) return LoadedTexture{};
    for (std::size_t i = 0; i < count_; ++i) {
      if (same_name(seen_[i].name, *name)) {
        last_ = i;
        return seen_[i].loaded;
      }
    }
    const LoadedTexture loaded =
        load_texture_by_name(context.texture_cache, context.sprite_batch, PackagePictures(context.assets), name);
    last_ = next_;
    seen_[next_] = Seen{name.get(), loaded};
    next_ = (next_ + 1) % seen_.size();
    count_ = std::min(count_ + 1, seen_.size());
    return loaded;
  }

  struct Seen {
    // Kept alive by its node, which lives throughout the drawing.
    const std::string* name = nullptr;
    LoadedTexture loaded;
  };

  static bool same_name(const std::string* seen, const std::string& name) { return seen == &name || *seen == name; }

  std::array<Seen, 8> seen_{};
  std::size_t count_ = 0;
  std::size_t next_ = 0;
  std::size_t last_ = 0;
};

// The draw colours of the last two distinct nodes' colour and opacity
// asked about, kept with the bytes they were made from: nodes drawn one
// after the other mostly share one of a few colours and opacities, and then
// the divisions are not made again.
class DrawColors {
 public:
  Rgba of(const Node& node) {
    const std::array<std::uint8_t, 4> bytes{node.displayed_color.r, node.displayed_color.g, node.displayed_color.b,
                                            node.displayed_opacity};
    if (known_[0] && bytes == bytes_[0]) return colors_[0];
    if (known_[1] && bytes == bytes_[1]) return colors_[1];
    // The newer one is kept first.
    known_[1] = known_[0];
    bytes_[1] = bytes_[0];
    colors_[1] = colors_[0];
    known_[0] = true;
    bytes_[0] = bytes;
    colors_[0] = node_draw_color(node);
    return colors_[0];
  }

 private:
  std::array<bool, 2> known_{};
  std::array<std::array<std::uint8_t, 4>, 2> bytes_{};
  std::array<Rgba, 2> colors_{};
};

// A child in drawing order: its node (null when stale) and its sort key,
// the z-order in the high half, offset so that unsigned order is signed
// order (kZeroZ is z-order 0), and the serial in the low half, so that key
// order is (z-order, serial) order. Stale children sort as z-order 0,
// serial 0.
struct OrderedChild {
  std::uint64_t key = 0;
  const Node* node = nullptr;
};

constexpr std::uint32_t kZeroZ = 0x80000000u;

// The high half of a key.
std::uint32_t key_z(std::uint64_t key) {
  return static_cast<std::uint32_t>(key >> 32);
}

// The state of one tree drawing: the children lists of the nodes being
// drawn, one after the other in one buffer (each node's list is taken off
// when its drawing ends), and the buffer the sort works in.
struct DrawPass {
  const DrawContext& context;
  std::vector<OrderedChild> children;
  std::vector<OrderedChild> sort_buffer;
  PictureTextures pictures;
  DrawColors colors;
};

// Short lists take an insertion sort, stable by key.
void insertion_sort_children(OrderedChild* first, std::size_t n) {
  for (std::size_t i = 1; i < n; ++i) {
    const OrderedChild moving = first[i];
    std::size_t j = i;
    for (; j > 0 && first[j - 1].key > moving.key; --j) first[j] = first[j - 1];
    first[j] = moving;
  }
}

// Stable sort of the list by key. `varying` has the bits in which some keys
// differ; one least significant byte first radix pass is made per byte
// that varies.
void sort_children(OrderedChild* first, std::size_t n, std::uint64_t varying, std::vector<OrderedChild>& buffer) {
  buffer.resize(n);
  OrderedChild* from_list = first;
  OrderedChild* to_list = buffer.data();
  for (unsigned shift = 0; shift < 64; shift += 8) {
    if (((varying >> shift) & 0xff) == 0) continue;
    std::array<std::uint32_t, 256> starts{};
    for (std::size_t i = 0; i < n; ++i) ++starts[(from_list[i].key >> shift) & 0xff];
    std::uint32_t position = 0;
    for (std::uint32_t& start : starts) {
      const std::uint32_t count = start;
      start = position;
      position += count;
    }
    for (std::size_t i = 0; i < n; ++i) to_list[starts[(from_list[i].key >> shift) & 0xff]++] = from_list[i];
    std::swap(from_list, to_list);
  }
  if (from_list != first) std::copy(from_list, from_list + n, first);
}

// Stable sort by z-order alone, for a list in serial order whose z-orders
// lie within 256 of the lowest: one counting pass on the z-order above the
// lowest.
void sort_children_by_z(OrderedChild* first, std::size_t n, std::uint32_t lowest_z, std::vector<OrderedChild>& buffer) {
  buffer.assign(first, first + n);
  std::array<std::uint32_t, 256> starts{};
  for (const OrderedChild& child : buffer) ++starts[key_z(child.key) - lowest_z];
  std::uint32_t position = 0;
  for (std::uint32_t& start : starts) {
    const std::uint32_t count = start;
    start = position;
    position += count;
  }
  for (const OrderedChild& child : buffer) first[starts[key_z(child.key) - lowest_z]++] = child;
}

// Appends the node's children in drawing order (stable by z-order, then
// serial) and returns the position of the first live one with a z-order
// >= 0: those before it draw before the node's content.
std::size_t push_drawing_order(DrawPass& pass, const Node& node) {
  std::vector<OrderedChild>& children = pass.children;
  const std::size_t from = children.size();
  if (node.children.empty()) return from;
  // Each child is read once, for its key. On the way: whether the list is
  // in key order already; whether it is in serial order (children are
  // attached with growing serials), so that a stable sort by z-order alone
  // is enough; the range of the z-orders.
  bool sorted = true;
  bool serials_grow = true;
  std::uint32_t lowest_z = kZeroZ;
  std::uint32_t highest_z = kZeroZ;
  std::uint64_t previous = 0;
  for (const NodeHandle& handle : node.children) {
    const Node* child = pass.context.nodes.resolve(handle);
    std::uint64_t key = std::uint64_t{kZeroZ} << 32;
    if (child != nullptr) {
      key = (std::uint64_t{static_cast<std::uint32_t>(child->z_order) ^ kZeroZ} << 32) | child->serial;
    }
    const std::uint32_t z = key_z(key);
    lowest_z = std::min(lowest_z, z);
    highest_z = std::max(highest_z, z);
    if (children.size() > from) {
      sorted = sorted && previous <= key;
      serials_grow = serials_grow && static_cast<std::uint32_t>(previous) <= static_cast<std::uint32_t>(key);
    }
    previous = key;
    children.push_back(OrderedChild{key, child});
  }
  OrderedChild* first = children.data() + from;
  const std::size_t n = children.size() - from;
  if (!sorted) {
    if (n <= 32) {
      insertion_sort_children(first, n);
    } else if (serials_grow && highest_z - lowest_z < 256) {
      sort_children_by_z(first, n, lowest_z, pass.sort_buffer);
    } else {
      // The z-orders above the lowest, so that few bytes of the keys vary.
      const std::uint64_t lowest = std::uint64_t{lowest_z} << 32;
      std::uint64_t varying = 0;
      for (std::size_t i = 0; i < n; ++i) {
        first[i].key -= lowest;
        varying |= first[0].key ^ first[i].key;
      }
      sort_children(first, n, serials_grow ? varying & ~std::uint64_t{0xffffffff} : varying, pass.sort_buffer);
      for (std::size_t i = 0; i < n; ++i) first[i].key += lowest;
    }
  }
  // The first live child of z-order >= 0, found by its key.
  for (std::size_t i = from; i < children.size(); ++i) {
    if (children[i].node != nullptr && key_z(children[i].key) >= kZeroZ) return i;
  }
  return children.size();
}

void draw_subtree(DrawPass& pass, const Node* node, const AffineTransform& parent_world);
void draw_sprite_leaf(DrawPass& pass, const Node& node, const SpriteContent& content,
                      const AffineTransform& parent_world);

void draw_children(DrawPass& pass, std::size_t from, std::size_t to, const AffineTransform& world) {
  // The list may move while a child's own children are added after it.
  for (std::size_t i = from; i < to; ++i) {
    const Node* child = pass.children[i].node;
    // Visible Sprites without children, the commonest, take the short way.
    if (child != nullptr && child->visible && child->children.empty()) {
      if (const auto* sprite = std::get_if<SpriteContent>(&child->node_content)) {
        draw_sprite_leaf(pass, *child, *sprite, world);
        continue;
      }
    }
    draw_subtree(pass, child, world);
  }
}

void draw_clipped(DrawPass& pass, const ClippingNodeContent& clip, std::size_t from, std::size_t to,
                  const AffineTransform& world) {
  SpriteBatch& batch = pass.context.sprite_batch;
  const bool clipped = clip.stencil.has_value() && !clip.clipping_disabled;
  if (!clipped) {
    draw_children(pass, from, to, world);
    return;
  }
  // Inside all enclosing clips the stencil holds clip_depth: raise it where
  // the stencil node shows, draw the children only there, lower it again.
  // The stencil node is placed as if it were a child of the ClippingNode.
  const Node* stencil = pass.context.nodes.resolve(*clip.stencil);
  set_stencil_state(batch, StencilMode::Add, batch.clip_depth);
  draw_subtree(pass, stencil, world);
  flush_batch(batch);
  batch.clip_depth += 1;
  batch.stencil_mode = StencilMode::Draw;
  batch.stencil_ref = batch.clip_depth;
  draw_children(pass, from, to, world);
  set_stencil_state(batch, StencilMode::Remove, batch.clip_depth);
  draw_subtree(pass, stencil, world);
  flush_batch(batch);
  batch.clip_depth = std::max(batch.clip_depth - 1, 0);
  batch.stencil_mode = StencilMode::Draw;
  batch.stencil_ref = batch.clip_depth;
}

// The texture of a sprite's source; named pictures through the pass's
// lookups when there is a pass.
LoadedTexture sprite_texture(const DrawContext& context, PictureTextures* pictures, const TextureSource& source) {
  if (pictures != nullptr) {
    if (const SharedName* name = texture_source_name(source)) return pictures->get(context, *name);
  }
  return load_texture(context.texture_cache, context.sprite_batch, context.assets, source);
}

// The quad of a Sprite content whose texture is known: the corners of
// `local` through `world`, showing `part` of the picture. Always inline into
// the short way of childless sprites.
[[gnu::always_inline]] inline void queue_textured_quad(SpriteBatch& batch, const LoadedTexture& loaded,
                                                       const SpriteContent& content, const AffineTransform& world,
                                                       const Rgba& color, const QuadRect& local, const QuadRect& part) {
  const float tw = loaded.width;
  const float th = loaded.height;
  const Rect& r = content.rect;
  // The fractions at the left and right, bottom and top edges.
  const float fx0 = content.flip_x ? 1.0f - part.x0 : part.x0;
  const float fx1 = content.flip_x ? 1.0f - part.x1 : part.x1;
  const float fy0 = content.flip_y ? 1.0f - part.y0 : part.y0;
  const float fy1 = content.flip_y ? 1.0f - part.y1 : part.y1;
  // Bottom-left, bottom-right, top-left, top-right.
  QuadPoints uvs;
  if (content.rotated) {
    // Stored a quarter turn clockwise: rect.height wide, rect.width tall.
    const float u0 = (r.x + r.height * fy0) / tw;
    const float u1 = (r.x + r.height * fy1) / tw;
    const float v0 = (r.y + r.width * fx0) / th;
    const float v1 = (r.y + r.width * fx1) / th;
    uvs = {Vec2{u0, v0}, Vec2{u0, v1}, Vec2{u1, v0}, Vec2{u1, v1}};
  } else {
    const float u0 = (r.x + r.width * fx0) / tw;
    const float u1 = (r.x + r.width * fx1) / tw;
    const float v0 = (r.y + r.height * (1.0f - fy0)) / th;
    const float v1 = (r.y + r.height * (1.0f - fy1)) / th;
    uvs = {Vec2{u0, v0}, Vec2{u1, v0}, Vec2{u0, v1}, Vec2{u1, v1}};
  }
  const QuadPoints positions = transform_quad_corners(
      {Vec2{local.x0, local.y0}, Vec2{local.x1, local.y0}, Vec2{local.x0, local.y1}, Vec2{local.x1, local.y1}}, world);
  queue_quad(batch, loaded.texture, positions, uvs, same_color(color));
}

void queue_sprite_quad(const DrawContext& context, PictureTextures* pictures, const SpriteContent& content,
                       const AffineTransform& world, const Rgba& color, const QuadRect& local, const QuadRect& part) {
  if (!has_texture_source(content.texture_source)) {
    const QuadPoints positions = transform_quad_corners(
        {Vec2{local.x0, local.y0}, Vec2{local.x1, local.y0}, Vec2{local.x0, local.y1}, Vec2{local.x1, local.y1}},
        world);
    queue_quad(context.sprite_batch, GpuTexture{}, positions, kNoTextureCoordinates, same_color(color));
    return;
  }
  const LoadedTexture loaded = sprite_texture(context, pictures, content.texture_source);
  if (!loaded.texture) return;
  queue_textured_quad(context.sprite_batch, loaded, content, world, color, local, part);
}

// The local rectangle of a whole Sprite: half its pixel size, placed at its
// offset.
QuadRect whole_sprite_rect(const SpriteContent& content) {
  const float ox = content.offset_position.x;
  const float oy = content.offset_position.y;
  return QuadRect{ox, oy, ox + content.rect.width / 2.0f, oy + content.rect.height / 2.0f};
}

void queue_sprite(const DrawContext& context, PictureTextures* pictures, const SpriteContent& content,
                  const AffineTransform& world, const Rgba& color) {
  queue_sprite_quad(context, pictures, content, world, color, whole_sprite_rect(content), kWholePicture);
}

// What draw_subtree does for a visible Sprite without children, with the
// picture of a named source looked up and its quad made in place.
void draw_sprite_leaf(DrawPass& pass, const Node& node, const SpriteContent& content,
                      const AffineTransform& parent_world) {
  const AffineTransform world = compose(parent_world, node_to_parent_transform(node));
  const Rgba color = pass.colors.of(node);
  const SharedName* name = texture_source_name(content.texture_source);
  if (name == nullptr) {
    queue_sprite(pass.context, &pass.pictures, content, world, color);
    return;
  }
  const LoadedTexture loaded = pass.pictures.get(pass.context, *name);
  if (!loaded.texture) return;
  queue_textured_quad(pass.context.sprite_batch, loaded, content, world, color, whole_sprite_rect(content),
                      kWholePicture);
}

void queue_sprite_part(const DrawContext& context, PictureTextures* pictures, const SpriteContent& content,
                       const AffineTransform& world, const Rgba& color, const QuadRect& part) {
  const float ox = content.offset_position.x;
  const float oy = content.offset_position.y;
  const float w = content.rect.width / 2.0f;
  const float h = content.rect.height / 2.0f;
  queue_sprite_quad(context, pictures, content, world, color,
                    QuadRect{part.x0 * w + ox, part.y0 * h + oy, part.x1 * w + ox, part.y1 * h + oy}, part);
}

void queue_nine_slice(const DrawContext& context, PictureTextures* pictures, const NineSliceSpriteContent& content,
                      const AffineTransform& world, float width, float height, const Rgba& color) {
  const float full_width = content.full_size.width;
  const float full_height = content.full_size.height;
  if (!(full_width > 0.0f) || !(full_height > 0.0f)) return;
  const Rect& inner = content.inner_rect;
  const float left = inner.x;
  const float right = full_width - inner.x - inner.width;
  const float top = inner.y;  // y counts from the picture's top
  const float bottom = full_height - inner.y - inner.height;
  const float x2 = std::max(left, width - right);
  const float y2 = std::max(bottom, height - top);
  const float column_edges[4] = {0.0f, left, x2, x2 + right};
  const float row_edges[4] = {0.0f, bottom, y2, y2 + top};
  const float column_parts[4] = {0.0f, left / full_width, (left + inner.width) / full_width, 1.0f};
  const float row_parts[4] = {0.0f, bottom / full_height, (bottom + inner.height) / full_height, 1.0f};
  // The quads do not use the trim offset, so the content is drawn as it is.
  for (int column = 0; column < 3; ++column) {
    for (int row = 0; row < 3; ++row) {
      queue_sprite_quad(context, pictures, content.sprite, world, color,
                        QuadRect{column_edges[column], row_edges[row], column_edges[column + 1], row_edges[row + 1]},
                        QuadRect{column_parts[column], row_parts[row], column_parts[column + 1], row_parts[row + 1]});
    }
  }
}

void draw_color_layer(const DrawContext& context, const Node& node, const ColorLayerContent& layer,
                      const AffineTransform& world) {
  const float w = node.content_size.width;
  const float h = node.content_size.height;
  const QuadPoints corners{Vec2{0, 0}, Vec2{w, 0}, Vec2{0, h}, Vec2{w, h}};
  const Rgba rgb{node.displayed_color.r / 255.0f, node.displayed_color.g / 255.0f, node.displayed_color.b / 255.0f,
                 1.0f};
  const float opacity = node.displayed_opacity / 255.0f;
  queue_quad(context.sprite_batch, GpuTexture{}, transform_quad_corners(corners, world), kNoTextureCoordinates,
             quad_vertex_colors(layer.corner_colors, opacity, rgb));
}

void draw_triangles(const DrawContext& context, const Node& node, const TriangleListContent& list,
                    const AffineTransform& world) {
  const float red = node.displayed_color.r / 255.0f;
  const float green = node.displayed_color.g / 255.0f;
  const float blue = node.displayed_color.b / 255.0f;
  const float opacity = node.displayed_opacity / 255.0f;
  for (const Triangle& triangle : list.triangles) {
    const float alpha = triangle.color.a * opacity;
    const Rgba color{triangle.color.r * red * alpha, triangle.color.g * green * alpha, triangle.color.b * blue * alpha,
                     alpha};
    // The quad's second triangle (p2, p1, p2) is empty.
    const QuadPoints corners{triangle.points[0], triangle.points[1], triangle.points[2], triangle.points[2]};
    queue_quad(context.sprite_batch, GpuTexture{}, transform_quad_corners(corners, world), kNoTextureCoordinates,
               same_color(color));
  }
}

void draw_content(DrawPass& pass, const Node& node, const AffineTransform& world, const Rgba& color) {
  const DrawContext& context = pass.context;
  switch (node_kind(node.node_content)) {
    case NodeKind::Sprite:
      queue_sprite(context, &pass.pictures, std::get<SpriteContent>(node.node_content), world, color);
      break;
    case NodeKind::ColorLayer:
      draw_color_layer(context, node, std::get<ColorLayerContent>(node.node_content), world);
      break;
    case NodeKind::CharMapLabel:
      draw_charmap_label(context, std::get<CharMapLabelContent>(node.node_content), world, color);
      break;
    case NodeKind::ProgressSprite: {
      const auto& progress = std::get<ProgressSpriteContent>(node.node_content);
      queue_sprite_part(context, &pass.pictures, progress.sprite, world, color, progress_part(progress));
      break;
    }
    case NodeKind::NineSliceSprite:
      queue_nine_slice(context, &pass.pictures, std::get<NineSliceSpriteContent>(node.node_content), world,
                       node.content_size.width, node.content_size.height, color);
      break;
    case NodeKind::TriangleList:
      draw_triangles(context, node, std::get<TriangleListContent>(node.node_content), world);
      break;
    case NodeKind::ArmatureNode: {
      if (context.draw_armature) context.draw_armature(context, node, world, color);
      break;
    }
    case NodeKind::Empty:
    case NodeKind::BitmapLabel:  // its glyphs are child Sprites
    case NodeKind::Menu:
    case NodeKind::Button:
    case NodeKind::ClippingNode:
      break;
  }
}

// One axis of a progress part: the shown length grows with t about the
// midpoint and is kept inside 0..1.
std::pair<float, float> progress_axis(float midpoint, float change_rate, float t) {
  const float f = (1.0f - change_rate) + change_rate * t;
  float lo = midpoint - f / 2.0f;
  float hi = midpoint + f / 2.0f;
  if (lo < 0.0f) {
    hi = hi - lo;
    lo = 0.0f;
  }
  if (hi > 1.0f) {
    lo = lo - (hi - 1.0f);
    hi = 1.0f;
  }
  return {lo, hi};
}

void draw_subtree(DrawPass& pass, const Node* node, const AffineTransform& parent_world) {
  if (node == nullptr || !node->visible) return;
  const AffineTransform world = compose(parent_world, node_to_parent_transform(*node));
  const Rgba color = pass.colors.of(*node);
  const auto* clip = std::get_if<ClippingNodeContent>(&node->node_content);
  if (clip == nullptr && node->children.empty()) {
    draw_content(pass, *node, world, color);
    return;
  }
  const std::size_t from = pass.children.size();
  const std::size_t split = push_drawing_order(pass, *node);
  const std::size_t to = pass.children.size();
  if (clip != nullptr) {
    draw_clipped(pass, *clip, from, to, world);
  } else {
    draw_children(pass, from, split, world);
    draw_content(pass, *node, world, color);
    draw_children(pass, split, to, world);
  }
  pass.children.resize(from);
}

}  // namespace

LoadedTexture load_texture(TextureCache& cache, SpriteBatch& batch, const AssetStore& store,
                           const TextureSource& source) {
  if (const auto* name = std::get_if<SharedName>(&source)) {
    return load_texture_by_name(cache, batch, PackagePictures(store), *name);
  }
  const auto* image = std::get_if<std::shared_ptr<NodeImage>>(&source);
  if (image == nullptr || !*image) return LoadedTexture{};
  NodeImage& own = **image;
  if (own.texture.texture) return own.texture;
  // The batch deletes the texture once the image is gone.
  own.texture = upload_owned_texture(batch, *image, own.pixels, own.width, own.height);
  return own.texture;
}

Rgba node_draw_color(const Node& node) {
  const float opacity = node.displayed_opacity / 255.0f;
  return Rgba{node.displayed_color.r / 255.0f * opacity, node.displayed_color.g / 255.0f * opacity,
              node.displayed_color.b / 255.0f * opacity, opacity};
}

void draw_node_tree(const DrawContext& context, NodeHandle handle, const AffineTransform& parent_world) {
  // Drawing inserts no nodes, so node pointers stay valid throughout.
  DrawPass pass{context, {}, {}, {}, {}};
  // Every node is in one child list, so the lists along any path fit.
  pass.children.reserve(context.nodes.slots.size());
  draw_subtree(pass, context.nodes.resolve(handle), parent_world);
}

QuadPoints transform_quad_corners(const QuadPoints& corners, const AffineTransform& world) {
  QuadPoints out;
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const Vec2 p = corners[i];
    out[i] = Vec2{world.a * p.x + world.c * p.y + world.tx, world.b * p.x + world.d * p.y + world.ty};
  }
  return out;
}

QuadColors quad_vertex_colors(const std::array<Color4, 4>& corners, float opacity, const Rgba& node_color) {
  QuadColors out;
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const Color4& c = corners[i];
    const float alpha = c.a / 255.0f * opacity;
    out[i] = Rgba{c.r / 255.0f * node_color.r * alpha, c.g / 255.0f * node_color.g * alpha,
                  c.b / 255.0f * node_color.b * alpha, alpha};
  }
  return out;
}

void draw_quad(const DrawContext& context, const SpriteContent& content, const AffineTransform& world,
               const Rgba& color, const QuadRect& local, const QuadRect& part) {
  queue_sprite_quad(context, nullptr, content, world, color, local, part);
}

void draw_sprite(const DrawContext& context, const SpriteContent& content, const AffineTransform& world,
                 const Rgba& color) {
  queue_sprite(context, nullptr, content, world, color);
}

void draw_sprite_part(const DrawContext& context, const SpriteContent& content, const AffineTransform& world,
                      const Rgba& color, const QuadRect& part) {
  queue_sprite_part(context, nullptr, content, world, color, part);
}

void draw_nine_slice(const DrawContext& context, const NineSliceSpriteContent& content, const AffineTransform& world,
                     float width, float height, const Rgba& color) {
  queue_nine_slice(context, nullptr, content, world, width, height, color);
}

QuadRect progress_part(const ProgressSpriteContent& content) {
  const float t = std::clamp(content.percentage / 100.0f, 0.0f, 1.0f);
  const auto [x0, x1] = progress_axis(content.midpoint.x, content.change_rate.x, t);
  const auto [y0, y1] = progress_axis(content.midpoint.y, content.change_rate.y, t);
  return QuadRect{x0, y0, x1, y1};
}

void draw_charmap_label(const DrawContext& context, const CharMapLabelContent& content, const AffineTransform& world,
                        const Rgba& color) {
  draw_charmap_label_cells(context, content, world, color);
}

}  // namespace q
