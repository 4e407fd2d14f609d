/*
 * Supplies the options scene's pictures and sounds in two parts: frames for a sprite sheet that
 * the caller builds, and files added straight to a package.
 */
#include "kit/option_assets.hpp"

#include "kit/image_writer.hpp"
#include "kit/ogg_writer.hpp"
#include "kit/xml_writer.hpp"

namespace q::kit {

// Names and colours are paired by skin index, so both arrays must keep the same order.
std::vector<ColouredFrame> option_sheet_frames() {
  std::vector<ColouredFrame> frames;
  for (std::size_t i = 0; i < kSkinPictures.size(); ++i) {
    frames.push_back(
        ColouredFrame{kSkinPictures[i], kSkinPicturePixelWidth, kSkinPicturePixelHeight, kSkinPictureColours[i]});
  }
  frames.push_back(ColouredFrame{"close1.png", 40, 40, {200, 100, 50, 255}});
  return frames;
}

void add_option_assets(ZipWriter& w) {
  // Each id is the skin's index plus one, so "3" goes with kSkinPictures[2].
  w.add_asset("skin.xml", skin_list_xml({{"3", kSkinPictures[2]}, {"1", kSkinPictures[0]}, {"2", kSkinPictures[1]}}));
  w.add_asset("sliderTrack.png", png_solid(300, 20, kSliderTrackColour), 0);
  w.add_asset("sliderProgress.png", png_solid(300, 16, kSliderBarColour), 0);
  w.add_asset("sliderThumb.png", png_solid(30, 40, kSliderThumbColour), 0);
  w.add_asset("squarebutton.png", png_solid(38, 36, {250, 250, 200, 255}), 0);
  // 2205 frames at 22050 Hz last a tenth of a second; the tone is encoded once for both names.
  const Bytes tone = sine_ogg(22050, 1, 2205, 660.0f);
  for (const char* name : {"seogg/se14.ogg", "spvoiceogg/miki_option.ogg"}) w.add_asset(name, tone, 0);
  // One second in stereo, with amplitude 0.3 in the first channel and 0.15 in the second.
  w.add_asset("bgmogg/bgm0.ogg", sine_ogg(44100, 2, 44100, 262.0f, 0.3f), 0);
}

}  // namespace q::kit
