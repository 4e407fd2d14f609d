#pragma once
// The loader's place in its lists of armature files and sounds.
#include <cstdint>
#include <vector>

#include "render/texture.hpp"

namespace q {

struct LoaderState {
  std::uint64_t armature_index = 0;
  std::uint64_t sound_index = 0;
  float progress = 0.0f;
  bool active = false;
  bool armatures_only = false;
};

// The sheets' pictures that the loader decodes ahead and writes into their
// textures, one picture at a time so that one decoded sheet is held at
// most: those not started yet, next first, and the steps that the one
// being decoded has had.
struct PicturesAhead {
  std::vector<SharedName> queued;
  std::uint32_t decoding_steps = 0;
};

}  // namespace q
