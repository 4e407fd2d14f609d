#include "kit/screen_map.hpp"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "game/game.hpp"
#include "kit/image_writer.hpp"
#include "kit/portable_folder.hpp"

namespace q::kit {

std::array<int, 2> ScreenMap::operator()(float x, float y) const {
  const float scale = std::min(window.width / kLogicalWidth, window.height / kLogicalHeight);
  const float left = (window.width - kLogicalWidth * scale) / 2.0f;
  const float top = (window.height - kLogicalHeight * scale) / 2.0f;
  return {window.x + static_cast<int>(left + x * scale),
          window.y + static_cast<int>(top + (kLogicalHeight - y) * scale)};
}

bool near_colour(std::array<std::uint8_t, 4> pixel, std::array<std::uint8_t, 3> colour, int tolerance) {
  for (std::size_t i = 0; i < 3; ++i) {
    if (std::abs(static_cast<int>(pixel[i]) - static_cast<int>(colour[i])) > tolerance) return false;
  }
  return true;
}

void save_png(const Screenshot& shot, const std::string& name) {
  const Bytes png = png_rgba(shot.width, shot.height, shot.rgba);
  write_text_file(name, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
}

}  // namespace q::kit
