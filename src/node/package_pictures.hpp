#pragma once
// The texture cache's pictures read from the package: decoded within the
// texture limits and premultiplied, filtered as the store's nearest set says.
#include <memory>

#include "assets/asset_store.hpp"
#include "render/texture_cache.hpp"

namespace q {

class PackagePictures final : public PictureReader {
 public:
  explicit PackagePictures(const AssetStore& store) : store_(store) {}
  // The jobs of a shared store hold it and read their entry themselves.
  explicit PackagePictures(std::shared_ptr<const AssetStore> store) : store_(*store), shared_(std::move(store)) {}

  std::optional<PicturePixels> read_picture(std::string_view name, std::uint32_t max_side) const override;
  // The job reads the entry (now, unless the store is shared), decodes and
  // premultiplies it.
  PictureJob picture_job(std::string_view name, std::uint32_t max_side) const override;
  bool is_nearest(std::string_view name) const override;

 private:
  const AssetStore& store_;
  std::shared_ptr<const AssetStore> shared_;
};

}  // namespace q
