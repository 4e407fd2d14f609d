#pragma once
// Drawing ArmatureNodes: the ContentDrawer the armature code gives the node
// tree drawing (DrawContext::draw_armature).
#include "node/node_draw.hpp"

namespace q {

// The node's armature in its current pose; nothing while it has none.
void draw_armature_node(const DrawContext& context, const Node& node, const AffineTransform& world, const Rgba& color);

}  // namespace q
