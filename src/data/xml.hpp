#pragma once
// The lenient XML reader for the package's tables and property lists. It does
// not validate and never matches end tags against start tags; it fails only
// where the input ends while something is still open.
//
// A read document keeps its whole tree (elements, attributes, names and
// decoded texts) in one arena that the document owns: elements are views that
// stay valid while the document lives.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace q {

// A run of elements or attributes of a read document.
template <class T>
class XmlList {
 public:
  XmlList() = default;
  XmlList(const T* items, std::uint32_t count) : items_(items), count_(count) {}

  const T* begin() const { return items_; }
  const T* end() const { return items_ + count_; }
  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  const T& operator[](std::size_t i) const { return items_[i]; }
  const T& front() const { return *items_; }
  const T& back() const { return items_[count_ - 1]; }

 private:
  const T* items_ = nullptr;
  std::uint32_t count_ = 0;
};

struct XmlAttribute {
  std::string_view name;
  // Decoded.
  std::string_view value;
};

struct XmlElement {
  std::string_view name;
  // In document order; a name given twice stands twice.
  XmlList<XmlAttribute> attributes;
  XmlList<XmlElement> children;
  // The element's own character data in document order (text runs decoded,
  // CDATA as written), never trimmed.
  std::string_view text;

  // Value of the first attribute of that exact name, or null.
  const std::string_view* find_attribute(std::string_view attribute_name) const;
  // The first child element of that exact name, or null.
  const XmlElement* find_child(std::string_view child_name) const;
};

class TreeArena;

// The result of a read: the element with the storage of its whole tree, or
// nothing when the read failed. Used like an optional; the element of a failed
// read is an empty one.
class XmlDocument {
 public:
  XmlDocument();
  XmlDocument(XmlDocument&& other) noexcept;
  XmlDocument& operator=(XmlDocument&& other) noexcept;
  ~XmlDocument();

  bool has_value() const { return arena_ != nullptr; }
  explicit operator bool() const { return has_value(); }
  const XmlElement& operator*() const { return root_; }
  const XmlElement* operator->() const { return &root_; }

 private:
  friend class XmlReader;
  std::unique_ptr<TreeArena> arena_;
  XmlElement root_;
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
XmlDocument parse_xml_document(std::string_view text);

// Reads one element whose "<" is at the cursor, leaving the cursor just after
// its end; none on failure (the cursor is then unspecified).
XmlDocument parse_xml_element(XmlCursor& cursor);

// Reads a name up to tab, LF, CR, space, "/", "=", ">" or the end, leaving the
// cursor on that byte. May be empty.
std::string parse_xml_name(XmlCursor& cursor);

// Replaces the five named entities and decimal and "#x" hexadecimal character
// references; anything malformed is kept as written.
std::string decode_xml_entities(std::string_view text);

}  // namespace q
