#include "node/node_draw.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "node/charmap_draw.hpp"
#include "node/package_pictures.hpp"

namespace q {

namespace {

constexpr QuadPoints kNoTextureCoordinates{};

// Four floats worked on at once. Each lane is plain single-precision
// arithmetic (never fused, as the build keeps multiplies and adds apart), so
// a lane gives the very value that the same operations give on one float.
using Lanes = float __attribute__((vector_size(16)));

// A vertex as two sets of lanes: x, y, u, v and the colour.
struct VertexLanes {
  Lanes place;
  Lanes color;
};
static_assert(sizeof(VertexLanes) == sizeof(Vertex));

// An affine transform as the lanes that map two points at once: (a, b, a, b),
// (c, d, c, d) and (tx, ty, tx, ty).
struct TransformLanes {
  Lanes ab;
  Lanes cd;
  Lanes t;
};

TransformLanes transform_lanes(const AffineTransform& w) {
  return {Lanes{w.a, w.b, w.a, w.b}, Lanes{w.c, w.d, w.c, w.d}, Lanes{w.tx, w.ty, w.tx, w.ty}};
}

// compose(outer, inner) on lanes, operation for operation.
TransformLanes compose_lanes(const TransformLanes& outer, const AffineTransform& inner) {
  return {outer.ab * inner.a + outer.cd * inner.b, outer.ab * inner.c + outer.cd * inner.d,
          outer.ab * inner.tx + outer.cd * inner.ty + outer.t};
}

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
  // Inline for the usual case, the very name object just looked up again.
  LoadedTexture get(const DrawContext& context, const SharedName& name) {
    if (name && name.get() == last_.name) return last_.loaded;
    return find_or_load(context, name);
  }

 private:
  LoadedTexture find_or_load(const DrawContext& context, const SharedName& name) {
    if (!name) return LoadedTexture{};
    for (std::size_t i = 0; i < count_; ++i) {
      if (same_name(seen_[i].name, *name)) {
        last_ = Seen{name.get(), seen_[i].loaded};
        return last_.loaded;
      }
    }
    const LoadedTexture loaded =
        load_texture_by_name(context.texture_cache, context.sprite_batch, PackagePictures(context.assets), name);
    last_ = Seen{name.get(), loaded};
    seen_[next_] = last_;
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
  // The name last asked about, as given, and its texture.
  Seen last_;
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

constexpr std::uint32_t kZeroZ = 0x80000000u;

// A child's sort key: the z-order in the high half, offset so that unsigned
// order is signed order (kZeroZ is z-order 0), and the serial in the low
// half, so that key order is (z-order, serial) order. Stale children sort as
// z-order 0, serial 0.
std::uint64_t child_key(const Node* child) {
  if (child == nullptr) return std::uint64_t{kZeroZ} << 32;
  return (std::uint64_t{static_cast<std::uint32_t>(child->z_order) ^ kZeroZ} << 32) | child->serial;
}

// The high half of a key.
std::uint32_t key_z(std::uint64_t key) {
  return static_cast<std::uint32_t>(key >> 32);
}

// A child while its list is sorted: its key and its position in the list.
struct SortEntry {
  std::uint64_t key = 0;
  std::uint32_t position = 0;
};

// An allocator whose vectors grow without writing the new elements, for
// lists that are written right after they grow.
template <typename T>
struct UnwrittenAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UnwrittenAllocator<U>;
  };
  using std::allocator<T>::allocator;
  template <typename U>
  void construct(U* place) noexcept {
    ::new (static_cast<void*>(place)) U;
  }
  template <typename U, typename... Args>
  void construct(U* place, Args&&... args) {
    ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
  }
};

using ChildList = std::vector<const Node*, UnwrittenAllocator<const Node*>>;

// The state of one tree drawing: the children of the nodes being drawn in
// drawing order (null when stale), one list after the other in one buffer
// (each node's list is taken off when its drawing ends), and what the sort
// works in when a drawing order has to be made again.
struct DrawPass {
  const DrawContext& context;
  ChildList children;
  std::vector<SortEntry> entries;
  std::vector<SortEntry> sort_buffer;
  PictureTextures pictures;
  DrawColors colors;
};

// Short lists take an insertion sort, stable by key.
void insertion_sort_entries(SortEntry* first, std::size_t n) {
  for (std::size_t i = 1; i < n; ++i) {
    const SortEntry moving = first[i];
    std::size_t j = i;
    for (; j > 0 && first[j - 1].key > moving.key; --j) first[j] = first[j - 1];
    first[j] = moving;
  }
}

// Stable sort of the list by key. `varying` has the bits in which some keys
// differ; one least significant byte first radix pass is made per byte
// that varies.
void radix_sort_entries(SortEntry* first, std::size_t n, std::uint64_t varying, std::vector<SortEntry>& buffer) {
  buffer.resize(n);
  SortEntry* from_list = first;
  SortEntry* to_list = buffer.data();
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
void sort_entries_by_z(SortEntry* first, std::size_t n, std::uint32_t lowest_z, std::vector<SortEntry>& buffer) {
  buffer.assign(first, first + n);
  std::array<std::uint32_t, 256> starts{};
  for (const SortEntry& entry : buffer) ++starts[key_z(entry.key) - lowest_z];
  std::uint32_t position = 0;
  for (std::uint32_t& start : starts) {
    const std::uint32_t count = start;
    start = position;
    position += count;
  }
  for (const SortEntry& entry : buffer) first[starts[key_z(entry.key) - lowest_z]++] = entry;
}

// Stable sort of the entries by key, in the cheapest way their keys allow.
void sort_entries(std::vector<SortEntry>& entries, std::vector<SortEntry>& buffer) {
  // Whether the list is in key order already; whether it is in serial order
  // (children are attached with growing serials), so that a stable sort by
  // z-order alone is enough; the range of the z-orders.
  bool sorted = true;
  bool serials_grow = true;
  std::uint32_t lowest_z = kZeroZ;
  std::uint32_t highest_z = kZeroZ;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::uint64_t key = entries[i].key;
    lowest_z = std::min(lowest_z, key_z(key));
    highest_z = std::max(highest_z, key_z(key));
    if (i > 0) {
      const std::uint64_t previous = entries[i - 1].key;
      sorted = sorted && previous <= key;
      serials_grow = serials_grow && static_cast<std::uint32_t>(previous) <= static_cast<std::uint32_t>(key);
    }
  }
  if (sorted) return;
  SortEntry* first = entries.data();
  const std::size_t n = entries.size();
  if (n <= 32) {
    insertion_sort_entries(first, n);
  } else if (serials_grow && highest_z - lowest_z < 256) {
    sort_entries_by_z(first, n, lowest_z, buffer);
  } else {
    // The z-orders above the lowest, so that few bytes of the keys vary.
    const std::uint64_t lowest = std::uint64_t{lowest_z} << 32;
    std::uint64_t varying = 0;
    for (std::size_t i = 0; i < n; ++i) {
      first[i].key -= lowest;
      varying |= first[0].key ^ first[i].key;
    }
    radix_sort_entries(first, n, serials_grow ? varying & ~std::uint64_t{0xffffffff} : varying, buffer);
    for (std::size_t i = 0; i < n; ++i) first[i].key += lowest;
  }
}

// Works the drawing order of the node's children out again and keeps it
// with the node.
void make_drawing_order(DrawPass& pass, const Node& node) {
  ChildDrawOrder& order = node.child_draw_order.get_or_make();
  const std::size_t n = node.children.size();
  order.keys.resize(n);
  pass.entries.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    order.keys[i] = child_key(pass.context.nodes.resolve(node.children[i]));
    pass.entries[i] = SortEntry{order.keys[i], static_cast<std::uint32_t>(i)};
  }
  sort_entries(pass.entries, pass.sort_buffer);
  order.positions.resize(n);
  for (std::size_t i = 0; i < n; ++i) order.positions[i] = pass.entries[i].position;
  const auto non_negative = std::find_if(pass.entries.begin(), pass.entries.end(),
                                         [](const SortEntry& entry) { return key_z(entry.key) >= kZeroZ; });
  order.first_non_negative = static_cast<std::size_t>(non_negative - pass.entries.begin());
}

// Appends the node's children in the drawing order kept with it; false,
// appending nothing, when their keys are not the ones it was made from.
bool push_kept_order(DrawPass& pass, const Node& node) {
  const ChildDrawOrder* kept = node.child_draw_order.get();
  const std::size_t n = node.children.size();
  if (kept == nullptr || kept->keys.size() != n) return false;
  const ChildDrawOrder& order = *kept;
  ChildList& children = pass.children;
  const std::size_t from = children.size();
  children.resize(from + n);
  // Written through a pointer: push_back would have the bounds of the lists
  // read again for every child.
  const Node** out = children.data() + from;
  const NodeHandle* handles = node.children.data();
  const std::uint64_t* keys = order.keys.data();
  const NodeArena& nodes = pass.context.nodes;
  std::uint64_t changed = 0;
  for (const std::uint32_t position : order.positions) {
    const Node* child = nodes.resolve(handles[position]);
    changed |= child_key(child) ^ keys[position];
    *out++ = child;
  }
  if (changed == 0) return true;
  children.resize(from);
  return false;
}

// Appends the node's children in drawing order (stable by z-order, then
// serial) and returns the position of the first live one with a z-order
// >= 0: those before it draw before the node's content. The order is made
// again only when the number of children or their keys changed since.
std::size_t push_drawing_order(DrawPass& pass, const Node& node) {
  const std::size_t from = pass.children.size();
  if (!push_kept_order(pass, node)) {
    make_drawing_order(pass, node);
    push_kept_order(pass, node);
  }
  // Stale children, which sort as z-order 0, may come first.
  std::size_t split = from + node.child_draw_order.get()->first_non_negative;
  while (split < pass.children.size() && pass.children[split] == nullptr) ++split;
  return split;
}

void draw_subtree(DrawPass& pass, const Node* node, const AffineTransform& parent_world);
void draw_sprite_leaf(DrawPass& pass, const Node& node, const SpriteContent& content,
                      const AffineTransform& parent_world, const TransformLanes& parent);

void draw_children(DrawPass& pass, std::size_t from, std::size_t to, const AffineTransform& world) {
  const TransformLanes world_lanes = transform_lanes(world);
  // The list may move while a child's own children are added after it.
  for (std::size_t i = from; i < to; ++i) {
    const Node* child = pass.children[i];
    // Visible Sprites without children, the commonest, take the short way.
    if (child != nullptr && child->visible && child->children.empty()) {
      if (const auto* sprite = std::get_if<SpriteContent>(&child->node_content)) {
        draw_sprite_leaf(pass, *child, *sprite, world, world_lanes);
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

// Writes the quad of a rectangle: the corners of `local` through `world`,
// the texture coordinates `edges` (u at the left and right edges, v at the
// bottom and top ones; of a picture stored a quarter turn clockwise, u at
// the bottom and top edges, v at the left and right ones) and one colour.
[[gnu::always_inline]] inline void write_rect_quad(Vertex* quad, const TransformLanes& world, const QuadRect& local,
                                                   Lanes edges, bool turned, const Rgba& color) {
  // Two corners at a time, x and y of each: a x + c y + tx, b x + d y + ty.
  const Lanes across = world.ab * Lanes{local.x0, local.x0, local.x1, local.x1};
  const Lanes bottom = across + world.cd * local.y0 + world.t;
  const Lanes top = across + world.cd * local.y1 + world.t;
  // u and v of the same two corners.
  const Lanes bottom_uv =
      turned ? __builtin_shufflevector(edges, edges, 0, 2, 0, 3) : __builtin_shufflevector(edges, edges, 0, 2, 1, 2);
  const Lanes top_uv =
      turned ? __builtin_shufflevector(edges, edges, 1, 2, 1, 3) : __builtin_shufflevector(edges, edges, 0, 3, 1, 3);
  Lanes rgba;
  std::memcpy(&rgba, &color, sizeof rgba);
  quad[0] = std::bit_cast<Vertex>(VertexLanes{__builtin_shufflevector(bottom, bottom_uv, 0, 1, 4, 5), rgba});
  quad[1] = std::bit_cast<Vertex>(VertexLanes{__builtin_shufflevector(bottom, bottom_uv, 2, 3, 6, 7), rgba});
  quad[2] = std::bit_cast<Vertex>(VertexLanes{__builtin_shufflevector(top, top_uv, 0, 1, 4, 5), rgba});
  quad[3] = std::bit_cast<Vertex>(VertexLanes{__builtin_shufflevector(top, top_uv, 2, 3, 6, 7), rgba});
}

// The quad of a Sprite content whose texture is known: the corners of
// `local` through `world`, showing `part` of the picture. Always inline into
// the short way of childless sprites.
[[gnu::always_inline]] inline void queue_textured_quad(SpriteBatch& batch, const LoadedTexture& loaded,
                                                       const SpriteContent& content, const TransformLanes& world,
                                                       const Rgba& color, const QuadRect& local, const QuadRect& part) {
  const Rect& r = content.rect;
  // The fractions at the left and right, bottom and top edges.
  const float fx0 = content.flip_x ? 1.0f - part.x0 : part.x0;
  const float fx1 = content.flip_x ? 1.0f - part.x1 : part.x1;
  const float fy0 = content.flip_y ? 1.0f - part.y0 : part.y0;
  const float fy1 = content.flip_y ? 1.0f - part.y1 : part.y1;
  // Stored a quarter turn clockwise: rect.height wide, rect.width tall.
  const bool turned = content.rotated;
  const Lanes origin{r.x, r.x, r.y, r.y};
  const Lanes extent =
      turned ? Lanes{r.height, r.height, r.width, r.width} : Lanes{r.width, r.width, r.height, r.height};
  const Lanes fractions = turned ? Lanes{fy0, fy1, fx0, fx1} : Lanes{fx0, fx1, 1.0f - fy0, 1.0f - fy1};
  const Lanes size{loaded.width, loaded.width, loaded.height, loaded.height};
  write_rect_quad(append_quad(batch, loaded.texture), world, local, (origin + extent * fractions) / size, turned,
                  color);
}

// The local rectangle of a whole Sprite: half its pixel size, placed at its
// offset.
QuadRect whole_sprite_rect(const SpriteContent& content) {
  const float ox = content.offset_position.x;
  const float oy = content.offset_position.y;
  return QuadRect{ox, oy, ox + content.rect.width / 2.0f, oy + content.rect.height / 2.0f};
}

// The fractions of the picture at the edges of a whole Sprite, as
// queue_textured_quad works them out for kWholePicture, indexed by
// whole_fractions_index: of a whole picture they are all 0 or 1.
constexpr Lanes whole_fractions(bool turned, bool flip_x, bool flip_y) {
  const float fx0 = flip_x ? 1.0f : 0.0f;
  const float fy0 = flip_y ? 1.0f : 0.0f;
  const float fx1 = 1.0f - fx0;
  const float fy1 = 1.0f - fy0;
  return turned ? Lanes{fy0, fy1, fx0, fx1} : Lanes{fx0, fx1, 1.0f - fy0, 1.0f - fy1};
}
constexpr std::array<Lanes, 8> kWholeFractions{
    whole_fractions(false, false, false), whole_fractions(false, true, false), whole_fractions(false, false, true),
    whole_fractions(false, true, true),   whole_fractions(true, false, false), whole_fractions(true, true, false),
    whole_fractions(true, false, true),   whole_fractions(true, true, true)};
std::size_t whole_fractions_index(const SpriteContent& content) {
  return (content.rotated ? 4u : 0u) | (content.flip_y ? 2u : 0u) | (content.flip_x ? 1u : 0u);
}

// queue_textured_quad of the whole picture, with the rectangle's fields read
// as lanes and the edge fractions from the table.
[[gnu::always_inline]] inline void queue_whole_textured_quad(SpriteBatch& batch, const LoadedTexture& loaded,
                                                             const SpriteContent& content, const TransformLanes& world,
                                                             const Rgba& color) {
  static_assert(sizeof(Rect) == sizeof(Lanes));
  Lanes r;
  std::memcpy(&r, &content.rect, sizeof r);
  const bool turned = content.rotated;
  // x, y, width, height: the origin (x, x, y, y) and the extent, stored a
  // quarter turn clockwise rect.height wide and rect.width tall.
  const Lanes origin = __builtin_shufflevector(r, r, 0, 0, 1, 1);
  const Lanes extent = turned ? __builtin_shufflevector(r, r, 3, 3, 2, 2) : __builtin_shufflevector(r, r, 2, 2, 3, 3);
  const Lanes size{loaded.width, loaded.width, loaded.height, loaded.height};
  const Lanes edges = (origin + extent * kWholeFractions[whole_fractions_index(content)]) / size;
  write_rect_quad(append_quad(batch, loaded.texture), world, whole_sprite_rect(content), edges, turned, color);
}

void queue_sprite_quad(const DrawContext& context, PictureTextures* pictures, const SpriteContent& content,
                       const AffineTransform& world, const Rgba& color, const QuadRect& local, const QuadRect& part) {
  if (!has_texture_source(content.texture_source)) {
    write_rect_quad(append_quad(context.sprite_batch, GpuTexture{}), transform_lanes(world), local, Lanes{}, false,
                    color);
    return;
  }
  const LoadedTexture loaded = sprite_texture(context, pictures, content.texture_source);
  if (!loaded.texture) return;
  queue_textured_quad(context.sprite_batch, loaded, content, transform_lanes(world), color, local, part);
}

void queue_sprite(const DrawContext& context, PictureTextures* pictures, const SpriteContent& content,
                  const AffineTransform& world, const Rgba& color) {
  queue_sprite_quad(context, pictures, content, world, color, whole_sprite_rect(content), kWholePicture);
}

// What draw_subtree does for a visible Sprite without children, with the
// picture of a named source looked up and its quad made in place; `parent`
// is `parent_world` as lanes.
void draw_sprite_leaf(DrawPass& pass, const Node& node, const SpriteContent& content,
                      const AffineTransform& parent_world, const TransformLanes& parent) {
  const SharedName* name = texture_source_name(content.texture_source);
  if (name == nullptr) {
    queue_sprite(pass.context, &pass.pictures, content, compose(parent_world, node_to_parent_transform(node)),
                 pass.colors.of(node));
    return;
  }
  const LoadedTexture loaded = pass.pictures.get(pass.context, *name);
  if (!loaded.texture) return;
  queue_whole_textured_quad(pass.context.sprite_batch, loaded, content,
                            compose_lanes(parent, node_to_parent_transform(node)), pass.colors.of(node));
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
  DrawPass pass{context, {}, {}, {}, {}, {}};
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
