/*
 * Turns named pictures into nodes stored in the arena and returns their handles. A lookup that
 * finds nothing still stores a node, with default content and size. The nine-slice builder uses
 * the two sprite builders as its lookup: it copies content and size out of a temporary node,
 * removes that node and stores its own.
 */
#include "node/sprite_builders.hpp"

#include <memory>
#include <string>
#include <utility>

#include "assets/image.hpp"

namespace q {

NodeHandle sprite_from_frame(NodeArena& arena, const AssetStore& store, std::string_view frame_name) {
  Node node;
  SpriteContent content;
  if (std::shared_ptr<const SpriteFrame> frame = get_sprite_frame(store, frame_name)) {
    node.content_size = set_sprite_frame(content, std::move(frame));
  }
  node.node_content = std::move(content);
  return insert_node(arena, std::move(node));
}

NodeHandle sprite_from_image_file(NodeArena& arena, AssetStore& store, std::string_view picture_name) {
  Node node;
  SpriteContent content;
  if (std::optional<CachedImageSize> image = image_size_cached(store, picture_name)) {
    content.texture_source = std::make_shared<const std::string>(std::move(image->name));
    content.rect = Rect{0.0f, 0.0f, image->size.x, image->size.y};
    // The rectangle stays in pixels while the node takes half: a 200 x 100 picture gives a 100 x
    // 50 node.
    node.content_size = Size2{image->size.x / 2.0f, image->size.y / 2.0f};
  }
  node.node_content = std::move(content);
  return insert_node(arena, std::move(node));
}

NodeHandle make_nine_slice_sprite(NodeArena& arena, AssetStore& store, std::string_view name, std::optional<Rect> inner,
                                  float width, float height) {
  NodeHandle source = sprite_from_frame(arena, store, name);
  const Node* made = arena.resolve(source);
  const auto* sprite = made ? std::get_if<SpriteContent>(&made->node_content) : nullptr;
  // A missing frame still yields a valid handle, so the absent texture source is what sends the
  // search on to the picture file.
  if (!sprite || !has_texture_source(sprite->texture_source)) {
    remove_node_tree(arena, source);
    source = sprite_from_image_file(arena, store, name);
  }
  SpriteContent copy;
  Size2 full;
  if (const Node* n = arena.resolve(source)) {
    if (const auto* s = std::get_if<SpriteContent>(&n->node_content)) {
      copy = *s;
      full = n->content_size;
    }
  }
  remove_node_tree(arena, source);

  Node node;
  NineSliceSpriteContent nine;
  nine.sprite = std::move(copy);
  nine.full_size = full;
  // In node units, not pixels: a full size of 90 x 60 gives x 30, y 20, width 30, height 20.
  nine.inner_rect = inner ? *inner : Rect{full.width / 3.0f, full.height / 3.0f, full.width / 3.0f, full.height / 3.0f};
  node.node_content = std::move(nine);
  node.content_size = Size2{width, height};
  return insert_node(arena, std::move(node));
}

}  // namespace q
