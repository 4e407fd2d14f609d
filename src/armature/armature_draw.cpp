/*
 * Takes the armature out of a node's content and passes it to draw_armature; other content or a
 * missing armature draws nothing.
 */
#include "armature/armature_draw.hpp"

#include <variant>

#include "armature/armature_node.hpp"

namespace q {

void draw_armature_node(const DrawContext& context, const Node& node, const AffineTransform& world, const Rgba& color) {
  const auto* content = std::get_if<ArmatureNodeContent>(&node.node_content);
  if (content == nullptr || !content->armature) return;
  draw_armature(*content->armature, context, world, color);
}

}  // namespace q
