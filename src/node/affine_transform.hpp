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
AffineTransform compose(const AffineTransform& outer, const AffineTransform& inner);

Vec2 apply_transform(const AffineTransform& transform, Vec2 point);

}  // namespace q
