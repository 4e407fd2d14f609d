// Fuzzes the XML reader, the property-list reader and the sprite-sheet frame
// reading over arbitrary text.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "assets/asset_store.hpp"
#include "data/plist.hpp"
#include "data/xml.hpp"

namespace {

// Runs the number reader on the text of every element, one recursion per nesting level, so stack
// use grows with the tree's depth.
std::size_t visit(const q::XmlElement& element) {
  std::size_t n = element.text.size() + element.attributes.size();
  for (const q::XmlElement& child : element.children) n += visit(child);
  n += q::parse_plist_numbers(element.text).size();
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)q::decode_xml_entities(text);
  q::XmlCursor cursor{text, 0};
  (void)q::parse_xml_name(cursor);
  if (!text.empty() && text.front() == '<') {
    q::XmlCursor at{text, 0};
    // The cursor may end at text.size(), when the element closes on the last character, but not
    // past it.
    if (q::parse_xml_element(at) && at.pos > text.size()) __builtin_trap();
  }

  const q::XmlDocument document = q::parse_xml_document(text);
  if (!document) return 0;
  (void)visit(*document);
  const q::PlistValue whole = q::read_plist_value(*document);
  (void)q::plist_get(whole, "frames");
  if (document->children.empty()) return 0;
  // A property list's outer element wraps its value, so the frames are looked up from the first
  // child.
  const q::PlistValue root = q::read_plist_value(document->children.front());
  const q::PlistValue* frames = q::plist_get(root, "frames");
  if (frames == nullptr || !frames->is_dict()) return 0;
  auto next = frames->dict.cbegin();
  // The loop has no step of its own: read_plist_frame has to move `next` on and return nothing at
  // the end.
  while (auto frame = q::read_plist_frame(next, frames->dict.cend(), "sheet.png")) {
    if (frame->second.texture != "sheet.png") __builtin_trap();
  }
  return 0;
}
