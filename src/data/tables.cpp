/*
 * Reads string and gallery tables out of XML texts. Each reader parses the whole document and
 * copies the texts it keeps, so the tables stay usable after the parsed tree is gone. Gallery
 * records are read one at a time through a cursor that remembers the position between calls.
 */
#include "data/tables.hpp"

#include <charconv>

#include "data/utf8.hpp"

namespace q {

StringTable read_string_table(std::string_view xml_text) {
  StringTable table;
  const auto doc = parse_xml_document(xml_text);
  if (!doc) return table;
  for (const XmlElement& child : doc->children) {
    if (child.name != "string") continue;
    const std::string_view* key = child.find_attribute("name");
    if (key == nullptr) continue;
    table.insert_or_assign(std::string(*key), std::string(child.text));
  }
  return table;
}

std::optional<std::int32_t> parse_decimal_i32(std::string_view text) {
  std::string_view digits = text;
  bool negative = false;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
    negative = digits[0] == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty()) return std::nullopt;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::int64_t value = 0;
  for (const char c : digits) {
    value = value * 10 + (c - '0');
    // Checking after each digit keeps the 64-bit value from overflowing on long texts. The limit
    // is one above the largest positive result so that "-2147483648" gets through; the range check
    // below then refuses the same digits without a minus.
    if (value > 2147483648LL) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > 2147483647LL || value < -2147483648LL) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

std::optional<GalleryContent> read_gallery_content(XmlChildCursor& cursor, std::string_view name) {
  if (cursor.children == nullptr) return std::nullopt;
  const auto& children = *cursor.children;
  while (cursor.pos < children.size() && children[cursor.pos].name != name) ++cursor.pos;
  if (cursor.pos >= children.size()) return std::nullopt;
  // The cursor moves on before the fields are read, so the next call starts at the following
  // sibling.
  const XmlElement& element = children[cursor.pos++];
  GalleryContent record;
  const auto field = [&](std::string_view field_name) -> std::string {
    const XmlElement* child = element.find_child(field_name);
    return child ? trim_white_space(child->text) : std::string();
  };
  // An element without children still yields a record, with its default values; returning none
  // here would end the caller's loop early.
  if (element.children.empty()) return record;
  // A missing or malformed id becomes -1 and such a type becomes 0, so one bad field does not lose
  // the record.
  record.id = parse_decimal_i32(field("id")).value_or(-1);
  record.type = static_cast<ContentType>(parse_decimal_i32(field("type")).value_or(0));
  record.icon = field("icon");
  record.title = field("title");
  record.earned_text = field("earned_text");
  record.content_title = field("content_title");
  record.hint = field("hint");
  record.thumb = field("thumb");
  record.gplus_id = field("gplus_id");
  return record;
}

GalleryTable read_gallery_table(std::string_view xml_text) {
  GalleryTable table;
  const auto doc = parse_xml_document(xml_text);
  if (!doc) return table;
  // The cursor points into doc, which has to stay alive for the whole loop.
  XmlChildCursor cursor{&doc->children, 0};
  while (auto record = read_gallery_content(cursor, "content")) table.push_back(std::move(*record));
  return table;
}

std::optional<GalleryContent> find_gallery_content(const GalleryTable& table, std::int32_t id) {
  for (const GalleryContent& c : table) {
    if (c.id == id) return c;
  }
  return std::nullopt;
}

}  // namespace q
