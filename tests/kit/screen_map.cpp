/*
 * Maps logical game points to screen pixels and counts the pixels of a window rectangle that
 * differ or match colours. The counts walk the pixels through one helper, which clips the window
 * to the first screenshot, and pass their test as a lambda. A single colour is counted as a list
 * of one. No state is kept between calls, so the caller supplies a window rectangle that fits the
 * screenshot.
 */
#include "kit/screen_map.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "game/game.hpp"
#include "kit/image_writer.hpp"
#include "kit/kept_pictures.hpp"
#include "kit/portable_folder.hpp"

namespace q::kit {

std::array<int, 2> ScreenMap::operator()(float x, float y) const {
  // The smaller ratio lets the whole logical area fit; the surplus of the other axis is halved
  // below into two equal bars.
  const float scale = std::min(window.width / kLogicalWidth, window.height / kLogicalHeight);
  const float left = (window.width - kLogicalWidth * scale) / 2.0f;
  const float top = (window.height - kLogicalHeight * scale) / 2.0f;
  // Logical y grows upwards and screen y downwards, hence the subtraction: y = 0 lands on the
  // bottom edge of the picture, not of the window. The casts drop the fraction.
  return {window.x + static_cast<int>(left + x * scale),
          window.y + static_cast<int>(top + (kLogicalHeight - y) * scale)};
}

bool near_colour(std::array<std::uint8_t, 4> pixel, std::array<std::uint8_t, 3> colour, int tolerance) {
  for (std::size_t i = 0; i < 3; ++i) {
    // Alpha is not compared, and the bound is inclusive, so a tolerance of 0 demands equal
    // channels.
    if (std::abs(static_cast<int>(pixel[i]) - static_cast<int>(colour[i])) > tolerance) return false;
  }
  return true;
}

namespace {

// Calls f(x, y) for every pixel of the window inside the screenshot.
template <typename F>
void for_window_pixels(const Screenshot& shot, const XTestInput::WindowRect& w, F f) {
  // Clipping keeps a window that hangs off the screen inside the pixel data: x = -10 with width
  // 100 visits columns 0 to 89.
  const int bottom = std::min(w.y + w.height, static_cast<int>(shot.height));
  const int right = std::min(w.x + w.width, static_cast<int>(shot.width));
  for (int y = std::max(w.y, 0); y < bottom; ++y) {
    for (int x = std::max(w.x, 0); x < right; ++x) f(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
  }
}

}  // namespace

int changed_window_pixels(const Screenshot& a, const Screenshot& b, const XTestInput::WindowRect& window) {
  int changed = 0;
  for_window_pixels(a, window, [&](std::uint32_t x, std::uint32_t y) {
    // The walk is clipped to the first screenshot only, so a pixel beyond the second is checked
    // here and counts as unchanged.
    changed += x < b.width && y < b.height && a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
  });
  return changed;
}

int colours_pixels(const Screenshot& shot, const XTestInput::WindowRect& window,
                   std::span<const std::array<std::uint8_t, 3>> colours, int tolerance) {
  // For each channel and each of its values, the colours (a bit each, 64 to
  // a word) whose channel lies within the tolerance of it: a pixel is near
  // a colour when all three of its channels are.
  const std::size_t words = (colours.size() + 63) / 64;
  std::vector<std::uint64_t> near(3 * 256 * words, 0);
  for (std::size_t c = 0; c < colours.size(); ++c) {
    for (std::size_t i = 0; i < 3; ++i) {
      // Clamping keeps v inside this channel's 256 entries: 250 with tolerance 10 marks 240 to
      // 255. With 70 colours there are two words per entry, and colour 69 is bit 5 of the second.
      const int from = std::max(0, colours[c][i] - tolerance);
      const int to = std::min(255, colours[c][i] + tolerance);
      for (int v = from; v <= to; ++v) {
        near[(i * 256 + static_cast<std::size_t>(v)) * words + c / 64] |= std::uint64_t{1} << (c % 64);
      }
    }
  }
  int count = 0;
  for_window_pixels(shot, window, [&](std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = &shot.rgba[(static_cast<std::size_t>(y) * shot.width + x) * 4];
    const std::uint64_t* r = &near[(0 * 256 + std::size_t{p[0]}) * words];
    const std::uint64_t* g = &near[(1 * 256 + std::size_t{p[1]}) * words];
    const std::uint64_t* b = &near[(2 * 256 + std::size_t{p[2]}) * words];
    for (std::size_t w = 0; w < words; ++w) {
      // A bit survives only if the same colour is near in all three channels; red near one colour
      // and green near another does not count.
      if ((r[w] & g[w] & b[w]) != 0) {
        ++count;
        // Leaves the lambda for this pixel only, so a pixel near several colours is counted once.
        return;
      }
    }
  });
  return count;
}

int colour_pixels(const Screenshot& shot, const XTestInput::WindowRect& window, std::array<std::uint8_t, 3> colour,
                  int tolerance) {
  return colours_pixels(shot, window, std::span<const std::array<std::uint8_t, 3>>(&colour, 1), tolerance);
}

void save_png(const Screenshot& shot, const std::string& name) {
  const Bytes png = png_rgba(shot.width, shot.height, shot.rgba);
  // The size is passed explicitly because PNG data contains zero bytes, which would end a plain C
  // string.
  write_text_file(kept_picture_path(name), std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
}

}  // namespace q::kit
