#include "game/play/play_cast.hpp"

namespace q::play {

CastMember new_cast_member(NodeHandle outer_node, NodeHandle armature_node, std::uint8_t slot, std::uint32_t id,
                           float logical_width) {
  CastMember member;
  member.outer_node = outer_node;
  member.armature_node = armature_node;
  member.slot = slot;
  member.id = id;
  member.x = -1.0f;
  member.screen_offset = static_cast<float>((static_cast<double>(logical_width) * 0.5 - 50.0) * 0.01);
  member.hit_margin = 0.5f;
  member.hit_height = 0.5f;
  member.state = CastState::Pending;
  return member;
}

}  // namespace q::play
