#pragma once
// The loader's place in its lists of armature files and sounds.
#include <cstdint>

namespace q {

struct LoaderState {
  std::uint64_t armature_index = 0;
  std::uint64_t sound_index = 0;
  float progress = 0.0f;
  bool active = false;
  bool armatures_only = false;
};

}  // namespace q
