/*
 * Gets pictures onto the GPU and remembers the outcome by name. A picture is either read and
 * uploaded at its first use, or moves from decoding to writing to entries as its worker finishes
 * and its rows are written; between calls a name is in at most one of these maps. Workers only run
 * the decoding job, while the backend is called from the thread that calls these functions. A
 * failure becomes an entry without a texture, which stops further attempts. Textures made at run
 * time bypass the cache and are handed to the batch with their owner.
 */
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
  // A backend limit of 16384 is returned as it is, one of 100000 becomes 65535, so sizes within
  // the result survive the casts to 16 bits.
  return std::min<std::uint32_t>(std::numeric_limits<std::uint16_t>::max(), batch.backend->max_texture_size());
}

// A missing picture and a refused texture give the same empty entry. The false flag matches the
// linear filter the texture is made with.
TextureEntry upload_picture(SpriteBatch& batch, const std::optional<PicturePixels>& image) {
  if (!image) return TextureEntry{};
  const GpuTexture texture =
      batch.backend->create_texture(static_cast<std::uint16_t>(image->width), static_cast<std::uint16_t>(image->height),
                                    image->pixels, TextureFilter::Linear);
  if (!texture) return TextureEntry{};
  return TextureEntry{LoadedTexture{texture, static_cast<float>(image->width), static_cast<float>(image->height)},
                      false};
}

// A picture decoded ahead moved from its worker to writing: the worker's
// pixels (waited for) and a texture of their size with no rows yet. False
// when the picture failed, which is then given its entry.
bool start_writing(TextureCache& cache, SpriteBatch& batch, const SharedName& name) {
  // The caller has checked that the name is in decoding, so the iterator is used without a test.
  const auto pending = cache.decoding.find(name);
  std::future<std::optional<PicturePixels>> worker = std::move(pending->second);
  cache.decoding.erase(pending);
  std::optional<PicturePixels> image = worker.get();
  GpuTexture texture;
  if (image) {
    texture = batch.backend->create_texture(static_cast<std::uint16_t>(image->width),
                                            static_cast<std::uint16_t>(image->height), {}, TextureFilter::Linear);
  }
  // Texture 0 stands for a failed decoding as well as a refused texture; past this test the image
  // is known to be present and can be moved from.
  if (!texture) {
    cache.entries.emplace(name, TextureEntry{});
    return false;
  }
  cache.writing.emplace(name, TextureInWriting{std::move(*image), texture, 0});
  return true;
}

}  // namespace

void decode_picture_ahead(TextureCache& cache, const SpriteBatch& batch, const PictureReader& pictures,
                          const SharedName& name) {
  if (!name || cache.entries.contains(name) || cache.decoding.contains(name) || cache.writing.contains(name)) return;
  // The arguments are evaluated here, so picture_job and the size limit run on the calling thread
  // and only the returned job goes to the worker.
  cache.decoding.emplace(name, std::async(std::launch::async, pictures.picture_job(*name, texture_side_limit(batch))));
}

bool write_decoded_rows(TextureCache& cache, SpriteBatch& batch, const SharedName& name, std::uint32_t max_rows) {
  if (!name) return false;
  if (cache.decoding.contains(name) && !start_writing(cache, batch, name)) return false;
  const auto found = cache.writing.find(name);
  if (found == cache.writing.end()) return false;
  TextureInWriting& w = found->second;
  // The last band is cut to what is left: 100 rows with max_rows 64 are written as 64, returning
  // true, then 36, returning false. A max_rows of 0 makes no progress, so a loop on the result
  // needs at least 1.
  const std::uint32_t rows = std::min(max_rows, w.pixels.height - w.rows_written);
  const std::size_t row_bytes = std::size_t{w.pixels.width} * 4;
  // For a picture 10 wide a row is 40 bytes, so the second band of that example starts at byte
  // 2560 and is 1440 bytes long.
  batch.backend->write_texture_rows(
      w.texture, static_cast<std::uint16_t>(w.rows_written), static_cast<std::uint16_t>(rows),
      std::span<const std::uint8_t>(w.pixels.pixels).subspan(row_bytes * w.rows_written, row_bytes * rows));
  w.rows_written += rows;
  if (w.rows_written < w.pixels.height) return true;
  cache.entries.emplace(name, TextureEntry{LoadedTexture{w.texture, static_cast<float>(w.pixels.width),
                                                         static_cast<float>(w.pixels.height)},
                                           false});
  // Erased last, because w refers into this element and the new entry is built from it.
  cache.writing.erase(found);
  return false;
}

// The maps have no useful order, so all names are compared by text, which makes the choice
// repeatable. No null name gets in, since decode_picture_ahead refuses it.
SharedName first_picture_ahead(const TextureCache& cache) {
  SharedName first;
  const auto consider = [&first](const SharedName& name) {
    if (!first || *name < *first) first = name;
  };
  for (const auto& [name, worker] : cache.decoding) consider(name);
  for (const auto& [name, written] : cache.writing) consider(name);
  return first;
}

LoadedTexture load_texture_by_name(TextureCache& cache, SpriteBatch& batch, const PictureReader& pictures,
                                   const SharedName& name) {
  if (!name) return LoadedTexture{};
  auto found = cache.entries.find(name);
  if (found == cache.entries.end()) {
    // With the largest row count a single call waits for the worker, writes all remaining rows and
    // makes the entry, or makes an empty one on failure.
    if (cache.decoding.contains(name) || cache.writing.contains(name)) {
      // What is left of a picture decoded ahead, written now.
      while (write_decoded_rows(cache, batch, name, std::numeric_limits<std::uint32_t>::max())) {
      }
      found = cache.entries.find(name);
      if (found == cache.entries.end()) found = cache.entries.emplace(name, TextureEntry{}).first;
    } else {
      const std::optional<PicturePixels> image = pictures.read_picture(*name, texture_side_limit(batch));
      found = cache.entries.emplace(name, upload_picture(batch, image)).first;
    }
  }
  TextureEntry& entry = found->second;
  // Asked at every use, so a changed answer takes effect on a texture already loaded.
  const bool nearest = pictures.is_nearest(*name);
  if (!entry.loaded.texture) return entry.loaded;
  // The flag mirrors the filter on the GPU; without this comparison each use would flush and break
  // up the run of quads.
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
  // Computed in 64 bits: 32768 x 32768 x 4 would wrap to 0 in 32 bits and match an empty span.
  const std::uint64_t expected = std::uint64_t{width} * height * 4;
  if (width == 0 || height == 0 || width > limit || height > limit || pixels.size() != expected) {
    return LoadedTexture{};
  }
  const GpuTexture texture = batch.backend->create_texture(
      static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), pixels, TextureFilter::Linear);
  if (!texture) return LoadedTexture{};
  // The batch keeps only a weak reference, so the returned texture must not be used once the owner
  // is gone.
  own_texture(batch, std::move(owner), texture);
  return LoadedTexture{texture, static_cast<float>(width), static_cast<float>(height)};
}

}  // namespace q
