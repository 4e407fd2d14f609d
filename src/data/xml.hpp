#pragma once
// The lenient XML reader for the package's tables and property lists. It does
// not validate and never matches end tags against start tags; it fails only
// where the input ends while something is still open.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace q {

struct XmlElement {
  std::string name;
  // In document order; a name given twice stands twice. Values are decoded.
  std::vector<std::pair<std::string, std::string>> attributes;
  std::vector<XmlElement> children;
  // The element's own character data in document order (text runs decoded,
  // CDATA as written), never trimmed.
  std::string text;

  // Value of the first attribute of that exact name, or null.
  const std::string* find_attribute(std::string_view attribute_name) const;
  // The first child element of that exact name, or null.
  const XmlElement* find_child(std::string_view child_name) const;
};

// A text and a byte position in it.
struct XmlCursor {
  std::string_view text;
  std::size_t pos = 0;
};

// Deepest nesting of elements the reader accepts; deeper input fails the read.
inline constexpr int kXmlMaxDepth = 512;

// The first element of the text with all its descendants; none when the text
// holds no element or that element cannot be read. What follows it is ignored.
std::optional<XmlElement> parse_xml_document(std::string_view text);

// Reads one element whose "<" is at the cursor, leaving the cursor just after
// its end; none on failure (the cursor is then unspecified).
std::optional<XmlElement> parse_xml_element(XmlCursor& cursor);

// Reads a name up to tab, LF, CR, space, "/", "=", ">" or the end, leaving the
// cursor on that byte. May be empty.
std::string parse_xml_name(XmlCursor& cursor);

// Replaces the five named entities and decimal and "#x" hexadecimal character
// references; anything malformed is kept as written.
std::string decode_xml_entities(std::string_view text);

}  // namespace q
