/*
 * Writes small XML documents by appending to one string: the declaration, a root element, then one
 * child per entry in the order given. Caller text passes through xml_escape on its way in, while
 * element names are literals from this code. An empty list still gives a complete document with an
 * empty root element.
 */
#include "kit/xml_writer.hpp"

namespace q::kit {

namespace {

constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

// The name is written as it is and must be a valid element name; only the text is escaped. The
// indent suits a field two levels below the root.
void add_field(std::string& out, std::string_view name, std::string_view text) {
  out += "        <";
  out += name;
  out += '>';
  out += xml_escape(text);
  out += "</";
  out += name;
  out += ">\n";
}

}  // namespace

// One pass over the input, so the ampersands it writes are not escaped again: "a<b" becomes
// "a&lt;b". Text that already holds entities is taken literally, and "&amp;" becomes "&amp;amp;".
std::string xml_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string string_table_xml(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string out(kDeclaration);
  out += "<resources>\n";
  for (const auto& [key, text] : entries) {
    // The key stands inside a double-quoted attribute, so a quote in it would end the attribute
    // early if it were not escaped.
    out += "    <string name=\"" + xml_escape(key) + "\">" + xml_escape(text) + "</string>\n";
  }
  out += "</resources>\n";
  return out;
}

std::string gallery_table_xml(const std::vector<GalleryRecordSpec>& records) {
  std::string out(kDeclaration);
  out += "<gallery>\n";
  for (const GalleryRecordSpec& r : records) {
    out += "    <content>\n";
    add_field(out, "id", r.id);
    add_field(out, "type", r.type);
    add_field(out, "icon", r.icon);
    add_field(out, "title", r.title);
    add_field(out, "earned_text", r.earned_text);
    add_field(out, "content_title", r.content_title);
    add_field(out, "hint", r.hint);
    add_field(out, "thumb", r.thumb);
    add_field(out, "gplus_id", r.gplus_id);
    out += "    </content>\n";
  }
  out += "</gallery>\n";
  return out;
}

std::string skin_list_xml(const std::vector<SkinSpec>& skins) {
  std::string out(kDeclaration);
  out += "<skins>\n";
  for (const SkinSpec& s : skins) {
    out += "    <skin>\n";
    add_field(out, "id", s.id);
    add_field(out, "button", s.button);
    out += "    </skin>\n";
  }
  out += "</skins>\n";
  return out;
}

}  // namespace q::kit
