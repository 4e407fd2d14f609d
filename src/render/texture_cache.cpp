#include "render/texture_cache.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

namespace q {

namespace {

// The largest side both the 16-bit texture sizes and the backend take.
std::uint32_t texture_side_limit(const SpriteBatch& batch) {
  return std::min<std::uint32_t>(std::numeric_limits<std::uint16_t>::max(), batch.backend->max_texture_size());
}

TextureEntry upload_picture(SpriteBatch& batch, const std::optional<PicturePixels>& image) {
  if (!image) return TextureEntry{};
  const GpuTexture texture =
      batch.backend->create_texture(static_cast<std::uint16_t>(image->width), static_cast<std::uint16_t>(image->height),
                                    image->pixels, TextureFilter::Linear);
  if (!texture) return TextureEntry{};
  return TextureEntry{LoadedTexture{texture, static_cast<float>(image->width), static_cast<float>(image->height)},
                      false};
}

// The picture's pixels from its worker when it is decoded ahead, else read
// now.
std::optional<PicturePixels> take_picture(TextureCache& cache, SpriteBatch& batch, const PictureReader& pictures,
                                          const SharedName& name) {
  const auto pending = cache.decoding.find(name);
  if (pending == cache.decoding.end()) return pictures.read_picture(*name, texture_side_limit(batch));
  std::future<std::optional<PicturePixels>> worker = std::move(pending->second);
  cache.decoding.erase(pending);
  return worker.get();
}

}  // namespace

void decode_picture_ahead(TextureCache& cache, const SpriteBatch& batch, const PictureReader& pictures,
                          const SharedName& name) {
  if (!name || cache.entries.contains(name) || cache.decoding.contains(name)) return;
  cache.decoding.emplace(name, std::async(std::launch::async, pictures.picture_job(*name, texture_side_limit(batch))));
}

void make_decoded_texture(TextureCache& cache, SpriteBatch& batch, const PictureReader& pictures,
                          const SharedName& name) {
  if (!name || !cache.decoding.contains(name)) return;
  cache.entries.emplace(name, upload_picture(batch, take_picture(cache, batch, pictures, name)));
}

LoadedTexture load_texture_by_name(TextureCache& cache, SpriteBatch& batch, const PictureReader& pictures,
                                   const SharedName& name) {
  if (!name) return LoadedTexture{};
  auto found = cache.entries.find(name);
  if (found == cache.entries.end()) {
    found = cache.entries.emplace(name, upload_picture(batch, take_picture(cache, batch, pictures, name))).first;
  }
  TextureEntry& entry = found->second;
  const bool nearest = pictures.is_nearest(*name);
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
  const GpuTexture texture = batch.backend->create_texture(
      static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), pixels, TextureFilter::Linear);
  if (!texture) return LoadedTexture{};
  own_texture(batch, std::move(owner), texture);
  return LoadedTexture{texture, static_cast<float>(width), static_cast<float>(height)};
}

}  // namespace q
