#pragma once
// The texture cache's pictures read from the package: decoded within the
// texture limits and premultiplied, filtered as the store's nearest set says.
#include "assets/asset_store.hpp"
#include "render/texture_cache.hpp"

namespace q {

class PackagePictures final : public PictureReader {
 public:
  explicit PackagePictures(const AssetStore& store) : store_(store) {}

  std::optional<PicturePixels> read_picture(std::string_view name, std::uint32_t max_side) const override;
  // Reads the entry now; the job decodes and premultiplies it.
  PictureJob picture_job(std::string_view name, std::uint32_t max_side) const override;
  bool is_nearest(std::string_view name) const override;

 private:
  const AssetStore& store_;
};

}  // namespace q
