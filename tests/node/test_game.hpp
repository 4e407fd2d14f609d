#pragma once
// The Game as the node tests see it: the arena the action pass works on and
// a log the callbacks write to. The real Game is built in a library these
// tests do not link.
#include <string>
#include <vector>

#include "node/node_arena.hpp"

namespace q {

struct Game {
  NodeArena nodes;
  std::vector<std::string> log;
};

}  // namespace q
