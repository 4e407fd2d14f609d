#pragma once
// Running Actions on nodes and the per-step pass that advances them.
#include <cstdint>

#include "base/game_step.hpp"
#include "node/action.hpp"
#include "node/node_arena.hpp"
#include "node/node_context.hpp"

namespace q {

// Starts the Action on the node and appends it with tag -1 (or the given
// tag); on a stale handle the Action is dropped. It is first stepped in the
// next action pass.
void run_action(NodeArena& arena, NodeHandle node, Action action);
void run_tagged_action(NodeArena& arena, NodeHandle node, Action action, std::int32_t tag);

// Takes all the node's Actions off, finishing each in order.
void stop_all_actions(NodeArena& arena, NodeHandle node);
// Takes the first Action with the tag off and finishes it.
void stop_action_by_tag(NodeArena& arena, NodeHandle node, std::int32_t tag);
// Whether the node runs an Action with the tag.
bool has_action_with_tag(const NodeArena& arena, NodeHandle node, std::int32_t tag);

// One step of every live node whose actions are not paused, then the colour
// and opacity changes passed down, then the queued calls (with `context`,
// while their node lives) and removals in queue order. `arena` is the node
// arena the context's callbacks work on; they may change it and the Actions
// freely.
void action_pass(NodeArena& arena, NodeContext& context, float dt = kGameStep);

}  // namespace q
