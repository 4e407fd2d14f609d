/*
 * Builds the font description as text, line by line, with measures formatted by the plist writer's
 * number function and ids and counts as integers.
 */
#include "kit/fnt_writer.hpp"

#include "kit/plist_writer.hpp"

namespace q::kit {

std::string bitmap_font_fnt(const FntSpec& font) {
  const auto n = [](float v) { return plist_number(v); };
  // The face, like the page file below, goes between quotes without escaping, so neither may
  // contain a double quote.
  std::string out = "info face=\"" + font.face +
                    "\" size=32 bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 aa=1 "
                    "padding=0,0,0,0 spacing=1,1\n";
  out += "common lineHeight=" + n(font.line_height) + " base=" + n(font.base) +
         " scaleW=256 scaleH=256 pages=1 packed=0\n";
  out += "page id=0 file=\"" + font.page_file + "\"\n";
  // The count comes from the same vector as the lines that follow, so the two cannot disagree.
  out += "chars count=" + std::to_string(font.glyphs.size()) + "\n";
  for (const FntGlyphSpec& g : font.glyphs) {
    out += "char id=" + std::to_string(g.id) + "   x=" + n(g.x) + "   y=" + n(g.y) + "   width=" + n(g.width) +
           "   height=" + n(g.height) + "   xoffset=" + n(g.xoffset) + "   yoffset=" + n(g.yoffset) +
           "   xadvance=" + n(g.xadvance) + "   page=0  chnl=15\n";
  }
  // A font without kernings gets no kerning section at all, rather than one with a count of 0.
  if (!font.kernings.empty()) {
    out += "kernings count=" + std::to_string(font.kernings.size()) + "\n";
    for (const FntKerningSpec& k : font.kernings) {
      out += "kerning first=" + std::to_string(k.first) + "  second=" + std::to_string(k.second) +
             "  amount=" + n(k.amount) + "\n";
    }
  }
  return out;
}

}  // namespace q::kit
