#pragma once
// GPU textures of the package's pictures, made on first draw (or decoded
// ahead on a worker thread) and kept for the whole run, failures included;
// and textures of pictures made at run time, which live as long as their
// owner.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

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

// A picture ready for upload: premultiplied RGBA8, rows from the top.
struct PicturePixels {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;
};

// A picture's decoding that owns all it needs, so it runs on any thread.
using PictureJob = std::function<std::optional<PicturePixels>()>;

// Where the cache gets the package's pictures from (the package reader of
// node/package_pictures.hpp in the game).
class PictureReader {
 public:
  // The named picture decoded and premultiplied, or none when it is missing,
  // damaged or wider or higher than `max_side`.
  virtual std::optional<PicturePixels> read_picture(std::string_view name, std::uint32_t max_side) const = 0;
  // read_picture split in two: what only this thread may do is done now,
  // the job does the rest (by default everything is done now).
  virtual PictureJob picture_job(std::string_view name, std::uint32_t max_side) const {
    return [pixels = read_picture(name, max_side)]() mutable { return std::move(pixels); };
  }
  // Whether the picture is drawn with nearest-neighbour filtering.
  virtual bool is_nearest(std::string_view name) const = 0;

 protected:
  ~PictureReader() = default;
};

// A picture decoded ahead whose texture is written a band of rows at a time.
struct TextureInWriting {
  PicturePixels pixels;
  GpuTexture texture;
  std::uint32_t rows_written = 0;
};

// Picture name -> texture; only grows, its textures are never deleted. The
// key is the very name with which the entry was made.
struct TextureCache {
  template <typename T>
  using ByName = std::unordered_map<SharedName, T, SharedNameHash, SharedNameEqual>;
  ByName<TextureEntry> entries;
  // Pictures being decoded ahead on their worker threads, then written, until
  // their entry is made; the cache's end waits for the workers.
  ByName<std::future<std::optional<PicturePixels>>> decoding;
  ByName<TextureInWriting> writing;
};

// The texture of a named package picture: read on its first use, uploaded
// and kept, failures included. Its filter follows the reader's nearest
// filtering and is changed only after a flush of the batch. A picture wider or
// higher than the backend allows makes no texture.
LoadedTexture load_texture_by_name(TextureCache& cache, SpriteBatch& batch, const PictureReader& pictures,
                                   const SharedName& name);

// Starts decoding the named picture on a worker thread, unless it has an
// entry or is decoded ahead already; its texture is then made from the
// worker's pixels, band by band by write_decoded_rows, or whole (what is
// left of it) by the first use, which waits for the worker if it has not
// finished.
void decode_picture_ahead(TextureCache& cache, const SpriteBatch& batch, const PictureReader& pictures,
                          const SharedName& name);

// Writes up to `max_rows` more rows of a picture decoded ahead, first taking
// the worker's pixels (waiting if it has not finished) and making the
// texture; the entry is made with the last row, or at once when the picture
// failed. True while rows are left; false also for a picture not decoded
// ahead.
bool write_decoded_rows(TextureCache& cache, SpriteBatch& batch, const SharedName& name, std::uint32_t max_rows);

// The picture decoded ahead and still without its entry whose name comes
// first; null when there is none.
SharedName first_picture_ahead(const TextureCache& cache);

// A linear texture of premultiplied RGBA8 pixels (rows from the top) that the
// batch deletes once `owner` is gone; none when the size is zero, beyond the
// backend's limit or does not match the pixels.
LoadedTexture upload_owned_texture(SpriteBatch& batch, std::weak_ptr<const void> owner,
                                   std::span<const std::uint8_t> pixels, std::uint32_t width, std::uint32_t height);

}  // namespace q
