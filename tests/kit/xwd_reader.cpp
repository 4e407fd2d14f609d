/*
 * Turns the output of the X tool xwd into RGBA pixels. take_root_screenshot runs the tool on the
 * root window and hands what it printed to read_xwd, which takes the layout from big-endian header
 * words, checks that the pixels fit in the dump and unpacks them row by row. Nothing is kept
 * between calls.
 */
#include "kit/xwd_reader.hpp"

#include <array>
#include <bit>
#include <chrono>
#include <thread>

#include "kit/process.hpp"

namespace q::kit {

namespace {

std::uint32_t be32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}

std::uint8_t channel(std::uint32_t pixel, std::uint32_t mask) {
  // A mask of 0 has no lowest set bit and would make max 0, a division by zero.
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const std::uint32_t value = (pixel & mask) >> shift;
  const std::uint32_t max = mask >> shift;
  // Scales the mask's range to 0 to 255: a ten-bit field holding 512 gives 512 * 255 / 1023 = 127.
  return static_cast<std::uint8_t>(value * 255 / max);
}

}  // namespace

std::array<std::uint8_t, 4> Screenshot::pixel(std::uint32_t x, std::uint32_t y) const {
  const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
  return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

std::optional<Screenshot> read_xwd(const std::vector<std::uint8_t>& b) {
  if (b.size() < 100) return std::nullopt;
  const std::uint32_t header_size = be32(b, 0);
  const std::uint32_t format = be32(b, 8);
  const std::uint32_t width = be32(b, 16);
  const std::uint32_t height = be32(b, 20);
  const std::uint32_t byte_order = be32(b, 28);
  const std::uint32_t bits_per_pixel = be32(b, 44);
  const std::uint32_t bytes_per_line = be32(b, 48);
  const std::uint32_t red = be32(b, 56), green = be32(b, 60), blue = be32(b, 64);
  const std::uint32_t ncolors = be32(b, 76);
  if (format != 2 || (bits_per_pixel != 32 && bits_per_pixel != 24) || width == 0 || height == 0) return std::nullopt;
  // The header's own size is used because it also covers the window name; a colour table of 12
  // bytes an entry comes before the pixels.
  const std::size_t start = std::size_t{header_size} + std::size_t{ncolors} * 12;
  if (start + std::size_t{bytes_per_line} * height > b.size()) return std::nullopt;
  Screenshot s;
  s.width = width;
  s.height = height;
  s.rgba.resize(std::size_t{width} * height * 4);
  const std::uint32_t step = bits_per_pixel / 8;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      // Rows start bytes_per_line apart, which can be more than width * step when they are padded.
      const std::size_t at = start + std::size_t{y} * bytes_per_line + std::size_t{x} * step;
      std::uint32_t p = 0;
      for (std::uint32_t k = 0; k < step; ++k) {
        const std::uint32_t byte = b[at + k];
        // Bytes 11 22 33 (hex) give 0x332211 with byte order 0 and 0x112233 otherwise.
        p |= byte_order == 0 ? byte << (8 * k) : byte << (8 * (step - 1 - k));
      }
      const std::size_t o = (std::size_t{y} * width + x) * 4;
      s.rgba[o] = channel(p, red);
      s.rgba[o + 1] = channel(p, green);
      s.rgba[o + 2] = channel(p, blue);
      s.rgba[o + 3] = 255;
    }
  }
  return s;
}

std::optional<Screenshot> take_root_screenshot() {
  ProcessOptions o;
  o.args = {"-root", "-silent"};
  // The X server refuses connections for a moment while it resets (when its
  // last client has gone, between two games of a test).
  for (int attempt = 0;; ++attempt) {
    const ProcessResult r = run_process("/usr/bin/xwd", o);
    // Only a failed run is tried again, up to ten runs; a dump that read_xwd refuses gives none at
    // once.
    if (r.exit_status == 0) return read_xwd(std::vector<std::uint8_t>(r.out.begin(), r.out.end()));
    if (attempt == 9) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
}

}  // namespace q::kit
