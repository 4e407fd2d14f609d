/*
 * Puts plain-coloured pictures, fonts and short tones for a run into a package. Two tables give
 * the pictures' names and sizes, and an entry's place across both, frames first, picks its colour,
 * so what is drawn and what run_asset_colour reports follow one rule. The frames are packed onto
 * one sheet with a plist; the entries of the other table become files of their own. The encoded
 * sheet and pictures stay in function statics, so later packages of the same process reuse them.
 */
#include "kit/run_package.hpp"

#include <algorithm>
#include <utility>

#include "kit/fnt_writer.hpp"
#include "kit/game_package.hpp"
#include "kit/image_writer.hpp"
#include "kit/ogg_writer.hpp"
#include "kit/plist_writer.hpp"

namespace q::kit {

namespace {

// Size in pixels of one picture. The name is a view of a string literal, so it stays valid for the
// whole run.
struct AssetSpec {
  std::string_view name;
  std::uint32_t width;
  std::uint32_t height;
};

// Pixel sizes at double resolution; the rest are 64 x 64.
constexpr AssetSpec kFrames[] = {
    // Effects.
    {"crash.png", 160, 120},
    {"aerialcrash.png", 200, 120},
    {"t_cff.png", 160, 80},
    {"t_typea.png", 160, 48},
    {"t_typeb.png", 160, 48},
    {"t_typec.png", 160, 48},
    {"t_typed.png", 160, 48},
    {"t_combo.png", 160, 48},
    // Launch meter.
    {"meter0.png", 200, 120},
    {"meter1.png", 120, 16},
    {"meter2.png", 180, 24},
    {"meter3.png", 212, 132},
    {"contact.png", 96, 64},
    {"contact_summer.png", 96, 64},
    {"contact_fireworkshow.png", 96, 64},
    {"t_press.png", 96, 40},
    {"t_release.png", 96, 40},
    // HUD.
    {"out.png", 48, 40},
    {"c_taichifly.png", 80, 80},
    {"c_taichifly_summer.png", 80, 80},
    {"c_taichifly_firework.png", 80, 80},
    {"t_special.png", 200, 60},
    {"vshine.png", 40, 60},
    {"special_ng.png", 200, 60},
    {"t_press_sp.png", 160, 40},
    {"aerial.png", 48, 48},
    {"dagger.png", 24, 40},
    {"varrow.png", 40, 24},
    {"c_toukoface.png", 48, 48},
    {"c_kiriface.png", 48, 48},
    {"c_mikiface.png", 48, 48},
    {"c_youkoface.png", 48, 48},
    {"c_misatoface.png", 48, 48},
    {"c_sakurabaface.png", 48, 48},
    {"c_tomokiface.png", 48, 48},
    {"spindtitle.png", 160, 32},
    {"spindblock.png", 160, 40},
    {"spindversus.png", 160, 40},
    {"spbase.png", 170, 48},
    // Flyer.
    {"lightsmall.png", 40, 8},
    {"t_boost.png", 96, 40},
    {"bakucff.png", 120, 120},
    {"t_double.png", 96, 40},
    {"t_charge.png", 96, 40},
    {"cffelement1.png", 40, 16},
    {"t_zuba.png", 120, 80},
    {"t_recharge.png", 120, 40},
    {"t_convert.png", 120, 40},
    // touko's blades.
    {"blade1.png", 80, 80},
    {"blade2.png", 80, 80},
    {"blade3.png", 80, 80},
    {"blade4.png", 80, 80},
    // Launch site and special result.
    {"taichi_stand.png", 120, 200},
    {"taichi_stand_summer.png", 120, 200},
    {"taichi_stand_firework.png", 120, 200},
    {"t_targetallow.png", 60, 60},
    {"tinu.png", 100, 100},
    {"ufo.png", 100, 100},
    // Backgrounds.
    {"railelement.png", 1024, 40},
    {"woods0.png", 1162, 120},
    {"woods1.png", 1162, 160},
    {"woods2.png", 862, 200},
    {"hokora.png", 120, 160},
    {"mountelement.png", 344, 200},
    {"cloud1.png", 200, 80},
    {"cloud2.png", 160, 60},
    {"shorefront.png", 712, 60},
    {"shoreback.png", 712, 100},
    {"yusa.png", 80, 80},
    {"sandcastle.png", 80, 80},
    {"ball.png", 60, 60},
    {"watermelon.png", 70, 50},
    {"sealine.png", 1280, 80},
    {"island.png", 200, 80},
    {"lensfrare.png", 300, 300},
    {"n_woods0.png", 710, 140},
    {"n_woods1.png", 710, 180},
    {"n_rail.png", 710, 40},
    {"light.png", 60, 200},
    {"n_mountain.png", 710, 260},
    {"nightscape.png", 980, 200},
};

// These are files of their own, outside the sheet. Their colour numbers go on after the last
// frame, so adding a frame above shifts the colours of all of them.
constexpr AssetSpec kPictures[] = {
    {"flash1.png", 200, 200},   {"flash2.png", 200, 200},    {"flash3.png", 200, 200},
    {"flash4.png", 200, 200},   {"flash4a.png", 200, 200},   {"pause.png", 80, 80},
    {"palmtree.png", 160, 400}, {"palmtree2.png", 160, 400}, {"last_summer_sky.jpg", 1138, 640},
};

// Colour k of the run's assets: red is odd (the armatures' cells are even)
// and falls by 2 with k, so no two share a colour.
std::array<std::uint8_t, 4> colour_of(std::size_t k) {
  // Entry 0 is {251, 40, 0} and entry 1 is {249, 77, 91}. Green stays within 40 to 219. There are
  // 128 odd values for red, so it would repeat from k = 128 on, where it is 251 again.
  return {static_cast<std::uint8_t>(251 - 2 * k), static_cast<std::uint8_t>(40 + (k * 37) % 180),
          static_cast<std::uint8_t>((k * 91) % 256), 255};
}

// A frame with the top left corner it got on the sheet.
struct Placed {
  AssetSpec spec;
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::array<std::uint8_t, 4> colour{};
};

constexpr std::uint32_t kSheetWidth = 2048;

// Shelf packing, in list order.
std::vector<Placed> pack_frames(std::uint32_t& sheet_height) {
  // Frames fill a shelf from left to right, and the tallest one sets the shelf's height. The first
  // shelf ends with meter3.png at x 1820 to 2032; contact.png, 96 wide, no longer fits and starts
  // the next shelf at x 0, y 132, the height of meter3.png.
  std::vector<Placed> placed;
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t shelf = 0;
  for (std::size_t k = 0; k < std::size(kFrames); ++k) {
    const AssetSpec& f = kFrames[k];
    // A frame may end exactly at the sheet's edge. One wider than the sheet would not fit on a new
    // shelf either, so no entry may exceed kSheetWidth.
    if (x + f.width > kSheetWidth) {
      x = 0;
      y += shelf;
      shelf = 0;
    }
    placed.push_back(Placed{f, x, y, colour_of(k)});
    x += f.width;
    shelf = std::max(shelf, f.height);
  }
  // y moves on only when a shelf is closed, so the last shelf's height is added here.
  sheet_height = y + shelf;
  return placed;
}

// Sets index to the entry's colour number, which for a picture starts after the frames; index is
// left as it was when the name is in neither table.
const AssetSpec* find_spec(std::string_view name, std::size_t& index) {
  for (std::size_t k = 0; k < std::size(kFrames); ++k) {
    if (kFrames[k].name == name) {
      index = k;
      return &kFrames[k];
    }
  }
  for (std::size_t k = 0; k < std::size(kPictures); ++k) {
    if (kPictures[k].name == name) {
      index = std::size(kFrames) + k;
      return &kPictures[k];
    }
  }
  return nullptr;
}

// The launch meter's frame (meter3.png, drawn over the arrow and the power
// bar) is clear where they move, as a frame over a gauge is: within 64 of the
// arrow's pivot (the arrow is 60 long and swings from 0 to 90 degrees) and
// over the bar's box. Pixels from the frame's top left at double resolution;
// the frame's bottom left lies 4 left of and 4 below the pivot, 6 left of and
// 6 below the bar's corner.
bool clear_in_meter_frame(std::string_view name, std::uint32_t x, std::uint32_t y, std::uint32_t height) {
  if (name != "meter3.png") return false;
  // Signed numbers, because dx and dy are negative left of and below the pivot.
  const auto right = static_cast<std::int64_t>(x);
  // Turns the row counted from the top into a height above the bottom: in a frame 132 high, y 131
  // becomes 0.
  const auto up = static_cast<std::int64_t>(height) - 1 - static_cast<std::int64_t>(y);
  const std::int64_t dx = right - 8;
  const std::int64_t dy = up - 8;
  // Doubled to pixels, the pivot lies 8 from each edge and the radius is 128. At x 8, y 3 the
  // height is 128 and dy is 120, so the pixel is clear; the top right corner is outside and keeps
  // its colour.
  const bool in_swing = dx * dx + dy * dy <= 128 * 128;
  // The bar's corner lies 12 pixels in, so starting at 10 leaves a margin of 2.
  const bool in_bar = right >= 10 && right <= 196 && up >= 10 && up <= 40;
  return in_swing || in_bar;
}

// The sheet's plist and picture, encoded once per process.
std::pair<std::string, Bytes> encode_run_sheet() {
  std::uint32_t height = 0;
  const std::vector<Placed> placed = pack_frames(height);
  // All zero is fully transparent, so gaps between frames and the pixels skipped below stay clear.
  Bytes rgba(std::size_t{kSheetWidth} * height * 4, 0);
  std::vector<PlistFrameSpec> specs;
  for (const Placed& p : placed) {
    for (std::uint32_t y = p.y; y < p.y + p.spec.height; ++y) {
      for (std::uint32_t x = p.x; x < p.x + p.spec.width; ++x) {
        if (clear_in_meter_frame(p.spec.name, x - p.x, y - p.y, p.spec.height)) continue;
        // Four bytes a pixel, row by row: contact.png at x 0, y 132 starts at byte (132 * 2048 +
        // 0) * 4 = 1081344.
        std::copy(p.colour.begin(), p.colour.end(), rgba.begin() + (std::size_t{y} * kSheetWidth + x) * 4);
      }
    }
    PlistFrameSpec f;
    f.name = std::string(p.spec.name);
    f.x = static_cast<float>(p.x);
    f.y = static_cast<float>(p.y);
    // The source size equals the frame's size and the offsets stay 0, as nothing was trimmed.
    f.width = f.source_width = static_cast<float>(p.spec.width);
    f.height = f.source_height = static_cast<float>(p.spec.height);
    specs.push_back(f);
  }
  return {sprite_sheet_plist(specs, "backgrounds.png"), png_rgba(kSheetWidth, height, rgba)};
}

void add_run_sheet(ZipWriter& w) {
  static const std::pair<std::string, Bytes> sheet = encode_run_sheet();
  w.add_asset("backgrounds.plist", sheet.first);
  // This name must match the texture name that encode_run_sheet writes into the plist.
  w.add_asset("backgrounds.png", sheet.second, 0);
}

// "TARGET" in a 64-pixel font and the two character maps of the HUD.
void add_run_fonts(ZipWriter& w) {
  FntSpec big;
  big.line_height = 64.0f;
  big.base = 52.0f;
  big.page_file = "arialblack64short_0.png";
  const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (std::size_t i = 0; i < letters.size(); ++i) {
    // Eight letters a row: K, the eleventh, has i = 10 and lies at x 80, y 48. The 26 letters take
    // 4 rows, which gives the 320 x 192 of the picture below.
    const float x = static_cast<float>(i % 8) * 40.0f;
    const float y = static_cast<float>(i / 8) * 48.0f;
    big.glyphs.push_back({static_cast<std::uint32_t>(letters[i]), x, y, 40.0f, 48.0f, 0.0f, 8.0f, 42.0f});
  }
  w.add_asset("arialblack64short.fnt", bitmap_font_fnt(big));
  w.add_asset("arialblack64short_0.png", png_solid(320, 192, {250, 250, 250, 255}), 0);
  // Cells of 32 x 36 pixels from the space (32) to ';' (59), and from '0' (48)
  // to ':' (58) in 26 x 36.
  w.add_asset("arialblack32-atlas.png", png_solid(28 * 32, 36, {245, 245, 245, 255}), 0);
  w.add_asset("digital30-atlas.png", png_solid(11 * 26, 36, {240, 240, 240, 255}), 0);
}

}  // namespace

// Built on the first call and kept, so the reference stays valid; the order is that of the table.
const std::vector<std::string>& run_frame_names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const AssetSpec& f : kFrames) out.emplace_back(f.name);
    return out;
  }();
  return names;
}

const std::vector<std::string>& run_picture_names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const AssetSpec& f : kPictures) out.emplace_back(f.name);
    return out;
  }();
  return names;
}

std::array<std::uint8_t, 4> run_asset_colour(std::string_view name) {
  std::size_t k = 0;
  // An unknown name gives alpha 0, which no asset has, so a caller can tell it apart.
  if (!find_spec(name, k)) return {0, 0, 0, 0};
  return colour_of(k);
}

std::array<std::uint32_t, 2> run_asset_size(std::string_view name) {
  std::size_t k = 0;
  const AssetSpec* spec = find_spec(name, k);
  if (!spec) return {0, 0};
  return {spec->width, spec->height};
}

void add_run_assets(ZipWriter& w) {
  add_run_sheet(w);
  static const std::vector<Bytes> pictures = [] {
    std::vector<Bytes> out;
    for (const AssetSpec& p : kPictures) {
      const std::array<std::uint8_t, 4> c = run_asset_colour(p.name);
      // JPEG has no alpha, so only three channels are passed; being lossy, it may decode to a
      // slightly different colour.
      out.push_back(p.name.ends_with(".jpg") ? jpeg_solid(p.width, p.height, {c[0], c[1], c[2]})
                                             : png_solid(p.width, p.height, c));
    }
    return out;
  }();
  // pictures was filled in the order of kPictures, so index i names the right file.
  for (std::size_t i = 0; i < pictures.size(); ++i) w.add_asset(kPictures[i].name, pictures[i], 0);
  add_run_fonts(w);
  // A tenth of a second in mono, at the default 440 Hz.
  w.add_asset("seogg/se09.ogg", sine_ogg(22050, 1, 2205), 0);
  // kiri's looping cruise and the bounces' impacts.
  for (const char* name : {"seogg/se10.ogg", "seogg/se07.ogg", "seogg/se14.ogg"}) {
    w.add_asset(name, sine_ogg(22050, 1, 2205), 0);
  }
}

}  // namespace q::kit
