#pragma once
// Writes PNG (libspng) and JPEG (libturbojpeg) pictures in memory for tests,
// and edits the marker segments of a JPEG to damage it in chosen ways.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace q::kit {

using Bytes = std::vector<std::uint8_t>;

struct PngSpec {
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  // 0 grey, 2 RGB, 3 palette, 4 grey + alpha, 6 RGBA.
  std::uint8_t colour_type = 6;
  std::uint8_t bit_depth = 8;
  bool interlaced = false;
  // The rows as PNG stores them, unfiltered: samples packed into bytes below
  // 8 bits, 16-bit samples big-endian, no filter bytes.
  Bytes samples;
  // Colour type 3: the palette and its tRNS alpha entries (may be shorter).
  std::vector<std::array<std::uint8_t, 3>> palette;
  Bytes palette_alpha;
  // Colour types 0 and 2: the tRNS colour key (grey uses the first value).
  std::optional<std::array<std::uint16_t, 3>> colour_key;
};

Bytes write_png(const PngSpec& spec);

// 8-bit pictures from whole pixels, row after row.
Bytes png_rgba(std::uint32_t width, std::uint32_t height, const Bytes& rgba);
Bytes png_rgb(std::uint32_t width, std::uint32_t height, const Bytes& rgb);
Bytes png_grey(std::uint32_t width, std::uint32_t height, const Bytes& grey);
Bytes png_palette(std::uint32_t width, std::uint32_t height, const Bytes& indices,
                  const std::vector<std::array<std::uint8_t, 3>>& palette, const Bytes& alpha = {});
// A picture of any size filled with one RGBA colour.
Bytes png_solid(std::uint32_t width, std::uint32_t height, std::array<std::uint8_t, 4> rgba = {255, 255, 255, 255});

// The PNG with its image data rewritten as IDAT chunks of at most `piece`
// bytes each (checksums intact), in place of the IDAT chunks it had.
Bytes png_with_split_image_data(const Bytes& png, std::size_t piece);
// The PNG with the checksum of the last chunk of that type inverted.
Bytes png_with_bad_checksum(const Bytes& png, std::string_view chunk_type);

// Baseline JPEG, 4:4:4, accurate DCT. `rgb` holds 3 bytes per pixel.
Bytes jpeg_rgb(std::uint32_t width, std::uint32_t height, const Bytes& rgb, int quality = 95);
Bytes jpeg_grey(std::uint32_t width, std::uint32_t height, const Bytes& grey, int quality = 95);
Bytes jpeg_solid(std::uint32_t width, std::uint32_t height, std::array<std::uint8_t, 3> rgb = {128, 128, 128});

// The JPEG without its marker segments of that marker byte (such as 0xDB, the
// quantisation tables), among those before the start of scan.
Bytes jpeg_without_segments(const Bytes& jpeg, std::uint8_t marker);
// The JPEG with `junk` inserted just before the first marker of that byte
// before the start of scan (libjpeg warns about stray bytes there).
Bytes jpeg_with_junk_before(const Bytes& jpeg, std::uint8_t marker, const Bytes& junk);

}  // namespace q::kit
