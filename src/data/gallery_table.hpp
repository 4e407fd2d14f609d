#pragma once
// The records of the gallery table; they double as the table of achievements.
#include <cstdint>
#include <string>
#include <vector>

namespace q {

// How a content is shown; a table may hold any other number, shown as Other.
enum class ContentType : std::int32_t { Picture = 0, Other = 1, Animation = 2, Music = 3, Voice = 4 };

struct GalleryContent {
  std::string icon;
  std::string title;
  std::string earned_text;
  std::string content_title;
  std::string hint;
  std::string thumb;
  std::string gplus_id;
  std::int32_t id = -1;
  ContentType type = ContentType::Picture;
};

// Records in the file order of the UI language's gallery file.
using GalleryTable = std::vector<GalleryContent>;

}  // namespace q
