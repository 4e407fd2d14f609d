// TrueType labels.
//
// Sections: font access over FreeType; font loading; measuring; line
// wrapping; picture layout and rasterization; label nodes.
#include "text/truetype.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_TRUETYPE_TABLES_H
#include FT_FONT_FORMATS_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <variant>

#include "base/fatal.hpp"
#include "data/utf8.hpp"

namespace q {

// ---------------------------------------------------------------------------
// Font access

namespace {

// Hinting would snap outlines and advances to whole pixels; labels use the
// outlines as designed.
constexpr FT_Int32 glyph_load_flags = FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP;

}  // namespace

// The face must not be null, as its em size is read here. The object never releases the face, so
// copies may share it.
BuiltinFont::BuiltinFont(FT_FaceRec_* face) : face_(face), units_per_em_(face->units_per_EM) {}

std::optional<std::uint32_t> BuiltinFont::glyph_index(char32_t c) const {
  // FreeType returns glyph 0 for an unmapped character; turning it into an absent value lets
  // choose_glyph try the fallback font.
  const FT_UInt glyph = FT_Get_Char_Index(face_, static_cast<FT_ULong>(c));
  if (glyph == 0) return std::nullopt;
  return glyph;
}

float BuiltinFont::advance_width(std::uint32_t glyph, float pixel_size) const {
  FT_Fixed units = 0;
  // With FT_LOAD_NO_SCALE the advance comes in font units, straight from hmtx.
  if (FT_Get_Advance(face_, glyph, FT_LOAD_NO_SCALE, &units) != 0) units = 0;
  // An advance of 1024 units in a 2048-unit em at 32 pixels gives 16. A failed lookup counts as
  // zero advance.
  const float scale = pixel_size / static_cast<float>(units_per_em_);
  return static_cast<float>(units) * scale;
}

std::optional<FontLineMetrics> BuiltinFont::horizontal_line_metrics(float pixel_size) const {
  // The table belongs to the face, so it is only read here and never freed.
  const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face_, FT_SFNT_HHEA));
  if (hhea == nullptr) return std::nullopt;
  const float scale = pixel_size / static_cast<float>(units_per_em_);
  return FontLineMetrics{static_cast<float>(hhea->Ascender) * scale, static_cast<float>(hhea->Descender) * scale,
                         static_cast<float>(hhea->Line_Gap) * scale};
}

// Leaves the glyph in the face's single slot, where the next load overwrites it. Callers must copy
// what they need before loading another glyph.
bool BuiltinFont::load(std::uint32_t glyph, float pixel_size) const {
  if (pixel_size != current_size_) {
    const double size_26_6 = std::round(static_cast<double>(pixel_size) * 64.0);
    // Sizes are in 1/64 pixel, so 24.5 becomes 1568. The negated test also rejects not-a-number,
    // and leaving here keeps current_size_ correct because the face was not touched.
    if (!(size_26_6 >= 1.0 && size_26_6 <= 1.0e9)) return false;
    // At 72 dpi one point equals one pixel, and a width of 0 means the same as the height.
    if (FT_Set_Char_Size(face_, 0, static_cast<FT_F26Dot6>(size_26_6), 72, 72) != 0) {
      // The face's size is uncertain after a failure; -1 matches no positive size, so the next
      // call sets it again.
      current_size_ = -1.0f;
      return false;
    }
    current_size_ = pixel_size;
  }
  // Anything but an outline is refused, since both callers rely on outline placement and
  // rendering.
  return FT_Load_Glyph(face_, glyph, glyph_load_flags) == 0 && face_->glyph->format == FT_GLYPH_FORMAT_OUTLINE;
}

GlyphMetrics BuiltinFont::glyph_metrics(std::uint32_t glyph, float pixel_size) const {
  // A failed load reports an empty box, which the drawing loop skips like a blank glyph.
  if (!load(glyph, pixel_size)) return {};
  // FreeType places the bitmap when it loads an outline glyph; rendering
  // fills exactly that box.
  const FT_GlyphSlot slot = face_->glyph;
  GlyphMetrics m;
  m.width = slot->bitmap.width;
  m.height = slot->bitmap.rows;
  m.xmin = slot->bitmap_left;
  // bitmap_top is the height of the top edge above the baseline: a top of 20 with 25 rows puts the
  // bottom at -5.
  m.ymin = slot->bitmap_top - static_cast<std::int32_t>(slot->bitmap.rows);
  return m;
}

GlyphBitmap BuiltinFont::rasterize(std::uint32_t glyph, float pixel_size) const {
  GlyphBitmap out;
  if (!load(glyph, pixel_size)) return out;
  const FT_GlyphSlot slot = face_->glyph;
  // Rendering replaces the outline in the slot with a bitmap, so the placement and size are read
  // again from the slot afterwards.
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return out;
  const FT_Bitmap& bitmap = slot->bitmap;
  // Metrics are filled only after this point, so every failure returns zero sizes along with empty
  // coverage.
  if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return out;
  out.metrics.width = bitmap.width;
  out.metrics.height = bitmap.rows;
  out.metrics.xmin = slot->bitmap_left;
  out.metrics.ymin = slot->bitmap_top - static_cast<std::int32_t>(bitmap.rows);
  // The copy is packed without the padding that FreeType's pitch may add, so a row's offset is
  // simply row * width.
  out.coverage.resize(std::size_t{bitmap.width} * bitmap.rows);
  const int levels = bitmap.num_grays;
  for (unsigned row = 0; row < bitmap.rows; ++row) {
    // A negative pitch means the rows are stored from the bottom.
    const unsigned char* src = bitmap.pitch >= 0
                                   ? bitmap.buffer + std::ptrdiff_t{bitmap.pitch} * row
                                   : bitmap.buffer + std::ptrdiff_t{-bitmap.pitch} * (bitmap.rows - 1 - row);
    std::uint8_t* dst = out.coverage.data() + std::size_t{bitmap.width} * row;
    if (levels == 256) {
      std::memcpy(dst, src, bitmap.width);
    } else {
      for (unsigned col = 0; col < bitmap.width; ++col) {
        // Stretches fewer grey levels to the full byte: level 2 of 5 becomes 2 * 255 / 4 = 127.
        // The lower bound of 1 prevents a division by zero.
        dst[col] = static_cast<std::uint8_t>(src[col] * 255 / std::max(levels - 1, 1));
      }
    }
  }
  return out;
}

std::uint32_t BuiltinFont::glyph_count() const {
  return static_cast<std::uint32_t>(face_->num_glyphs);
}

bool BuiltinFont::has_cff_outlines() const {
  const char* format = FT_Get_Font_Format(face_);
  return format != nullptr && std::strcmp(format, "CFF") == 0;
}

std::string BuiltinFont::family_name() const {
  return face_->family_name != nullptr ? face_->family_name : "";
}

// ---------------------------------------------------------------------------
// Font loading

namespace {

std::string freetype_error_text(FT_Error error) {
  // FreeType returns null here when it was built without error strings, so the number is shown
  // instead.
  if (const char* text = FT_Error_String(error)) return text;
  return "FreeType error " + std::to_string(error);
}

// Runs once, through the static in load_builtin_fonts. The FreeType library is never closed
// either, because its faces depend on it.
const BuiltinFonts* parse_builtin_fonts() {
  FT_Library library = nullptr;
  if (const FT_Error error = FT_Init_FreeType(&library)) {
    fatal_error("police fournie: " + freetype_error_text(error));
  }
  // Faces and their bytes live until the process ends.
  auto* fonts = new BuiltinFonts;
  for (std::size_t i = 0; i < builtin_font_count; ++i) {
    const std::span<const std::uint8_t> bytes = builtin_font_file(i);
    FT_Face face = nullptr;
    // FreeType reads from these bytes in place instead of copying them, so they must outlive the
    // face.
    FT_Error error = FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face);
    // A zero em size would make every later scale a division by zero, so it is treated as a broken
    // font.
    if (error == 0 && face->units_per_EM == 0) error = FT_Err_Invalid_Table;
    if (error != 0) fatal_error("police fournie: " + freetype_error_text(error));
    fonts->fonts[i] = BuiltinFont(face);
  }
  return fonts;
}

}  // namespace

const BuiltinFonts& load_builtin_fonts() {
  // The static holds a pointer, so no destructor runs at exit and references handed out stay valid
  // until the end.
  static const BuiltinFonts* const fonts = parse_builtin_fonts();
  return *fonts;
}

std::size_t primary_font_index(std::string_view font_name) {
  constexpr std::string_view monospace = "monospace";
  // Equal lengths are settled first, so the loop can index both names without a bounds check.
  if (font_name.size() != monospace.size()) return font_roboto;
  for (std::size_t i = 0; i < monospace.size(); ++i) {
    char c = font_name[i];
    // Folds ASCII letters only, independent of the locale.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != monospace[i]) return font_roboto;
  }
  return font_droid_sans_mono;
}

FallbackFont fallback_font_for_language(std::string_view language) {
  // The comparison is exact, so "zh-TW" selects Japanese.
  return language == "zh-tw" ? FallbackFont::TraditionalChinese : FallbackFont::Japanese;
}

std::size_t fallback_font_index(FallbackFont fallback) {
  return fallback == FallbackFont::TraditionalChinese ? font_noto_sans_tc : font_noto_sans_jp;
}

// ---------------------------------------------------------------------------
// Measuring

namespace {

// Holds references, so a pair must not outlive the fonts it names.
struct FontPair {
  const BuiltinFont& primary;
  const BuiltinFont& fallback;
  float pixel_size;
};

struct GlyphChoice {
  const BuiltinFont* font;
  std::uint32_t glyph;
};

// Measuring and drawing both choose through here, which keeps line widths in step with the glyphs
// drawn. Glyph 0 of the primary font stands for characters neither font has.
GlyphChoice choose_glyph(const FontPair& fonts, char32_t c) {
  if (auto g = fonts.primary.glyph_index(c)) return {&fonts.primary, *g};
  if (auto g = fonts.fallback.glyph_index(c)) return {&fonts.fallback, *g};
  return {&fonts.primary, 0};
}

float char_advance(const FontPair& fonts, char32_t c) {
  const GlyphChoice choice = choose_glyph(fonts, c);
  return choice.font->advance_width(choice.glyph, fonts.pixel_size);
}

// Adds the advances to `width` in text order, so a width grown piece by piece
// equals the width measured at once.
float add_width(const FontPair& fonts, float width, std::u32string_view text) {
  // Float addition depends on grouping, so adding a separately measured piece could differ in the
  // last bits and tip a wrap decision.
  for (char32_t c : text) width += char_advance(fonts, c);
  return width;
}

float measure(const FontPair& fonts, std::u32string_view text) {
  return add_width(fonts, 0.0f, text);
}

std::u32string decode(std::string_view text) {
  std::u32string out;
  // The byte count is an upper bound, as a code point takes at least one byte.
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) out.push_back(next_code_point(text, pos));
  return out;
}

std::string encode(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) append_utf8(out, c);
  return out;
}

}  // namespace

float text_width(std::string_view text, const BuiltinFont& primary, const BuiltinFont& fallback, float pixel_size) {
  return measure(FontPair{primary, fallback, pixel_size}, decode(text));
}

// ---------------------------------------------------------------------------
// Line wrapping

namespace {

std::u32string_view trim_end(std::u32string_view text) {
  std::size_t n = text.size();
  while (n > 0 && is_white_space(text[n - 1])) --n;
  return text.substr(0, n);
}

// Appends at least one line for every paragraph, even an empty one. Spaces stay attached to the
// word before them while lines are filled and are trimmed when a line is finished.
void wrap_paragraph(const FontPair& fonts, std::u32string_view paragraph, float wrap_width,
                    std::vector<std::u32string>& lines) {
  // Here trailing spaces count towards the width, and a paragraph that fits is stored untrimmed.
  if (wrap_width <= 0.0f || measure(fonts, paragraph) <= wrap_width) {
    lines.emplace_back(paragraph);
    return;
  }
  std::u32string current;
  float current_width = 0.0f;
  // Text and width must be reset together, since current_width is the running width of `current`,
  // trailing spaces included.
  auto emit = [&] {
    lines.emplace_back(trim_end(current));
    current.clear();
    current_width = 0.0f;
  };
  std::size_t start = 0;
  while (start < paragraph.size()) {
    // Pieces end just after a space; the last one may have none.
    const std::size_t space = paragraph.find(U' ', start);
    const std::size_t end = space == std::u32string_view::npos ? paragraph.size() : space + 1;
    const std::u32string_view piece = paragraph.substr(start, end - start);
    start = end;
    // A piece's trailing space may hang over the edge. With a limit of 100, a line at 40 takes a
    // word of 58 plus a space of 5, because 98 fits; the width becomes 103 and the next non-empty
    // word starts a new line.
    if (current_width + measure(fonts, trim_end(piece)) <= wrap_width) {
      current.append(piece);
      current_width = add_width(fonts, current_width, piece);
      continue;
    }
    if (!current.empty()) emit();
    // Handles both a word that fits on a fresh line and one too wide for any line, which breaks
    // between characters.
    for (char32_t c : piece) {
      const float advance = char_advance(fonts, c);
      // An empty line accepts its first character even if that alone is too wide; otherwise blank
      // lines would be emitted.
      if (!current.empty() && current_width + advance > wrap_width) emit();
      current.push_back(c);
      current_width += advance;
    }
  }
  // Stores the line still being filled, which the loop never emits by itself.
  emit();
}

std::vector<std::u32string> wrap_lines(const FontPair& fonts, std::u32string_view text, float wrap_width) {
  std::vector<std::u32string> lines;
  std::size_t start = 0;
  while (true) {
    // Feeds separate paragraphs rather than end them: "a\n\nb" gives three lines, "a\n" gives two
    // and empty text gives one empty line.
    const std::size_t feed = text.find(U'\n', start);
    const std::size_t end = feed == std::u32string_view::npos ? text.size() : feed;
    wrap_paragraph(fonts, text.substr(start, end - start), wrap_width, lines);
    if (feed == std::u32string_view::npos) break;
    start = feed + 1;
  }
  return lines;
}

}  // namespace

std::vector<std::string> wrap_truetype_text(std::string_view text, const BuiltinFont& primary,
                                            const BuiltinFont& fallback, float pixel_size, float wrap_width) {
  const std::vector<std::u32string> lines =
      wrap_lines(FontPair{primary, fallback, pixel_size}, decode(text), wrap_width);
  std::vector<std::string> out;
  out.reserve(lines.size());
  for (const auto& line : lines) out.push_back(encode(line));
  return out;
}

// ---------------------------------------------------------------------------
// Picture layout and rasterization

namespace {

// Whole pixels from a float: negative and not-a-number give 0, too large
// gives the largest count.
std::uint32_t saturate_u32(float v) {
  // Range checks precede the cast because converting an out-of-range float to an integer is
  // undefined. The negated comparison catches not-a-number as well.
  if (!(v > 0.0f)) return 0;
  if (v >= 4294967296.0f) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(v);
}

// Nearest whole number, halves away from zero, saturating; not-a-number gives 0.
std::int32_t round_i32(float v) {
  if (std::isnan(v)) return 0;
  const float r = std::round(v);
  // The limit is 2^31 because the largest int32 has no exact float form. The lower test is strict,
  // since -2^31 itself fits.
  if (r >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
  if (r < -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(r);
}

}  // namespace

// Wraps and measures first, then fixes the picture's size, and only then draws, so an oversized
// picture costs no pixel memory. Everything is computed in picture pixels, twice the logical
// units.
LabelPicture render_truetype_picture(std::string_view text, const TextStyle& style, FallbackFont fallback) {
  const BuiltinFonts& builtin = load_builtin_fonts();
  const FontPair fonts{builtin.fonts[primary_font_index(style.font_name)], builtin.fonts[fallback_font_index(fallback)],
                       2.0f * style.size};
  const float pixel_size = fonts.pixel_size;
  const float wrap_width = 2.0f * style.width;

  const std::vector<std::u32string> lines = wrap_lines(fonts, decode(text), wrap_width);
  std::vector<float> widths;
  widths.reserve(lines.size());
  float widest = 0.0f;
  for (const auto& line : lines) {
    widths.push_back(measure(fonts, line));
    widest = std::fmax(widest, widths.back());
  }

  const std::optional<FontLineMetrics> metrics = fonts.primary.horizontal_line_metrics(pixel_size);
  if (!metrics) fatal_error("mesures de ligne");
  const float ascent = std::ceil(metrics->ascent);
  // An ascent of 29.7 and a descent of -7.8 give a baseline offset of 30 and a line height of 38.
  // The font's line gap is not added.
  const float line_height = std::ceil(metrics->ascent - metrics->descent);

  LabelPicture picture;
  const float block = std::fmax(static_cast<float>(lines.size()) * line_height, 1.0f);
  // A fixed width of 50.3 wraps at 100.6 pixels but makes a picture 101 wide. Without one, the
  // widest line decides, with a minimum of one pixel.
  picture.width = saturate_u32(style.width > 0.0f ? std::ceil(wrap_width) : std::fmax(std::ceil(widest), 1.0f));
  picture.height = saturate_u32(style.height > 0.0f ? std::ceil(2.0f * style.height) : block);
  // Both sides may be as large as a 32-bit number at this point, so the product needs 64 bits.
  const std::uint64_t area = std::uint64_t{picture.width} * picture.height;
  if (picture.width == 0 || picture.height == 0 || picture.width > max_label_side || picture.height > max_label_side ||
      area > max_label_pixels) {
    // The sizes are returned without pixels, so the label node still gets its content size.
    return picture;
  }

  // Negative when the text is taller than a fixed height; Middle and Bottom then shift lines above
  // the picture, where they are clipped. A height of 100 and a block of 76 leave 24, so Middle
  // starts 12 down.
  const float spare_height = static_cast<float>(picture.height) - block;
  const float v_offset = style.v_align == VerticalAlignment::Bottom   ? spare_height
                         : style.v_align == VerticalAlignment::Middle ? spare_height / 2.0f
                                                                      : 0.0f;
  std::vector<std::uint8_t> coverage(area, 0);
  const auto picture_w = static_cast<std::int64_t>(picture.width);
  const auto picture_h = static_cast<std::int64_t>(picture.height);

  // Glyph loading needs a positive size; otherwise the picture stays fully transparent.
  if (pixel_size > 0.0f) {
    for (std::size_t k = 0; k < lines.size(); ++k) {
      const float spare_width = static_cast<float>(picture.width) - widths[k];
      float pen = style.h_align == TextAlignment::Right    ? spare_width
                  : style.h_align == TextAlignment::Center ? spare_width / 2.0f
                                                           : 0.0f;
      // The second line (k = 1) with line height 38, ascent 30 and offset 12 has its baseline at
      // 80.
      const float baseline = static_cast<float>(k) * line_height + ascent + v_offset;
      for (char32_t c : lines[k]) {
        const GlyphChoice choice = choose_glyph(fonts, c);
        const GlyphMetrics m = choice.font->glyph_metrics(choice.glyph, pixel_size);
        // Only the drawn position is rounded. The pen stays fractional, so rounding errors do not
        // add up along a line.
        const std::int64_t left = round_i32(pen + static_cast<float>(m.xmin));
        // Converts from y-up to picture rows: baseline 80, ymin -5 and height 25 put the top at
        // row 60.
        const std::int64_t top = round_i32(baseline - (static_cast<float>(m.ymin) + static_cast<float>(m.height)));
        // Advances before the skip below, so blanks and clipped glyphs still take up their width.
        pen += choice.font->advance_width(choice.glyph, pixel_size);
        // Glyphs wholly outside the picture are not rasterized.
        if (m.width == 0 || m.height == 0 || left >= picture_w || top >= picture_h || left + m.width <= 0 ||
            top + m.height <= 0) {
          continue;
        }
        // If rasterizing fails the sizes are zero and the copy loops do nothing.
        const GlyphBitmap bitmap = choice.font->rasterize(choice.glyph, pixel_size);
        const std::int64_t bw = bitmap.metrics.width;
        const std::int64_t bh = bitmap.metrics.height;
        // Starts inside the bitmap when it begins above the picture: a top of -3 skips the first
        // three rows. Columns are clipped the same way.
        for (std::int64_t row = std::max<std::int64_t>(0, -top); row < bh && top + row < picture_h; ++row) {
          const std::uint8_t* src = bitmap.coverage.data() + row * bw;
          std::uint8_t* dst = coverage.data() + (top + row) * picture_w;
          for (std::int64_t col = std::max<std::int64_t>(0, -left); col < bw && left + col < picture_w; ++col) {
            std::uint8_t& d = dst[left + col];
            // Where neighbouring glyphs overlap the stronger coverage wins, so a later glyph
            // cannot erase an earlier one and no sum can overflow.
            d = std::max(d, src[col]);
          }
        }
      }
    }
  }

  picture.pixels.resize(area * 4);
  for (std::size_t i = 0; i < coverage.size(); ++i) {
    // White premultiplied by its alpha has four equal bytes: coverage 128 becomes 128, 128, 128,
    // 128.
    std::memset(picture.pixels.data() + i * 4, coverage[i], 4);
  }
  return picture;
}

// ---------------------------------------------------------------------------
// Label nodes

void layout_truetype_label(NodeArena& arena, NodeHandle node, std::string_view text, const TextStyle& style,
                           FallbackFont fallback) {
  {
    // Checked before rendering so that a wrong or stale node costs no layout work, and so the
    // std::get below cannot throw.
    const Node* n = arena.resolve(node);
    if (n == nullptr || node_kind(n->node_content) != NodeKind::Sprite) return;
  }
  LabelPicture picture = render_truetype_picture(text, style, fallback);
  Node* n = arena.resolve(node);
  auto& sprite = std::get<SpriteContent>(n->node_content);
  const float width = static_cast<float>(picture.width);
  const float height = static_cast<float>(picture.height);
  if (picture.made()) {
    // A fresh image is made each time, so anyone still sharing the old one keeps its pixels
    // unchanged.
    auto image = std::make_shared<NodeImage>();
    image->pixels = std::move(picture.pixels);
    image->width = picture.width;
    image->height = picture.height;
    sprite.texture_source = std::move(image);
    sprite.rect = Rect{0.0f, 0.0f, width, height};
  } else {
    // No picture: an absent source with an empty rectangle draws nothing.
    sprite.texture_source = std::monostate{};
    sprite.rect = Rect{};
  }
  n->content_size = Size2{width / 2.0f, height / 2.0f};
  // Comes last because the offset is computed from the content size just set.
  update_sprite_offset(sprite, n->content_size);
}

NodeHandle make_truetype_label(NodeArena& arena, std::string_view text, const TextStyle& style, FallbackFont fallback) {
  Node node;
  // The layout ignores nodes that are not sprites, so this content must be in place first.
  node.node_content = SpriteContent{};
  const NodeHandle handle = insert_node(arena, std::move(node));
  layout_truetype_label(arena, handle, text, style, fallback);
  return handle;
}

}  // namespace q
