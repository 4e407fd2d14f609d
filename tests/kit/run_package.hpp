#pragma once
// The run's placeholder assets: every sprite frame, picture, font and sound
// that building a run reads, each frame and picture in a solid colour of its
// own so that a screenshot tells which one was drawn.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kit/zip_writer.hpp"

namespace q::kit {

// The sheet "backgrounds.plist" with the run's frames, the run's pictures,
// fonts and sounds.
void add_run_assets(ZipWriter& writer);

// The frames of the run's sheet and the run's pictures, in package order.
const std::vector<std::string>& run_frame_names();
const std::vector<std::string>& run_picture_names();

// The solid colour of a frame or picture of the run (JPEG pictures only
// approximately); {0, 0, 0, 0} for any other name.
std::array<std::uint8_t, 4> run_asset_colour(std::string_view name);

// The pixel size of a frame or picture of the run; {0, 0} for any other name.
std::array<std::uint32_t, 2> run_asset_size(std::string_view name);

}  // namespace q::kit
