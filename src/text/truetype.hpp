#pragma once
// TrueType labels: texts laid out, wrapped and rasterized with the four
// built-in fonts into a picture that a Sprite node shows at half size.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "node/node_arena.hpp"
#include "node/node_content.hpp"
#include "node/node_handle.hpp"

struct FT_FaceRec_;

namespace q {

// Indices of the built-in fonts.
inline constexpr std::size_t font_roboto = 0;
inline constexpr std::size_t font_droid_sans_mono = 1;
inline constexpr std::size_t font_noto_sans_jp = 2;
inline constexpr std::size_t font_noto_sans_tc = 3;
inline constexpr std::size_t builtin_font_count = 4;

// The stored bytes of built-in font `index` (embedded by the build); empty
// for an index of 4 or more.
std::span<const std::uint8_t> builtin_font_file(std::size_t index);

// The font labels take the characters their primary font lacks from.
enum class FallbackFont : std::uint8_t { Japanese = 0, TraditionalChinese = 1 };

// Noto Sans TC for the UI language "zh-tw", Noto Sans JP for every other.
FallbackFont fallback_font_for_language(std::string_view language);

enum class VerticalAlignment : std::uint8_t { Top = 0, Middle = 1, Bottom = 2 };

struct TextStyle {
  // "monospace" in any letter case selects Droid Sans Mono, anything else Roboto.
  std::string font_name;
  // Logical units; above 0 wraps the lines to it and fixes the picture's width.
  float width = 0.0f;
  // Logical units; above 0 fixes the picture's height.
  float height = 0.0f;
  // Font size in logical units; the picture is made at twice this.
  float size = 0.0f;
  // Other values act as Left.
  TextAlignment h_align = TextAlignment::Left;
  // Other values act as Top.
  VerticalAlignment v_align = VerticalAlignment::Top;
};

struct FontLineMetrics {
  float ascent = 0.0f;
  float descent = 0.0f;  // negative below the baseline
  float line_gap = 0.0f;
};

// Where a glyph's coverage bitmap lies relative to the pen on the baseline.
struct GlyphMetrics {
  std::int32_t xmin = 0;  // left column
  std::int32_t ymin = 0;  // bottom row, y upwards
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct GlyphBitmap {
  GlyphMetrics metrics;
  // width x height coverage bytes, rows from the top.
  std::vector<std::uint8_t> coverage;
};

// One parsed built-in font. Advances and line metrics are the font's design
// units scaled to the pixel size, unrounded; outlines are rasterized unhinted.
// Not thread-safe: main thread only.
class BuiltinFont {
 public:
  BuiltinFont() = default;
  explicit BuiltinFont(FT_FaceRec_* face);

  // The glyph the font maps the character to, if it maps it.
  std::optional<std::uint32_t> glyph_index(char32_t c) const;
  float advance_width(std::uint32_t glyph, float pixel_size) const;
  // The hhea ascent, descent and line gap at the pixel size; absent when the
  // font has no horizontal header.
  std::optional<FontLineMetrics> horizontal_line_metrics(float pixel_size) const;
  // Bitmap placement without rasterizing; pixel_size must be above 0.
  GlyphMetrics glyph_metrics(std::uint32_t glyph, float pixel_size) const;
  // 8-bit coverage at the pixel size; pixel_size must be above 0.
  GlyphBitmap rasterize(std::uint32_t glyph, float pixel_size) const;

  std::uint32_t units_per_em() const { return units_per_em_; }
  std::uint32_t glyph_count() const;
  // True for CFF outlines, false for TrueType outlines.
  bool has_cff_outlines() const;
  // Family name as the font states it.
  std::string family_name() const;

 private:
  bool load(std::uint32_t glyph, float pixel_size) const;

  FT_FaceRec_* face_ = nullptr;
  std::uint32_t units_per_em_ = 0;
  mutable float current_size_ = -1.0f;
};

struct BuiltinFonts {
  std::array<BuiltinFont, builtin_font_count> fonts;
};

// The four built-in fonts, parsed on the first call (once per process) and
// kept until the process ends. A font that does not parse is fatal.
const BuiltinFonts& load_builtin_fonts();

// Font 1 for "monospace" in any letter case, font 0 for any other name.
std::size_t primary_font_index(std::string_view font_name);
// Font 3 for TraditionalChinese, font 2 for Japanese.
std::size_t fallback_font_index(FallbackFont fallback);

// Sum of the unrounded advances of the text's characters at the pixel size,
// each from the primary font when it maps the character, else from the
// fallback when that maps it, else the primary font's glyph 0. No kerning.
float text_width(std::string_view text, const BuiltinFont& primary, const BuiltinFont& fallback, float pixel_size);

// Lines of the text: split at line feeds, each paragraph wider than
// wrap_width (pixels, when above 0) wrapped greedily at spaces and, for words
// too wide on their own, between characters.
std::vector<std::string> wrap_truetype_text(std::string_view text, const BuiltinFont& primary,
                                            const BuiltinFont& fallback, float pixel_size, float wrap_width);

// Pictures wider or higher than this, or larger than max_label_pixels in
// all, are not made: the label then shows nothing.
inline constexpr std::uint32_t max_label_side = 65535;
inline constexpr std::uint64_t max_label_pixels = std::uint64_t{1} << 26;

struct LabelPicture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // Premultiplied white RGBA8, rows from the top; empty when the picture is
  // too large to make.
  std::vector<std::uint8_t> pixels;
  bool made() const { return !pixels.empty(); }
};

// The picture of a text in a style, at twice the style's logical size.
LabelPicture render_truetype_picture(std::string_view text, const TextStyle& style, FallbackFont fallback);

// Lays the text out and gives a live Sprite node its new picture (content
// size half the picture's); any other node or a stale handle is left
// untouched. A picture too large to make leaves the node showing nothing.
void layout_truetype_label(NodeArena& arena, NodeHandle node, std::string_view text, const TextStyle& style,
                           FallbackFont fallback);

// A new unattached Sprite node (default node fields) showing the text.
NodeHandle make_truetype_label(NodeArena& arena, std::string_view text, const TextStyle& style, FallbackFont fallback);

}  // namespace q
