#pragma once
// The name of a node in the NodeArena: a slot index and the generation the
// slot had when the node was stored. A handle whose slot has since been freed
// (and possibly reused) no longer resolves.
#include <cstddef>
#include <cstdint>
#include <functional>

namespace q {

struct NodeHandle {
  std::uint32_t index = 0;
  std::uint32_t generation = 0;

  friend bool operator==(const NodeHandle&, const NodeHandle&) = default;
};

}  // namespace q

template <>
struct std::hash<q::NodeHandle> {
  std::size_t operator()(const q::NodeHandle& handle) const noexcept {
    return std::hash<std::uint64_t>{}((std::uint64_t{handle.generation} << 32) | handle.index);
  }
};
