/*
 * Builds sprite sheet plists by joining text, without an XML library. Both public sheet functions
 * end in sheet(), which wraps the frame members in the fixed outer part; they differ only in
 * whether the members are made from specs or given raw. Numbers all pass through plist_number, so
 * their form is the same throughout.
 */
#include "kit/plist_writer.hpp"

#include <charconv>

#include "kit/xml_writer.hpp"

namespace q::kit {

namespace {

std::string pair_text(float a, float b) {
  return "{" + plist_number(a) + "," + plist_number(b) + "}";
}

// The members go in unescaped, so the caller answers for their XML. Without a texture name the
// "size" entry is left out along with both name entries.
std::string sheet(std::string_view members, std::optional<std::string_view> texture_file_name) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
      "<plist version=\"1.0\">\n"
      "    <dict>\n"
      "        <key>frames</key>\n"
      "        <dict>\n";
  out += members;
  out +=
      "        </dict>\n"
      "        <key>metadata</key>\n"
      "        <dict>\n"
      "            <key>format</key>\n"
      "            <integer>2</integer>\n";
  if (texture_file_name) {
    const std::string name = xml_escape(*texture_file_name);
    out += "            <key>realTextureFileName</key>\n            <string>" + name + "</string>\n";
    // The size is a fixed text, not measured from the frames.
    out += "            <key>size</key>\n            <string>{256,256}</string>\n";
    out += "            <key>textureFileName</key>\n            <string>" + name + "</string>\n";
  }
  out +=
      "        </dict>\n"
      "    </dict>\n"
      "</plist>\n";
  return out;
}

}  // namespace

// Without a precision, to_chars picks the fewest digits that read back the same: 2.0f gives "2"
// and 0.5f gives "0.5". The buffer has room for any finite float, as the largest has 39 digits. No
// terminator is written, so the string ends at result.ptr.
std::string plist_number(float value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  return std::string(buffer, result.ptr);
}

std::string plist_frame_dict(const PlistFrameSpec& f) {
  // A frame at 2,4 of size 10 by 20 gives "{{2,4},{10,20}}".
  const std::string rect = "{" + pair_text(f.x, f.y) + "," + pair_text(f.width, f.height) + "}";
  std::string out = "            <key>" + xml_escape(f.name) + "</key>\n            <dict>\n";
  out += "                <key>frame</key>\n                <string>" + rect + "</string>\n";
  out +=
      "                <key>offset</key>\n                <string>" + pair_text(f.offset_x, f.offset_y) + "</string>\n";
  // The explicit std::string makes + join text, since two character pointers cannot be added.
  out +=
      std::string("                <key>rotated</key>\n                ") + (f.rotated ? "<true/>" : "<false/>") + "\n";
  out += "                <key>sourceColorRect</key>\n                <string>{{0,0}," + pair_text(f.width, f.height) +
         "}</string>\n";
  out += "                <key>sourceSize</key>\n                <string>" +
         pair_text(f.source_width, f.source_height) + "</string>\n";
  out += "            </dict>\n";
  return out;
}

std::string sprite_sheet_plist(const std::vector<PlistFrameSpec>& frames,
                               std::optional<std::string_view> texture_file_name) {
  std::string members;
  for (const PlistFrameSpec& f : frames) members += plist_frame_dict(f);
  return sheet(members, texture_file_name);
}

std::string sprite_sheet_plist_raw(std::string_view frames_members, std::optional<std::string_view> texture_file_name) {
  return sheet(frames_members, texture_file_name);
}

}  // namespace q::kit
