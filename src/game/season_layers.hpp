#pragma once
// What a built seasonal background keeps: the scene states hold it.
#include <string_view>
#include <vector>

#include "node/node_handle.hpp"

namespace q {

struct SeasonBackground {
  // The scrolled sprites, in the skin's order.
  std::vector<NodeHandle> tiles;
  // "way_to_school", "last_summer" or "firework_show".
  std::string_view skin_name;
  NodeHandle root;
};

}  // namespace q
