#pragma once
// Bitmap fonts read from BMFont text descriptions (page 0 only), cached in the
// asset store by the file name asked for.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "assets/asset_store.hpp"

namespace q {

struct Glyph {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  float xoffset = 0.0f;
  float yoffset = 0.0f;
  float xadvance = 0.0f;

  friend bool operator==(const Glyph&, const Glyph&) = default;
};

// Key of the kerning map for the ordered pair (first, second).
constexpr std::uint64_t kerning_key(std::uint32_t first, std::uint32_t second) {
  return (static_cast<std::uint64_t>(first) << 32) | second;
}

struct BitmapFont {
  // Package name of page 0's texture; empty without a usable page line.
  std::string page_texture;
  std::unordered_map<std::uint32_t, Glyph> glyphs;
  // By kerning_key(first, second).
  std::unordered_map<std::uint64_t, float> kerning_pairs;
  float line_height = 0.0f;
  float base = 0.0f;

  const Glyph* find_glyph(std::uint32_t character) const;
  std::optional<float> find_kerning(std::uint32_t first, std::uint32_t second) const;
};

// The key=value pairs of one description line, in line order.
struct FntLine {
  std::string_view tag;
  std::vector<std::pair<std::string_view, std::string_view>> attributes;

  // The last value given for the key, or none.
  std::optional<std::string_view> find(std::string_view key) const;
};

// A key's value as a character: an optional "+" and decimal digits naming a
// Unicode scalar value; none otherwise or when the key is missing.
std::optional<std::uint32_t> attr_as_char(const FntLine& line, std::string_view key);

// Parses a description whose page file names count from `folder` (which ends
// in "/" or is empty). Any text gives a font, possibly empty.
BitmapFont parse_bitmap_font_text(std::string_view text, std::string_view folder);

// The font from the cache, else read (the "hd/" variant preferred), parsed and
// cached under the name as asked; null when the package lacks the file or it
// cannot be read as text (remembered too).
std::shared_ptr<const BitmapFont> parse_bitmap_font(AssetStore& store, std::string_view name);

// parse_bitmap_font, then marks the font's page texture for nearest-neighbour
// filtering; nothing when the font is null.
void load_bitmap_font(AssetStore& store, std::string_view name);

}  // namespace q
