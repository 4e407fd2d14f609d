#include "assets/image.hpp"

#include "assets/asset_store.hpp"

#include <libdeflate.h>
#include <spng.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace q {

namespace {

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Ancillary chunks (texts, profiles) are of no use here; these bounds keep a
// damaged or hostile one from costing much memory (the image data is not
// subject to them).
constexpr std::size_t kPngChunkSizeLimit = std::size_t{64} << 20;
constexpr std::size_t kPngChunkCacheLimit = std::size_t{64} << 20;
// libspng takes at most 2^31 - 1 per side.
constexpr std::uint32_t kPngSideLimit = 0x7FFFFFFF;

bool within_limits(std::uint64_t width, std::uint64_t height, const ImageLimits& limits) {
  if (width == 0 || height == 0) return false;
  if (width > limits.max_side || height > limits.max_side) return false;
  return width * height <= limits.max_pixels;  // both below 2^32: no overflow
}

// A zero-filled buffer, or none when the memory cannot be had.
std::optional<std::vector<std::uint8_t>> allocate_pixels(std::uint64_t bytes) {
  if (bytes > std::vector<std::uint8_t>().max_size()) return std::nullopt;
  try {
    return std::vector<std::uint8_t>(static_cast<std::size_t>(bytes));
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

// --- PNG ---

struct SpngFree {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using SpngContext = std::unique_ptr<spng_ctx, SpngFree>;

SpngContext open_png(std::span<const std::uint8_t> data, const ImageLimits& limits) {
  SpngContext ctx(spng_ctx_new(0));
  if (!ctx) return nullptr;
  const std::uint32_t side = std::clamp<std::uint32_t>(limits.max_side, 1, kPngSideLimit);
  if (spng_set_image_limits(ctx.get(), side, side) != 0) return nullptr;
  if (spng_set_chunk_limits(ctx.get(), kPngChunkSizeLimit, kPngChunkCacheLimit) != 0) return nullptr;
  if (spng_set_png_buffer(ctx.get(), data.data(), data.size()) != 0) return nullptr;
  return ctx;
}

std::uint32_t read_be32(const std::uint8_t* at) {
  return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 | std::uint32_t{at[2]} << 8 | at[3];
}

// libspng reads the header chunk without its checksum, which it checks only
// once it reads the next chunk; a size must not come from a damaged header,
// so the checksum is checked here. The header chunk is the first, 13 bytes
// long (libspng has checked both).
bool png_header_checksum_holds(std::span<const std::uint8_t> data) {
  constexpr std::size_t kTypeAt = sizeof kPngSignature + 4;
  constexpr std::size_t kCrcAt = kTypeAt + 4 + 13;
  if (data.size() < kCrcAt + 4) return false;
  return libdeflate_crc32(0, data.data() + kTypeAt, kCrcAt - kTypeAt) == read_be32(data.data() + kCrcAt);
}

std::optional<ImageSize> png_size(spng_ctx* ctx, std::span<const std::uint8_t> data, const ImageLimits& limits) {
  spng_ihdr ihdr{};
  if (spng_get_ihdr(ctx, &ihdr) != 0) return std::nullopt;
  if (!png_header_checksum_holds(data)) return std::nullopt;
  if (!within_limits(ihdr.width, ihdr.height, limits)) return std::nullopt;
  return ImageSize{ihdr.width, ihdr.height};
}

std::optional<DecodedImage> decode_png(std::span<const std::uint8_t> data, const ImageLimits& limits) {
  SpngContext ctx = open_png(data, limits);
  if (!ctx) return std::nullopt;
  const std::optional<ImageSize> size = png_size(ctx.get(), data, limits);
  if (!size) return std::nullopt;
  const std::uint64_t bytes = std::uint64_t{size->width} * size->height * 4;
  std::size_t decoded_bytes = 0;
  if (spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &decoded_bytes) != 0) return std::nullopt;
  if (decoded_bytes != bytes) return std::nullopt;
  std::optional<std::vector<std::uint8_t>> pixels = allocate_pixels(bytes);
  if (!pixels) return std::nullopt;
  // SPNG_DECODE_TRNS applies the tRNS chunk: palette alpha and the colour key
  // of grey and colour pictures.
  if (spng_decode_image(ctx.get(), pixels->data(), pixels->size(), SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) != 0) {
    return std::nullopt;
  }
  // The decode stops after the last image-data chunk, before its checksum is
  // read; reading the chunks after the image up to IEND checks it (and theirs).
  if (spng_decode_chunks(ctx.get()) != 0) return std::nullopt;
  return DecodedImage{size->width, size->height, std::move(*pixels)};
}

// --- JPEG ---

struct TjFree {
  void operator()(void* handle) const { tjDestroy(static_cast<tjhandle>(handle)); }
};
using TjDecoder = std::unique_ptr<void, TjFree>;

// Reads the frame header. TurboJPEG reports a warning met on the way (such as
// stray bytes before a marker) as an error, yet the size it found is sound;
// the size is only written once the header has been read through.
std::optional<ImageSize> jpeg_size(tjhandle handle, std::span<const std::uint8_t> data, const ImageLimits& limits) {
  int width = 0;
  int height = 0;
  int subsampling = 0;
  int colour_space = 0;
  const int rc = tjDecompressHeader3(handle, data.data(), static_cast<unsigned long>(data.size()), &width, &height,
                                     &subsampling, &colour_space);
  if (rc != 0 && tjGetErrorCode(handle) != TJERR_WARNING) return std::nullopt;
  if (width <= 0 || height <= 0) return std::nullopt;  // also a tables-only stream
  if (!within_limits(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height), limits)) {
    return std::nullopt;
  }
  return ImageSize{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
}

std::string tj_message(tjhandle handle) {
  const char* text = tjGetErrorStr2(handle);
  return text ? std::string(text) : std::string();
}

std::optional<DecodedImage> decode_jpeg(std::span<const std::uint8_t> data, const ImageLimits& limits) {
  TjDecoder decoder(tjInitDecompress());
  if (!decoder) return std::nullopt;
  tjhandle handle = decoder.get();
  const std::optional<ImageSize> size = jpeg_size(handle, data, limits);
  if (!size) return std::nullopt;
  std::optional<std::vector<std::uint8_t>> pixels = allocate_pixels(std::uint64_t{size->width} * size->height * 4);
  if (!pixels) return std::nullopt;

  const auto jpeg_bytes = static_cast<unsigned long>(data.size());
  const int width = static_cast<int>(size->width);
  const int height = static_cast<int>(size->height);
  // TJFLAG_LIMITSCANS refuses progressive streams of more than 500 scans,
  // which could otherwise take unbounded time.
  constexpr int kFlags = TJFLAG_ACCURATEDCT | TJFLAG_LIMITSCANS;

  // TurboJPEG reports a fatal error that follows a warning as a warning too.
  // So the first pass stops at the first warning and keeps its message; the
  // second pass runs through, and only warnings were met when the message it
  // leaves is still that first one (a later fatal error replaces it).
  int rc = tjDecompress2(handle, data.data(), jpeg_bytes, pixels->data(), width, 0, height, TJPF_RGBA,
                         kFlags | TJFLAG_STOPONWARNING);
  if (rc != 0) {
    if (tjGetErrorCode(handle) != TJERR_WARNING) return std::nullopt;
    const std::string first_warning = tj_message(handle);
    rc = tjDecompress2(handle, data.data(), jpeg_bytes, pixels->data(), width, 0, height, TJPF_RGBA, kFlags);
    if (rc != 0) {
      if (tjGetErrorCode(handle) != TJERR_WARNING) return std::nullopt;
      if (tj_message(handle) != first_warning) return std::nullopt;
    }
  }
  return DecodedImage{size->width, size->height, std::move(*pixels)};
}

}  // namespace

ImageFormat detect_image_format(std::span<const std::uint8_t> data) {
  if (data.size() >= sizeof kPngSignature && std::memcmp(data.data(), kPngSignature, sizeof kPngSignature) == 0) {
    return ImageFormat::Png;
  }
  if (data.size() >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return ImageFormat::Jpeg;
  return ImageFormat::Unknown;
}

std::optional<ImageSize> read_image_size(std::span<const std::uint8_t> data, ImageLimits limits) {
  switch (detect_image_format(data)) {
    case ImageFormat::Png: {
      SpngContext ctx = open_png(data, limits);
      if (!ctx) return std::nullopt;
      return png_size(ctx.get(), data, limits);
    }
    case ImageFormat::Jpeg: {
      TjDecoder decoder(tjInitDecompress());
      if (!decoder) return std::nullopt;
      return jpeg_size(decoder.get(), data, limits);
    }
    case ImageFormat::Unknown:
      break;
  }
  return std::nullopt;
}

std::optional<DecodedImage> decode_image_rgba(std::span<const std::uint8_t> data, ImageLimits limits) {
  switch (detect_image_format(data)) {
    case ImageFormat::Png:
      return decode_png(data, limits);
    case ImageFormat::Jpeg:
      return decode_jpeg(data, limits);
    case ImageFormat::Unknown:
      break;
  }
  return std::nullopt;
}

void premultiply_rgba(std::span<std::uint8_t> pixels) {
  const std::size_t whole = pixels.size() / 4 * 4;
  for (std::size_t i = 0; i < whole; i += 4) {
    const unsigned a = pixels[i + 3];
    if (a == 255) continue;
    for (std::size_t c = 0; c < 3; ++c) {
      pixels[i + c] = static_cast<std::uint8_t>((pixels[i + c] * a + 127) / 255);
    }
  }
}

std::optional<CachedImageSize> image_size_cached(AssetStore& store, std::string_view name, ImageLimits limits) {
  std::optional<std::string> resolved = resolve_asset_name(store, name);
  if (!resolved) return std::nullopt;
  std::optional<Vec2> size;
  {
    auto cache = store.image_sizes.changing();
    if (auto found = cache->find(*resolved); found != cache->end()) {
      size = found->second;
    } else {
      if (const std::optional<Bytes> bytes = read_asset(store, *resolved)) {
        if (const std::optional<ImageSize> header = read_image_size(*bytes, limits)) {
          size = Vec2{static_cast<float>(header->width), static_cast<float>(header->height)};
        }
      }
      cache->emplace(*resolved, size);
    }
  }
  if (!size) return std::nullopt;
  return CachedImageSize{std::move(*resolved), *size};
}

}  // namespace q
