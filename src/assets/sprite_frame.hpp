#pragma once
// One frame of a property-list sprite sheet, shared read-only once made.
#include <string>

#include "base/geometry.hpp"

namespace q {

struct SpriteFrame {
  // Package name of the picture the frame lies in.
  std::string texture;
  // x, y, width, height inside the texture, in texture pixels.
  Rect rect;
  Vec2 offset;
  // Width and height of the untrimmed frame in pixels.
  Vec2 source_size;
  // The frame is stored rotated in the texture.
  bool rotated = false;
};

}  // namespace q
