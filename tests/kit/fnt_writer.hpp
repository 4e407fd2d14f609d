#pragma once
// BMFont text descriptions for synthetic packages.
#include <cstdint>
#include <string>
#include <vector>

namespace q::kit {

struct FntGlyphSpec {
  std::uint32_t id = 0;
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  float xoffset = 0.0f;
  float yoffset = 0.0f;
  float xadvance = 0.0f;
};

struct FntKerningSpec {
  std::uint32_t first = 0;
  std::uint32_t second = 0;
  float amount = 0.0f;
};

struct FntSpec {
  std::string face = "Synthetic";
  float line_height = 32.0f;
  float base = 26.0f;
  // Written in double quotes on the "page id=0" line.
  std::string page_file = "font.png";
  std::vector<FntGlyphSpec> glyphs;
  std::vector<FntKerningSpec> kernings;
};

// The description as BMFont tools write it: info, common, page 0, chars with
// one char line each, kernings with one kerning line each; LF line ends.
std::string bitmap_font_fnt(const FntSpec& font);

}  // namespace q::kit
