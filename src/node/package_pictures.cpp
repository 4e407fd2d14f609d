#include "node/package_pictures.hpp"

#include <span>

#include "assets/image.hpp"

namespace q {

std::optional<PicturePixels> PackagePictures::read_picture(std::string_view name, std::uint32_t max_side) const {
  const std::optional<Bytes> bytes = read_asset(store_, name);
  ImageLimits limits;
  limits.max_side = max_side;
  std::optional<DecodedImage> image =
      decode_image_rgba(bytes ? std::span<const std::uint8_t>(*bytes) : std::span<const std::uint8_t>(), limits);
  if (!image) return std::nullopt;
  premultiply_rgba(image->pixels);
  return PicturePixels{image->width, image->height, std::move(image->pixels)};
}

bool PackagePictures::is_nearest(std::string_view name) const {
  return is_nearest_texture(store_, name);
}

}  // namespace q
