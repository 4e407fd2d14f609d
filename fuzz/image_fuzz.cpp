// Feeds arbitrary bytes to the picture header reader and decoder.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "assets/image.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  // Small limits keep each input's memory within the fuzzer's budget.
  const q::ImageLimits limits{4096, std::uint64_t{1} << 22};

  const q::ImageFormat format = q::detect_image_format(bytes);
  const std::optional<q::ImageSize> size_read = q::read_image_size(bytes, limits);
  std::optional<q::DecodedImage> image = q::decode_image_rgba(bytes, limits);

  if (format == q::ImageFormat::Unknown && (size_read || image)) __builtin_trap();
  if (image) {
    // A decoded picture has a readable header of the same size, and exactly
    // four bytes per pixel within the limits.
    if (!size_read || size_read->width != image->width || size_read->height != image->height) __builtin_trap();
    if (image->width > limits.max_side || image->height > limits.max_side) __builtin_trap();
    if (image->pixels.size() != std::size_t{image->width} * image->height * 4) __builtin_trap();
    q::premultiply_rgba(image->pixels);
    for (std::size_t i = 0; i < image->pixels.size(); i += 4) {
      const std::uint8_t a = image->pixels[i + 3];
      for (std::size_t c = 0; c < 3; ++c) {
        if (image->pixels[i + c] > a) __builtin_trap();  // premultiplied colour never exceeds alpha
      }
    }
  }
  return 0;
}
