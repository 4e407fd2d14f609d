#pragma once
// Readers of the package's string and gallery tables.
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "data/gallery_table.hpp"
#include "data/string_table.hpp"
#include "data/xml.hpp"

namespace q {

// The table of "string" children of the document's root ("name" attribute ->
// text); a later equal key replaces the earlier text. Empty for a document
// that does not parse.
StringTable read_string_table(std::string_view xml_text);

// A cursor over the root's child elements.
struct XmlChildCursor {
  const XmlList<XmlElement>* children = nullptr;
  std::size_t pos = 0;
};

// The record of the next child of that name, moving the cursor past it.
std::optional<GalleryContent> read_gallery_content(XmlChildCursor& cursor, std::string_view name);

// Every "content" record of the gallery file, in file order.
GalleryTable read_gallery_table(std::string_view xml_text);

// The first record with the id.
std::optional<GalleryContent> find_gallery_content(const GalleryTable& table, std::int32_t id);

// An optional sign and at least one ASCII digit, in the signed 32-bit range.
std::optional<std::int32_t> parse_decimal_i32(std::string_view text);

}  // namespace q
