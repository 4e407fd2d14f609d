#include "node/node_draw.hpp"

#include <algorithm>
#include <memory>
#include <variant>

#include "node/charmap_draw.hpp"

namespace q {

namespace {

constexpr QuadPoints kNoTextureCoordinates{};

QuadColors same_color(const Rgba& color) {
  return {color, color, color, color};
}

void draw_children(const DrawContext& context, const DrawOrder& order, std::size_t from, std::size_t to,
                   const AffineTransform& world) {
  for (std::size_t i = from; i < to; ++i) draw_node_tree(context, order.children[i], world);
}

void draw_clipped(const DrawContext& context, const ClippingNodeContent& clip, const DrawOrder& order,
                  const AffineTransform& world) {
  SpriteBatch& batch = context.sprite_batch;
  const bool clipped = clip.stencil.has_value() && clip.clipping_disabled == 0;
  if (!clipped) {
    draw_children(context, order, 0, order.children.size(), world);
    return;
  }
  // Inside all enclosing clips the stencil holds clip_depth: raise it where
  // the stencil node shows, draw the children only there, lower it again.
  // The stencil node is placed as if it were a child of the ClippingNode.
  set_stencil_state(batch, kStencilAdd, batch.clip_depth);
  draw_node_tree(context, *clip.stencil, world);
  flush_batch(batch);
  batch.clip_depth += 1;
  batch.stencil_mode = kStencilDraw;
  batch.stencil_ref = batch.clip_depth;
  draw_children(context, order, 0, order.children.size(), world);
  set_stencil_state(batch, kStencilRemove, batch.clip_depth);
  draw_node_tree(context, *clip.stencil, world);
  flush_batch(batch);
  batch.clip_depth = std::max(batch.clip_depth - 1, 0);
  batch.stencil_mode = kStencilDraw;
  batch.stencil_ref = batch.clip_depth;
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
    const Rgba color{triangle.color.r * red * alpha, triangle.color.g * green * alpha,
                     triangle.color.b * blue * alpha, alpha};
    // The quad's second triangle (p2, p1, p2) is empty.
    const QuadPoints corners{triangle.points[0], triangle.points[1], triangle.points[2], triangle.points[2]};
    queue_quad(context.sprite_batch, GpuTexture{}, transform_quad_corners(corners, world), kNoTextureCoordinates,
               same_color(color));
  }
}

void draw_content(const DrawContext& context, const Node& node, const AffineTransform& world, const Rgba& color) {
  switch (node_kind(node.node_content)) {
    case NodeKind::Sprite:
      draw_sprite(context, std::get<SpriteContent>(node.node_content), world, color);
      break;
    case NodeKind::ColorLayer:
      draw_color_layer(context, node, std::get<ColorLayerContent>(node.node_content), world);
      break;
    case NodeKind::CharMapLabel:
      draw_charmap_label(context, std::get<CharMapLabelContent>(node.node_content), world, color);
      break;
    case NodeKind::ProgressSprite: {
      const auto& progress = std::get<ProgressSpriteContent>(node.node_content);
      draw_sprite_part(context, progress.sprite, world, color, progress_part(progress));
      break;
    }
    case NodeKind::NineSliceSprite:
      draw_nine_slice(context, std::get<NineSliceSpriteContent>(node.node_content), world, node.content_size.width,
                      node.content_size.height, color);
      break;
    case NodeKind::TriangleList:
      draw_triangles(context, node, std::get<TriangleListContent>(node.node_content), world);
      break;
    case NodeKind::ArmatureNode: {
      const auto& armature = std::get<ArmatureNodeContent>(node.node_content).armature;
      if (armature && context.armature_drawer) context.armature_drawer(*armature, context, world, color);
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

}  // namespace

LoadedTexture load_texture(TextureCache& cache, SpriteBatch& batch, const AssetStore& store,
                           const TextureSource& source) {
  if (const auto* name = std::get_if<SharedName>(&source)) return load_texture_by_name(cache, batch, store, *name);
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
  // Drawing inserts no nodes, so the pointer stays valid throughout.
  const Node* node = context.nodes.resolve(handle);
  if (node == nullptr || !node->visible) return;
  const AffineTransform world = compose(parent_world, node_to_parent_transform(*node));
  const Rgba color = node_draw_color(*node);
  const DrawOrder order = drawing_order(context.nodes, handle);
  if (const auto* clip = std::get_if<ClippingNodeContent>(&node->node_content)) {
    draw_clipped(context, *clip, order, world);
    return;
  }
  draw_children(context, order, 0, order.split, world);
  draw_content(context, *node, world, color);
  draw_children(context, order, order.split, order.children.size(), world);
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
  const QuadPoints positions = transform_quad_corners(
      {Vec2{local.x0, local.y0}, Vec2{local.x1, local.y0}, Vec2{local.x0, local.y1}, Vec2{local.x1, local.y1}},
      world);
  if (!has_texture_source(content.texture_source)) {
    queue_quad(context.sprite_batch, GpuTexture{}, positions, kNoTextureCoordinates, same_color(color));
    return;
  }
  const LoadedTexture loaded =
      load_texture(context.texture_cache, context.sprite_batch, context.assets, content.texture_source);
  if (!loaded.texture) return;
  const float tw = loaded.width;
  const float th = loaded.height;
  const Rect& r = content.rect;
  // Bottom-left, bottom-right, top-left, top-right.
  Vec2 fractions[4] = {{part.x0, part.y0}, {part.x1, part.y0}, {part.x0, part.y1}, {part.x1, part.y1}};
  QuadPoints uvs;
  for (std::size_t i = 0; i < 4; ++i) {
    Vec2 f = fractions[i];
    if (content.flip_x) f.x = 1.0f - f.x;
    if (content.flip_y) f.y = 1.0f - f.y;
    if (content.rotated) {
      // Stored a quarter turn clockwise: rect.height wide, rect.width tall.
      uvs[i] = Vec2{(r.x + r.height * f.y) / tw, (r.y + r.width * f.x) / th};
    } else {
      uvs[i] = Vec2{(r.x + r.width * f.x) / tw, (r.y + r.height * (1.0f - f.y)) / th};
    }
  }
  queue_quad(context.sprite_batch, loaded.texture, positions, uvs, same_color(color));
}

void draw_sprite(const DrawContext& context, const SpriteContent& content, const AffineTransform& world,
                 const Rgba& color) {
  const float ox = content.offset_position.x;
  const float oy = content.offset_position.y;
  draw_quad(context, content, world, color,
            QuadRect{ox, oy, ox + content.rect.width / 2.0f, oy + content.rect.height / 2.0f}, kWholePicture);
}

void draw_sprite_part(const DrawContext& context, const SpriteContent& content, const AffineTransform& world,
                      const Rgba& color, const QuadRect& part) {
  const float ox = content.offset_position.x;
  const float oy = content.offset_position.y;
  const float w = content.rect.width / 2.0f;
  const float h = content.rect.height / 2.0f;
  draw_quad(context, content, world, color,
            QuadRect{part.x0 * w + ox, part.y0 * h + oy, part.x1 * w + ox, part.y1 * h + oy}, part);
}

void draw_nine_slice(const DrawContext& context, const NineSliceSpriteContent& content, const AffineTransform& world,
                     float width, float height, const Rgba& color) {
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
      draw_quad(context, content.sprite, world, color,
                QuadRect{column_edges[column], row_edges[row], column_edges[column + 1], row_edges[row + 1]},
                QuadRect{column_parts[column], row_parts[row], column_parts[column + 1], row_parts[row + 1]});
    }
  }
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
