#pragma once
// Where the end-to-end tests leave the screenshots they keep for a reader:
// a folder of the build (QUISTRAL_KEPT_PICTURES_DIR), never the source tree
// or the folder the test was started from.
#include <filesystem>
#include <string_view>

namespace q::kit {

// The path of a kept picture of that file name; the folder is made on first
// use.
inline std::filesystem::path kept_picture_path(std::string_view name) {
  const std::filesystem::path folder(QUISTRAL_KEPT_PICTURES_DIR);
  std::filesystem::create_directories(folder);
  return folder / name;
}

}  // namespace q::kit
