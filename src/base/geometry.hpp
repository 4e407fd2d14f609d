/*
 * Plain float records for a point, a rectangle and a size, zero by default and compared field by
 * field without tolerance.
 */
#pragma once
// Small single-precision geometry records every layer uses.

namespace q {

struct Vec2 {
  float x = 0.0f;
  float y = 0.0f;

  friend bool operator==(const Vec2&, const Vec2&) = default;
};

struct Rect {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;

  friend bool operator==(const Rect&, const Rect&) = default;
};

struct Size2 {
  float width = 0.0f;
  float height = 0.0f;

  friend bool operator==(const Size2&, const Size2&) = default;
};

}  // namespace q
