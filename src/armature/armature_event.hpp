#pragma once
// What a running armature reports to its node's event callback.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "node/node_context.hpp"
#include "node/node_handle.hpp"

namespace q {

enum class ArmatureEventKind : std::uint8_t { MovementStarted, MovementCompleted, LoopCompleted, FrameEvent };

struct ArmatureEvent {
  ArmatureEventKind kind = ArmatureEventKind::MovementStarted;
  std::string movement;
  // The frame event's name (FrameEvent only).
  std::string name;
};

// Called with the context and the ArmatureNode for each event its armature met.
using ArmatureEventCallback = std::function<void(NodeContext&, NodeHandle, const ArmatureEvent&)>;
using ArmatureEventCallbacks = std::unordered_map<NodeHandle, std::shared_ptr<ArmatureEventCallback>>;

}  // namespace q
