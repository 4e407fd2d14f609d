#pragma once
// The context the node tests run callbacks with: the arena the action pass
// works on and a log the callbacks write to.
#include <string>
#include <utility>
#include <vector>

#include "node/node_arena.hpp"
#include "node/node_context.hpp"

namespace q {

struct TestContext : NodeContext {
  NodeArena nodes;
  std::vector<std::string> log;
};

// A Call action's callback over the test context.
template <typename F>
NodeCallback test_callback(F function) {
  return context_callback<TestContext>(std::move(function));
}

}  // namespace q
