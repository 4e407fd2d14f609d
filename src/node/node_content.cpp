/*
 * Fills a sprite's content from a frame, halving texture pixels into logical units, and places the
 * trimmed picture in its box again from the stored rect, unflipped offset and flips.
 */
#include "node/node_content.hpp"

#include <utility>

namespace q {

SpriteContent* sprite_like_content(NodeContent& content) {
  if (auto* sprite = std::get_if<SpriteContent>(&content)) return sprite;
  if (auto* progress = std::get_if<ProgressSpriteContent>(&content)) return &progress->sprite;
  if (auto* nine = std::get_if<NineSliceSpriteContent>(&content)) return &nine->sprite;
  return nullptr;
}

const SpriteContent* sprite_like_content(const NodeContent& content) {
  // The cast is sound because the other overload only takes an address and writes nothing.
  return sprite_like_content(const_cast<NodeContent&>(content));
}

void update_sprite_offset(SpriteContent& content, Size2 size) {
  const float dx = content.flip_x ? -content.unflipped_offset.x : content.unflipped_offset.x;
  const float dy = content.flip_y ? -content.unflipped_offset.y : content.unflipped_offset.y;
  // With a rect 100 wide, a box 60 wide and dx 3: (60 - 50) * 0.5 + 3 = 8.
  content.offset_position.x = (size.width - content.rect.width * 0.5f) * 0.5f + dx;
  content.offset_position.y = (size.height - content.rect.height * 0.5f) * 0.5f + dy;
}

Size2 set_sprite_frame(SpriteContent& content, std::shared_ptr<const SpriteFrame> frame) {
  if (!frame) return Size2{};
  content.sprite_frame = std::move(frame);
  // Bound to the stored pointer, as `frame` is empty after the move.
  const SpriteFrame& f = *content.sprite_frame;
  // Without a shared name each call makes a new string, equal in text but not in address.
  content.texture_source = f.texture_name ? f.texture_name : std::make_shared<const std::string>(f.texture);
  content.rect = f.rect;
  content.rotated = f.rotated;
  content.unflipped_offset = Vec2{f.offset.x * 0.5f, f.offset.y * 0.5f};
  const Size2 size{f.source_size.x * 0.5f, f.source_size.y * 0.5f};
  // Reads rect and unflipped_offset, so both must be set first.
  update_sprite_offset(content, size);
  return size;
}

}  // namespace q
