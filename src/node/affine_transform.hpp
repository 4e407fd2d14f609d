#pragma once
// Two-dimensional affine transforms in single precision.
#include "base/geometry.hpp"

namespace q {

// Maps (x, y) to (a x + c y + tx, b x + d y + ty).
struct AffineTransform {
  float a = 1.0f;
  float b = 0.0f;
  float c = 0.0f;
  float d = 1.0f;
  float tx = 0.0f;
  float ty = 0.0f;

  friend bool operator==(const AffineTransform&, const AffineTransform&) = default;
};

inline constexpr AffineTransform kIdentityTransform{};

// One degree in radians: the float nearest to pi / 180.
inline constexpr float kDegreeInRadians = 0.017453292f;

// `outer` applied after `inner`: the point goes through `inner` first.
inline AffineTransform compose(const AffineTransform& t, const AffineTransform& l) {
  return AffineTransform{
      t.a * l.a + t.c * l.b, t.b * l.a + t.d * l.b,          t.a * l.c + t.c * l.d,
      t.b * l.c + t.d * l.d, t.a * l.tx + t.c * l.ty + t.tx, t.b * l.tx + t.d * l.ty + t.ty,
  };
}

inline Vec2 apply_transform(const AffineTransform& w, Vec2 p) {
  return Vec2{w.a * p.x + w.c * p.y + w.tx, w.b * p.x + w.d * p.y + w.ty};
}

}  // namespace q
