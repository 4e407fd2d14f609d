/*
 * Paints solid rectangles side by side into one RGBA buffer and describes the same rectangles in a
 * plist. One running x offset drives both the painting and the description, which keeps them in
 * step.
 */
#include "kit/coloured_sheet.hpp"

#include <algorithm>

#include "kit/image_writer.hpp"
#include "kit/plist_writer.hpp"

namespace q::kit {

std::vector<ColouredFrame> solid_frames(const std::vector<std::string>& names, std::array<std::uint8_t, 4> colour) {
  std::vector<ColouredFrame> frames;
  for (const std::string& name : names) frames.push_back(ColouredFrame{name, 64, 64, colour});
  return frames;
}

void add_coloured_sheet(ZipWriter& writer, const std::string& base, const std::vector<ColouredFrame>& frames) {
  std::uint32_t width = 0;
  // Starting at 1, with the width clamped below, makes an empty list give a 1 by 1 transparent
  // picture.
  std::uint32_t height = 1;
  for (const ColouredFrame& f : frames) {
    width += f.width;
    height = std::max(height, f.height);
  }
  width = std::max<std::uint32_t>(width, 1);
  // The zero fill leaves the area under shorter frames transparent. Frames 64 and 32 wide make a
  // 96-pixel row, with the second starting at x 64.
  Bytes rgba(std::size_t{width} * height * 4, 0);
  std::vector<PlistFrameSpec> specs;
  std::uint32_t x0 = 0;
  for (const ColouredFrame& f : frames) {
    for (std::uint32_t y = 0; y < f.height; ++y) {
      for (std::uint32_t x = x0; x < x0 + f.width; ++x) {
        std::copy(f.colour.begin(), f.colour.end(), rgba.begin() + (std::size_t{y} * width + x) * 4);
      }
    }
    PlistFrameSpec spec;
    spec.name = f.name;
    spec.x = static_cast<float>(x0);
    spec.width = spec.source_width = static_cast<float>(f.width);
    spec.height = spec.source_height = static_cast<float>(f.height);
    specs.push_back(spec);
    x0 += f.width;
  }
  writer.add_asset(base + ".plist", sprite_sheet_plist(specs, base + ".png"));
  writer.add_asset(base + ".png", png_rgba(width, height, rgba), 0);
}

}  // namespace q::kit
