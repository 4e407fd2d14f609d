#pragma once
// GPU textures of the package's pictures, made on first draw and kept for
// the whole run, failures included; and textures of pictures made at run
// time, which live as long as their owner.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "assets/asset_store.hpp"
#include "render/sprite_batch.hpp"
#include "render/texture.hpp"

namespace q {

struct TextureEntry {
  // No texture: the picture failed and is not tried again.
  LoadedTexture loaded;
  // The filter set on the texture: nearest-neighbour or linear.
  bool nearest = false;
};

// Hashes a shared name by its text; two names are equal when they are the
// same shared text or hold the same bytes.
struct SharedNameHash {
  std::size_t operator()(const SharedName& name) const noexcept {
    return std::hash<std::string_view>{}(name ? std::string_view(*name) : std::string_view());
  }
};
struct SharedNameEqual {
  bool operator()(const SharedName& a, const SharedName& b) const noexcept {
    if (a == b) return true;
    if (!a || !b) return false;
    return *a == *b;
  }
};

// Picture name -> texture; only grows, its textures are never deleted. The
// key is the very name with which the entry was made.
struct TextureCache {
  std::unordered_map<SharedName, TextureEntry, SharedNameHash, SharedNameEqual> entries;
};

// The texture of a named package picture: read and decoded on its first use,
// uploaded premultiplied and kept, failures included. Its filter follows the
// store's nearest-filtered set and is changed only after a flush of the
// batch. A picture wider or higher than the backend allows makes no texture.
LoadedTexture load_texture_by_name(TextureCache& cache, SpriteBatch& batch, const AssetStore& store,
                                   const SharedName& name);

// A linear texture of premultiplied RGBA8 pixels (rows from the top) that the
// batch deletes once `owner` is gone; none when the size is zero, beyond the
// backend's limit or does not match the pixels.
LoadedTexture upload_owned_texture(SpriteBatch& batch, std::weak_ptr<const void> owner,
                                   std::span<const std::uint8_t> pixels, std::uint32_t width, std::uint32_t height);

}  // namespace q
