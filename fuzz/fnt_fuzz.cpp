// Fuzzes the bitmap-font description reader over arbitrary text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "assets/bitmap_font.hpp"

// Parses the input as a font description and traps if a glyph's key is a surrogate, such as
// 0xD800, or lies above 0x10FFFF, the last code point.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const q::BitmapFont font = q::parse_bitmap_font_text(text, "hd/");
  for (const auto& [character, glyph] : font.glyphs) {
    if (character > 0x10FFFF || (character >= 0xD800 && character <= 0xDFFF)) __builtin_trap();
    (void)glyph;
  }
  return 0;
}
