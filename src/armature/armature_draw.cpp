#include "armature/armature_draw.hpp"

namespace q {

// Armatures do not pose yet, so there is nothing to draw.
void draw_armature_node(const DrawContext&, const Node&, const AffineTransform&, const Rgba&) {}

}  // namespace q
