#pragma once
// Loaded textures and the names pictures are known by.
#include <memory>
#include <string>

#include "render/render_backend.hpp"

namespace q {

// A package name shared by reference count; caches compare the pointer
// before the bytes.
using SharedName = std::shared_ptr<const std::string>;

// A GPU texture and its size in pixels; `texture` 0 means the picture could
// not be had and nothing is drawn for it (the size is then meaningless).
struct LoadedTexture {
  GpuTexture texture;
  float width = 0.0f;
  float height = 0.0f;

  friend bool operator==(const LoadedTexture&, const LoadedTexture&) = default;
};

// A texture that lives as long as some object of its owner's: once every
// shared_ptr to the owner is gone, the batch deletes the texture after its
// next flush.
struct OwnedTexture {
  std::weak_ptr<const void> owner;
  GpuTexture texture;
};

}  // namespace q
