/*
 * Builds placeholder fonts, character pictures and string tables in memory and adds them to a
 * package. The font description is the single source of glyph positions: the page picture is
 * painted from it, so the two agree. The add functions go through the header's lists of fonts and
 * pictures and the three languages, and take file names and contents from the builders here.
 */
#include "kit/text_package.hpp"

#include "kit/image_writer.hpp"
#include "kit/tutorial_assets.hpp"
#include "kit/xml_writer.hpp"

namespace q::kit {

namespace {

// The 95 characters fill six rows of 16, which gives the page size: 16 x 16 pixels wide and 6 x 24
// high. Changing the range or the cells means changing the page too, since painting does not check
// its bounds.
constexpr std::uint32_t kFirstGlyph = 0x20;
constexpr std::uint32_t kLastGlyph = 0x7E;
constexpr std::uint32_t kGridColumns = 16;
constexpr float kCellWidth = 16.0f;
constexpr float kCellHeight = 24.0f;
constexpr std::uint32_t kPageWidth = 256;
constexpr std::uint32_t kPageHeight = 144;
constexpr std::uint32_t kCharMapCellPixelHeight = 36;

}  // namespace

FntSpec placeholder_font(std::string page_file) {
  FntSpec font;
  font.face = "Placeholder";
  font.line_height = 24.0f;
  font.base = 20.0f;
  font.page_file = std::move(page_file);
  for (std::uint32_t c = kFirstGlyph; c <= kLastGlyph; ++c) {
    // For 'A' (0x41) n is 33, so column 1 and row 2: the cell starts at (16, 48) and the glyph box
    // at (17, 49).
    const std::uint32_t n = c - kFirstGlyph;
    const float x = static_cast<float>(n % kGridColumns) * kCellWidth;
    const float y = static_cast<float>(n / kGridColumns) * kCellHeight;
    if (c == ' ') {
      // Zero width and height make the page painter skip the space, while its advance still moves
      // the pen.
      font.glyphs.push_back(FntGlyphSpec{c, x, y, 0.0f, 0.0f, 0.0f, 0.0f, 8.0f});
    } else {
      // The offset of 1 leaves a transparent pixel on every side of the box, as 14 + 2 = 16 and 22
      // + 2 = 24.
      font.glyphs.push_back(FntGlyphSpec{c, x + 1.0f, y + 1.0f, 14.0f, 22.0f, 1.0f, 2.0f, 16.0f});
    }
  }
  font.kernings = {{'A', 'V', -3.0f}, {'V', 'A', -3.0f}, {'T', 'o', -2.0f}, {'L', 'T', -1.0f}};
  return font;
}

Bytes placeholder_font_page() {
  Bytes rgba(std::size_t{kPageWidth} * kPageHeight * 4, 0);
  // Only the glyph boxes are used here, so the page file name can stay empty.
  const FntSpec font = placeholder_font("");
  for (const FntGlyphSpec& g : font.glyphs) {
    for (std::uint32_t row = 0; row < static_cast<std::uint32_t>(g.height); ++row) {
      for (std::uint32_t col = 0; col < static_cast<std::uint32_t>(g.width); ++col) {
        const std::size_t px =
            (std::size_t{static_cast<std::uint32_t>(g.y) + row} * kPageWidth + static_cast<std::uint32_t>(g.x) + col) *
            4;
        rgba[px] = rgba[px + 1] = rgba[px + 2] = rgba[px + 3] = 255;
      }
    }
  }
  return png_rgba(kPageWidth, kPageHeight, rgba);
}

Bytes charmap_picture(std::uint32_t cell_pixel_width, std::uint32_t columns, std::uint32_t rows) {
  const std::uint32_t width = cell_pixel_width * columns;
  const std::uint32_t height = kCharMapCellPixelHeight * rows;
  Bytes rgba(std::size_t{width} * height * 4);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      // With 32-pixel cells in 8 columns, the pixel (40, 40) lies in row 1, column 1, so n is 9
      // and the colour (9, 246, 128, 255).
      const std::uint32_t n = (y / kCharMapCellPixelHeight) * columns + x / cell_pixel_width;
      const std::size_t px = (std::size_t{y} * width + x) * 4;
      // The casts keep the low eight bits, so cells have distinct colours only up to 256 of them.
      rgba[px] = static_cast<std::uint8_t>(n);
      rgba[px + 1] = static_cast<std::uint8_t>(255 - n);
      rgba[px + 2] = 128;
      rgba[px + 3] = 255;
    }
  }
  return png_rgba(width, height, rgba);
}

// The views point to string literals and stay valid for the whole run.
std::string_view string_table_file_name(std::string_view language) {
  if (language == "ja") return "string_ja.xml";
  if (language == "zh-tw") return "string_zh-tw.xml";
  return "string.xml";
}

// The keys are the same in each language; a key added to one branch belongs in the other two as
// well.
std::vector<std::pair<std::string, std::string>> placeholder_strings(std::string_view language) {
  if (language == "ja") {
    return {{"language", "ja"},
            {"url_zembrilos", "https://example.com/ja/"},
            {"Swipe to change screen", "スワイプで画面切り替え"},
            {"Step1_Text_3", "角度 %2.0f、パワー %2.0f"},
            {"empty_text", ""}};
  }
  if (language == "zh-tw") {
    return {{"language", "zh-tw"},
            {"url_zembrilos", "https://example.com/zh-tw/"},
            {"Swipe to change screen", "滑動切換畫面"},
            {"Step1_Text_3", "角度 %2.0f，力量 %2.0f"},
            {"empty_text", ""}};
  }
  return {{"language", "en"},
          {"url_zembrilos", "https://example.com/"},
          {"Swipe to change screen", "Swipe to change screen"},
          {"Step1_Text_3", "Angle %2.0f, power %2.0f"},
          {"empty_text", ""}};
}

void add_text_pictures(ZipWriter& zip) {
  // Encoded once, because the page does not depend on the font's name and is the same for each.
  const Bytes page = placeholder_font_page();
  for (std::string_view name : kGameBitmapFonts) {
    // Relies on a four-character extension: "arialblack32.fnt" gives "arialblack32_0.png", the
    // name the font description must also carry.
    const std::string stem(name.substr(0, name.size() - 4));  // without ".fnt"
    const std::string page_file = stem + "_0.png";
    zip.add_asset(name, bitmap_font_fnt(placeholder_font(page_file)));
    zip.add_asset(page_file, page);
  }
  for (const CharMapPictureSpec& picture : kGameCharMapPictures) {
    zip.add_asset(picture.name, charmap_picture(picture.cell_pixel_width, picture.columns, picture.rows));
  }
}

void add_string_tables(ZipWriter& zip) {
  for (std::string_view language : {"en", "ja", "zh-tw"}) {
    std::vector<std::pair<std::string, std::string>> strings = placeholder_strings(language);
    // Tutorial entries follow the placeholder ones without a check for repeats, so a key in both
    // lists would be handed on twice.
    for (auto& entry : tutorial_strings(language)) strings.push_back(std::move(entry));
    zip.add_asset(string_table_file_name(language), string_table_xml(strings));
  }
}

void add_text_assets(ZipWriter& zip) {
  add_text_pictures(zip);
  add_string_tables(zip);
}

}  // namespace q::kit
