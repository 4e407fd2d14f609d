#pragma once
// Reads the X window dumps that `xwd` writes, to look at what a window shows.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace q::kit {

struct Screenshot {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // RGBA rows from the top.
  std::vector<std::uint8_t> rgba;
  std::array<std::uint8_t, 4> pixel(std::uint32_t x, std::uint32_t y) const;
};

// A true-colour dump of 24 or 32 bits per pixel; none for anything else.
std::optional<Screenshot> read_xwd(const std::vector<std::uint8_t>& bytes);

// `xwd -root` of the current display; none when it cannot be taken.
std::optional<Screenshot> take_root_screenshot();

}  // namespace q::kit
