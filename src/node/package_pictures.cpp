#include "node/package_pictures.hpp"

#include <span>
#include <string>

#include "assets/image.hpp"

namespace q {

namespace {

std::optional<PicturePixels> decode_picture(const std::optional<Bytes>& bytes, std::uint32_t max_side) {
  ImageLimits limits;
  limits.max_side = max_side;
  std::optional<DecodedImage> image =
      decode_image_rgba(bytes ? std::span<const std::uint8_t>(*bytes) : std::span<const std::uint8_t>(), limits);
  if (!image) return std::nullopt;
  premultiply_rgba(image->pixels);
  return PicturePixels{image->width, image->height, std::move(image->pixels)};
}

}  // namespace

std::optional<PicturePixels> PackagePictures::read_picture(std::string_view name, std::uint32_t max_side) const {
  return decode_picture(read_asset(store_, name), max_side);
}

PictureJob PackagePictures::picture_job(std::string_view name, std::uint32_t max_side) const {
  if (shared_) {
    // The package's bytes never change once indexed, so any thread may read
    // its entries while the store lives.
    return [store = shared_, name = std::string(name), max_side] {
      return decode_picture(read_asset(*store, name), max_side);
    };
  }
  // The file's bytes go as soon as they are decoded, not with the job.
  return [bytes = read_asset(store_, name), max_side]() mutable {
    const auto file = std::move(bytes);
    return decode_picture(file, max_side);
  };
}

bool PackagePictures::is_nearest(std::string_view name) const {
  return is_nearest_texture(store_, name);
}

}  // namespace q
