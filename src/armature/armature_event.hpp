#pragma once
// What a running armature reports to its node's event callback.
#include <cstdint>
#include <string>

namespace q {

enum class ArmatureEventKind : std::uint8_t { MovementStarted, MovementCompleted, LoopCompleted, FrameEvent };

struct ArmatureEvent {
  ArmatureEventKind kind = ArmatureEventKind::MovementStarted;
  std::string movement;
  // The frame event's name (FrameEvent only).
  std::string name;
};

}  // namespace q
