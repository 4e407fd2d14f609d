#pragma once
// The game step's armature pass and the nodes' armature event callbacks.
#include <concepts>
#include <utility>

#include "game/game.hpp"

namespace q {

// Registers the node's armature event callback, replacing (and releasing) an
// earlier one of the same node.
void set_armature_event_callback(Game& game, NodeHandle node, ArmatureEventCallback callback);
// The same with a function of the Game.
template <typename F>
requires std::invocable<F&, Game&, NodeHandle, const ArmatureEvent&>
void set_armature_event_callback(Game& game, NodeHandle node, F function) {
  set_armature_event_callback(game, node, game_event_callback(std::move(function)));
}

// Advances the armature of every live ArmatureNode whose actions are not
// paused, in slot order, then hands the step's events in order to their
// nodes' callbacks while the node lives; last drops the callbacks of nodes
// that are gone. Callbacks may change the tree, the callback table and any
// armature.
void armature_pass(Game& game);

}  // namespace q
