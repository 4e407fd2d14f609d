#pragma once
// PNG and JPEG pictures on the CPU side: format recognition, header sizes,
// decoding to 8-bit RGBA and premultiplication.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/geometry.hpp"

namespace q {

struct AssetStore;

enum class ImageFormat : std::uint8_t { Unknown = 0, Png = 1, Jpeg = 2 };

// The largest width or height a texture can have.
inline constexpr std::uint32_t kMaxTextureSide = 65535;
// The most pixels a picture may have (16,384 x 16,384, 1 GiB of RGBA), so a
// header that claims a vast picture cannot make the decoder allocate without
// bound.
inline constexpr std::uint64_t kMaxImagePixels = std::uint64_t{1} << 28;

// A picture beyond either limit fails like a damaged one.
struct ImageLimits {
  std::uint32_t max_side = kMaxTextureSide;
  std::uint64_t max_pixels = kMaxImagePixels;
};

struct ImageSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  friend bool operator==(const ImageSize&, const ImageSize&) = default;
};

// 8-bit RGBA, row after row, top row first, 4 x width x height bytes.
struct DecodedImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;
};

// The format by the first bytes of the data alone (the PNG signature, or the
// JPEG start-of-image marker followed by a marker byte).
ImageFormat detect_image_format(std::span<const std::uint8_t> data);

// Width and height from the header alone (the pixel data is not read); none
// for another format, a damaged header, a zero size or a size beyond the
// limits.
std::optional<ImageSize> read_image_size(std::span<const std::uint8_t> data, ImageLimits limits = {});

// The whole picture as straight (not premultiplied) 8-bit RGBA: grey and
// colour pictures without alpha get alpha 255, palette and colour-key
// transparency (tRNS) is applied, 16-bit samples keep their high byte. None
// for another format, any decode error or a size beyond the limits. A JPEG
// whose decoding raised only warnings counts as decoded.
std::optional<DecodedImage> decode_image_rgba(std::span<const std::uint8_t> data, ImageLimits limits = {});

// Premultiplies every whole RGBA pixel in place: a pixel of alpha 255 is left
// alone, otherwise each colour channel c becomes (c x a + 127) / 255.
void premultiply_rgba(std::span<std::uint8_t> pixels);

// A package picture as a whole-picture sprite shows it: its package name
// after the "hd/" rule and its width (x) and height (y) in pixels.
struct CachedImageSize {
  std::string name;
  Vec2 size;
};

// Resolves the name (the "hd/" variant preferred) and gives the picture's
// size from the store's `image_sizes` cache, reading the header once per
// resolved name under the cache's changing use; a failed read or header is
// remembered as none. None when the package holds neither variant (the cache
// is then left alone) or when the picture failed.
std::optional<CachedImageSize> image_size_cached(AssetStore& store, std::string_view name, ImageLimits limits = {});

}  // namespace q
