#pragma once
// The name of a node in the NodeArena: a slot index and the generation the
// slot had when the node was stored. A handle whose slot has since been freed
// (and possibly reused) no longer resolves. A default-constructed handle is
// null: its index is one no slot can have, so it never resolves.
#include <cstddef>
#include <cstdint>
#include <functional>

namespace q {

// The index of the null handle; the arena never numbers a slot with it.
inline constexpr std::uint32_t kNullNodeIndex = UINT32_MAX;

struct NodeHandle {
  std::uint32_t index = kNullNodeIndex;
  std::uint32_t generation = 0;

  constexpr bool is_null() const { return index == kNullNodeIndex; }

  friend bool operator==(const NodeHandle&, const NodeHandle&) = default;
};

}  // namespace q

template <>
struct std::hash<q::NodeHandle> {
  std::size_t operator()(const q::NodeHandle& handle) const noexcept {
    return std::hash<std::uint64_t>{}((std::uint64_t{handle.generation} << 32) | handle.index);
  }
};
