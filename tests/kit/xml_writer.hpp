#pragma once
// XML tables for synthetic packages: string tables, gallery tables and the
// skin list.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace q::kit {

// The text with &, <, >, " and ' written as entities.
std::string xml_escape(std::string_view text);

// A string table: one <string name="key">text</string> per entry, in order.
std::string string_table_xml(const std::vector<std::pair<std::string, std::string>>& entries);

// One gallery record; every field is written as a child element's text.
struct GalleryRecordSpec {
  std::string id;
  std::string type;
  std::string icon;
  std::string title;
  std::string earned_text;
  std::string content_title;
  std::string hint;
  std::string thumb;
  std::string gplus_id;
};

// A gallery table: one <content> element per record, in order.
std::string gallery_table_xml(const std::vector<GalleryRecordSpec>& records);

struct SkinSpec {
  std::string id;
  std::string button;
};

// The skin list: one <skin> element with <id> and <button> per skin.
std::string skin_list_xml(const std::vector<SkinSpec>& skins);

}  // namespace q::kit
