#pragma once
// The options' placeholder assets: the skin list with its pictures, the
// slider pictures, the dialog's frame and close icon, and the scene's sounds.
// Every picture has a solid colour of its own.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/coloured_sheet.hpp"
#include "kit/zip_writer.hpp"

namespace q::kit {

// The skins' picture frames by skin index (way_to_school, last_summer,
// firework_show), and their colours.
inline constexpr std::array<const char*, 3> kSkinPictures = {"skin_way_to_school.png", "skin_last_summer.png",
                                                             "skin_firework_show.png"};
inline constexpr std::array<std::array<std::uint8_t, 4>, 3> kSkinPictureColours{
    {{230, 30, 30, 255}, {40, 190, 60, 255}, {150, 40, 210, 255}}};
// The skin pictures are 240 x 120 pixels.
inline constexpr std::uint32_t kSkinPicturePixelWidth = 240;
inline constexpr std::uint32_t kSkinPicturePixelHeight = 120;

// The slider pictures: the track 300 x 20 pixels, the bar 300 x 16 and the
// thumb 30 x 40.
inline constexpr std::array<std::uint8_t, 4> kSliderTrackColour{90, 90, 90, 255};
inline constexpr std::array<std::uint8_t, 4> kSliderBarColour{0, 200, 200, 255};
inline constexpr std::array<std::uint8_t, 4> kSliderThumbColour{255, 0, 255, 255};

// The frames the options take from "gamesheet.plist": the skin pictures and
// "close1.png".
std::vector<ColouredFrame> option_sheet_frames();

// "skin.xml" (the three skins, written with the ids 3, 1, 2 out of order),
// the slider pictures, "squarebutton.png" and the scene's sounds.
void add_option_assets(ZipWriter& writer);

}  // namespace q::kit
