#pragma once
// What node callbacks run with: a context that node/ defines and the code
// running the node tree provides (the game state in the program, a fixture in
// tests), and the callback types of Call actions and Buttons.
#include <functional>
#include <memory>
#include <utility>

#include "node/node_handle.hpp"

namespace q {

// The base of whatever a callback needs beyond the node; the provider derives
// from it and gets its own type back with context_callback.
struct NodeContext {
 protected:
  NodeContext() = default;
  ~NodeContext() = default;
};

// Called with the context and the node the Action ran on, after the action pass.
using NodeCallback = std::function<void(NodeContext&, NodeHandle)>;
using SharedNodeCallback = std::shared_ptr<const NodeCallback>;
// A Button's pressed state changed.
using PressCallback = std::function<void(NodeContext&, NodeHandle, bool)>;

// A NodeCallback over a function of the provider's type. It may only be run
// with a context of that type.
template <typename Context, typename F>
NodeCallback context_callback(F function) {
  return [function = std::move(function)](NodeContext& context, NodeHandle node) {
    function(static_cast<Context&>(context), node);
  };
}

}  // namespace q
