#include "node/action_pass.hpp"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

namespace q {

void run_action(NodeArena& arena, NodeHandle node, Action action) {
  run_tagged_action(arena, node, std::move(action), -1);
}

void run_tagged_action(NodeArena& arena, NodeHandle node, Action action, std::int32_t tag) {
  Node* n = arena.resolve(node);
  if (!n) return;
  start_action(action, node, *n);
  n->actions.push_back(ActionEntry{std::move(action), tag});
}

void stop_all_actions(NodeArena& arena, NodeHandle node) {
  Node* n = arena.resolve(node);
  if (!n) return;
  std::vector<ActionEntry> taken = std::move(n->actions);
  n->actions.clear();
  for (ActionEntry& entry : taken) finish_action(entry.action, *n);
}

void stop_action_by_tag(NodeArena& arena, NodeHandle node, std::int32_t tag) {
  Node* n = arena.resolve(node);
  if (!n) return;
  auto it = std::find_if(n->actions.begin(), n->actions.end(), [tag](const ActionEntry& e) { return e.tag == tag; });
  if (it == n->actions.end()) return;
  ActionEntry taken = std::move(*it);
  n->actions.erase(it);
  finish_action(taken.action, *n);
}

bool has_action_with_tag(const NodeArena& arena, NodeHandle node, std::int32_t tag) {
  const Node* n = arena.resolve(node);
  return n && std::any_of(n->actions.begin(), n->actions.end(), [tag](const ActionEntry& e) { return e.tag == tag; });
}

namespace {

struct ChangedNode {
  NodeHandle handle;
  bool opacity_changed;
  std::uint8_t opacity;
  bool color_changed;
  Color3 color;
};

// Working lists of the pass, kept between passes so that a pass in the steady
// state allocates nothing. A pass takes them out and puts them back empty at
// its end; a pass started from a callback meanwhile simply makes its own.
struct PassScratch {
  std::vector<NodeHandle> handles;
  std::vector<ChangedNode> changed;
  std::vector<ActionEntry> dropped;
  PendingCalls pending_calls;
};

thread_local PassScratch pass_scratch;

// Steps the node's Actions in place, finishing the done ones and closing
// their gaps; the done entries are moved to `dropped` in their order.
void step_node_actions(Node& node, float dt, PendingCalls& pending_calls, std::vector<ActionEntry>& dropped) {
  std::vector<ActionEntry>& actions = node.actions;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < actions.size(); ++i) {
    ActionEntry& entry = actions[i];
    step_action(entry.action, dt, node, pending_calls);
    if (action_done(entry.action)) {
      finish_action(entry.action, node);
      dropped.push_back(std::move(entry));
    } else {
      if (kept != i) actions[kept] = std::move(entry);
      ++kept;
    }
  }
  actions.erase(actions.begin() + static_cast<std::ptrdiff_t>(kept), actions.end());
}

}  // namespace

void action_pass(NodeArena& arena, NodeContext& context, float dt) {
  std::vector<NodeHandle> handles = std::move(pass_scratch.handles);
  std::vector<ChangedNode> changed = std::move(pass_scratch.changed);
  std::vector<ActionEntry> dropped = std::move(pass_scratch.dropped);
  PendingCalls pending_calls = std::move(pass_scratch.pending_calls);
  changed.clear();
  dropped.clear();
  pending_calls.clear();
  live_node_handles(arena, handles);
  for (const NodeHandle& handle : handles) {
    Node* node = arena.resolve(handle);
    if (!node || node->actions_paused || node->actions.empty()) continue;
    const std::uint8_t noted_opacity = node->opacity;
    const Color3 noted_color = node->color;
    // Stepping runs no outside code (calls and removals are only queued) and
    // never looks at the node's list, so the list is stepped where it is.
    step_node_actions(*node, dt, pending_calls, dropped);
    if (!dropped.empty()) {
      // What a dropped Action releases may run code, so they go only once
      // nothing refers into the arena, with the node's list taken out
      // meanwhile; entries added to the node by then go after the kept ones.
      std::vector<ActionEntry> kept = std::move(node->actions);
      node->actions.clear();
      dropped.clear();
      node = arena.resolve(handle);
      if (!node) continue;
      kept.insert(kept.end(), std::make_move_iterator(node->actions.begin()),
                  std::make_move_iterator(node->actions.end()));
      node->actions = std::move(kept);
    }
    const bool opacity_changed = node->opacity != noted_opacity;
    const bool color_changed = node->color != noted_color;
    if (opacity_changed || color_changed) {
      changed.push_back(ChangedNode{handle, opacity_changed, node->opacity, color_changed, node->color});
    }
  }

  for (const ChangedNode& c : changed) {
    if (!arena.alive(c.handle)) continue;
    if (c.opacity_changed) set_opacity(arena, c.handle, c.opacity);
    if (c.color_changed) set_color(arena, c.handle, c.color);
  }

  // Callbacks may change anything, including the arena: nothing here refers
  // into it across a call, and each call holds its own reference to the
  // function it runs.
  for (PendingNodeCall& pending : pending_calls) {
    SharedNodeCallback callback = std::move(pending.callback);
    if (callback) {
      if (arena.alive(pending.target) && *callback) (*callback)(context, pending.target);
    } else {
      remove_node_tree(arena, pending.target);
    }
  }

  handles.clear();
  changed.clear();
  pending_calls.clear();
  pass_scratch.handles = std::move(handles);
  pass_scratch.changed = std::move(changed);
  pass_scratch.dropped = std::move(dropped);
  pass_scratch.pending_calls = std::move(pending_calls);
}

}  // namespace q
