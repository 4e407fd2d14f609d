#pragma once
// The tutorial's placeholder assets: the message box's panel, faces and the
// guide arrow as frames of "gamesheet.plist", its music and voices, and the
// texts of its string keys in the three UI languages.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/coloured_sheet.hpp"
#include "kit/zip_writer.hpp"

namespace q::kit {

// The frames are 64 x 64 pixels (a larger game sheet makes the title's
// memory settle later). Face "mikiface<n>.png" (n from 0 to 5) has the
// colour (200, 20 + 30 n, 90, 255).
inline constexpr std::uint32_t kTutorialFaceCount = 6;
std::array<std::uint8_t, 4> tutorial_face_colour(std::uint32_t n);

// The faces and "indicateallow.png".
std::vector<ColouredFrame> tutorial_sheet_frames();

// The message box's panel: the picture "mblayer.png", 256 x 256 pixels, so
// that its inner rectangle (4, 4, 120, 120) lies inside it.
inline constexpr std::array<std::uint8_t, 4> kMessagePanelColour{20, 40, 160, 255};

// The panel picture, "bgmogg/bgm2.ogg" and "spvoiceogg/tutorial01.ogg" to
// "tutorial06.ogg".
void add_tutorial_assets(ZipWriter& writer);

// The texts of "Step1_Text_0" to "Skip_Text_1" but "Step1_Text_3" (which the
// text kit holds), distinct per language ("en", "ja", "zh-tw"). Some use the
// box's markup; "Step2_Text_1" is long enough to wrap, "Step2_Text_0" has
// blank and padded lines, and "Step5_Text_3" holds a literal "100%".
std::vector<std::pair<std::string, std::string>> tutorial_strings(std::string_view language);

}  // namespace q::kit
