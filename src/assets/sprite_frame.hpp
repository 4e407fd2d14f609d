#pragma once
// One frame of a property-list sprite sheet, shared read-only once made.
#include <memory>
#include <string>

#include "base/geometry.hpp"

namespace q {

struct SpriteFrame {
  // Package name of the picture the frame lies in.
  std::string texture;
  // The same name as one shared text, the same for every frame of a sheet, so
  // that the sprites drawn from a sheet all hold one name (none for a frame
  // made elsewhere).
  std::shared_ptr<const std::string> texture_name;
  // x, y, width, height inside the texture, in texture pixels.
  Rect rect;
  Vec2 offset;
  // Width and height of the untrimmed frame in pixels.
  Vec2 source_size;
  // The frame is stored rotated in the texture.
  bool rotated = false;
};

}  // namespace q
