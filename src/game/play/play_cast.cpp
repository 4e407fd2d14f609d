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

void start_heroine_crash(Game& game) {
  (void)play_scene(game);
}

void on_cast_event(Game&, CastEventOwner, NodeHandle, const ArmatureEvent&) {}

}  // namespace q::play

namespace q::play {

// The cast's flight steps come with the cast; until then the cast stays
// where it was built and the queue stays empty.
void refill_cast_queue(Game& game) {
  PlayScene& run = play_scene(game);
  run.cast_queue.clear();
  run.last_spawned.reset();
}

void spawn_cast_member(Game& game) {
  (void)play_scene(game);
}

void cast_step(Game& game, std::size_t, float, float) {
  (void)play_scene(game);
}

void requeue_passed_member(Game& game, std::size_t) {
  (void)play_scene(game);
}

}  // namespace q::play
