#pragma once
// Placeholder text assets for synthetic packages: bitmap fonts with kerning
// under the names the game asks for, its two character pictures and the
// string tables of the three UI languages.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/fnt_writer.hpp"
#include "kit/zip_writer.hpp"

namespace q::kit {

// The placeholder font: printable ASCII (0x20 to 0x7E) in a grid of 16 x 24
// pixel cells, 16 to a row, on a 256 x 144 page. Each glyph is 14 x 22 pixels
// at (1, 1) in its cell with xoffset 1, yoffset 2 and xadvance 16; the space
// has no picture and advances 8. Line height 24, base 20. Kerning: "A" "V"
// and "V" "A" -3, "T" "o" -2, "L" "T" -1.
FntSpec placeholder_font(std::string page_file);
// Its page picture: opaque white glyph boxes on transparent black.
Bytes placeholder_font_page();

// The bitmap fonts the game asks for; each gets the placeholder font with its
// own page "<stem>_0.png".
inline constexpr std::array<std::string_view, 5> kGameBitmapFonts = {
    "arialblack24short.fnt", "arialblack32.fnt", "arialblack48short.fnt", "arialblack64short.fnt", "impact48t.fnt"};

// A character picture of `columns` x `rows` cells, each `cell_pixel_width`
// x 36 pixels; cell n (row after row) is filled with (n, 255 - n, 128, 255).
Bytes charmap_picture(std::uint32_t cell_pixel_width, std::uint32_t columns, std::uint32_t rows);

struct CharMapPictureSpec {
  std::string_view name;
  std::uint32_t cell_pixel_width;
  std::uint32_t columns;
  std::uint32_t rows;
};
// "arialblack32-atlas.png": the 32 cells from the space to "?" (8 x 4 cells of
// 32 pixels); "digital30-atlas.png": the 12 cells from "0" to ";" (4 x 3 cells
// of 26 pixels).
inline constexpr std::array<CharMapPictureSpec, 2> kGameCharMapPictures = {
    CharMapPictureSpec{"arialblack32-atlas.png", 32, 8, 4}, CharMapPictureSpec{"digital30-atlas.png", 26, 4, 3}};

// The string file of a UI language ("string.xml", "string_ja.xml",
// "string_zh-tw.xml"; anything but "ja" and "zh-tw" is English).
std::string_view string_table_file_name(std::string_view language);
// Its entries: "language" (the language itself), "url_zembrilos",
// "Swipe to change screen", "Step1_Text_3" (two "%2.0f" placeholders) and
// "empty_text" (the empty text), translated per language.
std::vector<std::pair<std::string, std::string>> placeholder_strings(std::string_view language);

// Adds the fonts with their pages and the character pictures.
void add_text_pictures(ZipWriter& zip);
// Adds the string tables of the three languages.
void add_string_tables(ZipWriter& zip);
// Both of the above.
void add_text_assets(ZipWriter& zip);

}  // namespace q::kit
