#include "render/texture_cache.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "assets/image.hpp"

namespace q {

namespace {

// The largest side both the 16-bit texture sizes and the backend take.
std::uint32_t texture_side_limit(const SpriteBatch& batch) {
  return std::min<std::uint32_t>(kMaxTextureSide, batch.backend->max_texture_size());
}

TextureEntry load_package_picture(SpriteBatch& batch, const AssetStore& store, std::string_view name) {
  const std::optional<Bytes> bytes = read_asset(store, name);
  ImageLimits limits;
  limits.max_side = texture_side_limit(batch);
  std::optional<DecodedImage> image =
      decode_image_rgba(bytes ? std::span<const std::uint8_t>(*bytes) : std::span<const std::uint8_t>(), limits);
  if (!image) return TextureEntry{};
  premultiply_rgba(image->pixels);
  const GpuTexture texture =
      batch.backend->create_texture(static_cast<std::uint16_t>(image->width), static_cast<std::uint16_t>(image->height),
                                    image->pixels, TextureFilter::Linear);
  if (!texture) return TextureEntry{};
  return TextureEntry{LoadedTexture{texture, static_cast<float>(image->width), static_cast<float>(image->height)},
                      false};
}

}  // namespace

LoadedTexture load_texture_by_name(TextureCache& cache, SpriteBatch& batch, const AssetStore& store,
                                   const SharedName& name) {
  if (!name) return LoadedTexture{};
  auto found = cache.entries.find(name);
  if (found == cache.entries.end()) {
    found = cache.entries.emplace(name, load_package_picture(batch, store, *name)).first;
  }
  TextureEntry& entry = found->second;
  const bool nearest = is_nearest_texture(store, *name);
  if (!entry.loaded.texture) return entry.loaded;
  if (nearest != entry.nearest) {
    // Quads already queued keep the filter they were queued with.
    flush_batch(batch);
    batch.backend->set_texture_filter(entry.loaded.texture, nearest ? TextureFilter::Nearest : TextureFilter::Linear);
    entry.nearest = nearest;
  }
  return entry.loaded;
}

LoadedTexture upload_owned_texture(SpriteBatch& batch, std::weak_ptr<const void> owner,
                                   std::span<const std::uint8_t> pixels, std::uint32_t width, std::uint32_t height) {
  const std::uint32_t limit = texture_side_limit(batch);
  const std::uint64_t expected = std::uint64_t{width} * height * 4;
  if (width == 0 || height == 0 || width > limit || height > limit || pixels.size() != expected) {
    return LoadedTexture{};
  }
  const GpuTexture texture = batch.backend->create_texture(static_cast<std::uint16_t>(width),
                                                           static_cast<std::uint16_t>(height), pixels,
                                                           TextureFilter::Linear);
  if (!texture) return LoadedTexture{};
  own_texture(batch, std::move(owner), texture);
  return LoadedTexture{texture, static_cast<float>(width), static_cast<float>(height)};
}

}  // namespace q
