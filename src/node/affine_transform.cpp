/*
 * Multiplies 2-D affine maps and applies them to points; in a product the right operand acts
 * first, so the left one's linear part also transforms its translation.
 */
#include "node/affine_transform.hpp"

namespace q {

AffineTransform compose(const AffineTransform& t, const AffineTransform& l) {
  return AffineTransform{
      t.a * l.a + t.c * l.b, t.b * l.a + t.d * l.b,          t.a * l.c + t.c * l.d,
      t.b * l.c + t.d * l.d, t.a * l.tx + t.c * l.ty + t.tx, t.b * l.tx + t.d * l.ty + t.ty,
  };
}

Vec2 apply_transform(const AffineTransform& w, Vec2 p) {
  return Vec2{w.a * p.x + w.c * p.y + w.tx, w.b * p.x + w.d * p.y + w.ty};
}

}  // namespace q
