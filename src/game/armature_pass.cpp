#include "game/armature_pass.hpp"

#include <memory>
#include <utility>
#include <vector>

#include "armature/armature.hpp"
#include "base/game_step.hpp"

namespace q {

namespace {

struct NodeEvent {
  NodeHandle node;
  ArmatureEvent event;
};

// Reused between steps; taken out while a pass runs, so a pass started from
// inside a callback works on storage of its own.
struct ArmaturePassScratch {
  std::vector<NodeHandle> handles;
  std::vector<NodeEvent> events;
};
thread_local ArmaturePassScratch pass_scratch;

}  // namespace

void set_armature_event_callback(Game& game, NodeHandle node, ArmatureEventCallback callback) {
  game.event_callbacks[node] = std::make_shared<ArmatureEventCallback>(std::move(callback));
}

void armature_pass(Game& game) {
  std::vector<NodeHandle> handles = std::move(pass_scratch.handles);
  std::vector<NodeEvent> events = std::move(pass_scratch.events);
  events.clear();
  live_node_handles(game.nodes, handles);
  for (const NodeHandle handle : handles) {
    Node* node = game.nodes.resolve(handle);
    if (node == nullptr || node->actions_paused) continue;
    auto* content = std::get_if<ArmatureNodeContent>(&node->node_content);
    if (content == nullptr || !content->armature) continue;
    for (ArmatureEvent& event : advance_armature(*content->armature, kGameStep)) {
      events.push_back(NodeEvent{handle, std::move(event)});
    }
  }
  // Each call may change the tree and the table: look both up afresh and
  // hold the callback itself while it runs.
  for (const NodeEvent& entry : events) {
    const auto found = game.event_callbacks.find(entry.node);
    if (found == game.event_callbacks.end() || !game.nodes.alive(entry.node)) continue;
    const std::shared_ptr<ArmatureEventCallback> callback = found->second;
    if (callback && *callback) (*callback)(game, entry.node, entry.event);
  }
  std::erase_if(game.event_callbacks, [&game](const auto& entry) { return !game.nodes.alive(entry.first); });
  events.clear();
  pass_scratch.handles = std::move(handles);
  pass_scratch.events = std::move(events);
}

}  // namespace q
