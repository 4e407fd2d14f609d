#pragma once
// Sprite sheets whose frames each have a size and a solid colour of their
// own, laid out side by side in one picture.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/zip_writer.hpp"

namespace q::kit {

struct ColouredFrame {
  std::string name;
  // Pixels.
  std::uint32_t width = 64;
  std::uint32_t height = 64;
  std::array<std::uint8_t, 4> colour{255, 255, 255, 255};
};

// 64 x 64 frames of one colour.
std::vector<ColouredFrame> solid_frames(const std::vector<std::string>& names, std::array<std::uint8_t, 4> colour);

// "<base>.plist" and its picture "<base>.png", the frames from left to right.
void add_coloured_sheet(ZipWriter& writer, const std::string& base, const std::vector<ColouredFrame>& frames);

}  // namespace q::kit
