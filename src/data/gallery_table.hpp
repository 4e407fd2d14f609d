#pragma once
// The records of the gallery table; they double as the table of achievements.
#include <cstdint>
#include <string>
#include <vector>

namespace q {

struct GalleryContent {
  std::string icon;
  std::string title;
  std::string earned_text;
  std::string content_title;
  std::string hint;
  std::string thumb;
  std::string gplus_id;
  std::int32_t id = -1;
  std::int32_t type = 0;
};

// Records in the file order of the UI language's gallery file.
using GalleryTable = std::vector<GalleryContent>;

}  // namespace q
