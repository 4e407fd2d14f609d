#include "text/truetype.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace q {
namespace {

const BuiltinFont& font(std::size_t index) {
  return load_builtin_fonts().fonts[index];
}

TextStyle style(std::string name, float width, float height, float size, TextAlignment h = TextAlignment::Left,
                VerticalAlignment v = VerticalAlignment::Top) {
  return TextStyle{std::move(name), width, height, size, h, v};
}

// Coverage of pixel (x, y) of a made picture.
int at(const LabelPicture& p, std::uint32_t x, std::uint32_t y) {
  return p.pixels[(std::size_t{y} * p.width + x) * 4];
}

std::uint64_t total_coverage(const LabelPicture& p) {
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < p.pixels.size(); i += 4) sum += p.pixels[i];
  return sum;
}

// True when `moved` shows `base` shifted by (dx, dy) whole pixels, nothing
// of it cut off.
bool is_shifted(const LabelPicture& base, const LabelPicture& moved, int dx, int dy) {
  if (base.width != moved.width || base.height != moved.height) return false;
  for (std::uint32_t y = 0; y < moved.height; ++y) {
    for (std::uint32_t x = 0; x < moved.width; ++x) {
      const int bx = static_cast<int>(x) - dx;
      const int by = static_cast<int>(y) - dy;
      const bool inside = bx >= 0 && by >= 0 && bx < static_cast<int>(base.width) && by < static_cast<int>(base.height);
      if (at(moved, x, y) != (inside ? at(base, bx, by) : 0)) return false;
    }
  }
  return total_coverage(base) == total_coverage(moved) && total_coverage(base) > 0;
}

// ---------------------------------------------------------------------------
// Built-in fonts

struct FontCase {
  std::size_t index;
  const char* family;
  bool cff;
  std::uint32_t units_per_em;
  float ascent, descent, line_gap;
};

TEST(BuiltinFonts, KeepTheirUnitsPerEmAndLineMetrics) {
  const FontCase cases[] = {
      {font_roboto, "Roboto", false, 2048, 1900, -500, 0},
      {font_droid_sans_mono, "Droid Sans Mono", false, 2048, 1900, -500, 0},
      {font_noto_sans_jp, "Noto Sans CJK JP", true, 1000, 1160, -288, 0},
      {font_noto_sans_tc, "Noto Sans CJK TC", true, 1000, 1160, -288, 0},
  };
  for (const FontCase& c : cases) {
    SCOPED_TRACE(c.family);
    const BuiltinFont& f = font(c.index);
    EXPECT_EQ(f.family_name(), c.family);
    EXPECT_EQ(f.has_cff_outlines(), c.cff);
    EXPECT_EQ(f.units_per_em(), c.units_per_em);
    // At a pixel size of one em the metrics are the design units.
    const auto m = f.horizontal_line_metrics(static_cast<float>(c.units_per_em));
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->ascent, c.ascent);
    EXPECT_EQ(m->descent, c.descent);
    EXPECT_EQ(m->line_gap, c.line_gap);
    for (char32_t ch = 0x21; ch < 0x7F; ++ch)
      EXPECT_TRUE(f.glyph_index(ch).has_value()) << static_cast<std::uint32_t>(ch);
  }
  EXPECT_EQ(builtin_font_file(font_roboto).size(), 305608u);
  EXPECT_EQ(font(font_roboto).glyph_count(), 3359u);
  EXPECT_TRUE(builtin_font_file(builtin_font_count).empty());
}

TEST(BuiltinFonts, CjkSubsetsMapKanaFurtherCharactersAndTheirIdeographs) {
  const char32_t further[] = {0x2020, 0x2026, 0x2116, 0x2160, 0x2161, 0x25A0, 0x3000, 0x3001, 0x3002, 0x300C,
                              0x300D, 0xFF01, 0xFF05, 0xFF08, 0xFF09, 0xFF0C, 0xFF1A, 0xFF1F, 0xFF5E, 0xFFE5};
  for (std::size_t index : {font_noto_sans_jp, font_noto_sans_tc}) {
    const BuiltinFont& f = font(index);
    for (char32_t c : further) EXPECT_TRUE(f.glyph_index(c)) << index << " " << static_cast<std::uint32_t>(c);
    for (char32_t c = 0x3042; c <= 0x3093; ++c)
      EXPECT_TRUE(f.glyph_index(c)) << static_cast<std::uint32_t>(c);  // hiragana
    for (char32_t c = 0x30A2; c <= 0x30FC; ++c)
      EXPECT_TRUE(f.glyph_index(c)) << static_cast<std::uint32_t>(c);  // katakana
    EXPECT_TRUE(f.glyph_index(U'一'));
    EXPECT_FALSE(f.glyph_index(0xE000));
  }
  // 亜 is Japanese only (JIS level 1); 籲 is Big5 level 1 only.
  EXPECT_TRUE(font(font_noto_sans_jp).glyph_index(U'亜'));
  EXPECT_FALSE(font(font_noto_sans_tc).glyph_index(U'亜'));
  EXPECT_TRUE(font(font_noto_sans_tc).glyph_index(U'籲'));
  EXPECT_TRUE(font(font_noto_sans_tc).glyph_index(U'亞'));
  EXPECT_FALSE(font(font_roboto).glyph_index(U'あ'));
}

TEST(BuiltinFonts, LoadOnceAndGlyphMetricsMatchTheirBitmaps) {
  EXPECT_EQ(&load_builtin_fonts(), &load_builtin_fonts());
  for (std::size_t index = 0; index < builtin_font_count; ++index) {
    const BuiltinFont& f = font(index);
    for (char32_t c : {U'A', U'g', U'/', U'~'}) {
      const std::uint32_t glyph = *f.glyph_index(c);
      for (float size : {9.0f, 28.0f, 31.5f}) {
        const GlyphMetrics m = f.glyph_metrics(glyph, size);
        const GlyphBitmap b = f.rasterize(glyph, size);
        EXPECT_EQ(m.xmin, b.metrics.xmin);
        EXPECT_EQ(m.ymin, b.metrics.ymin);
        EXPECT_EQ(m.width, b.metrics.width);
        EXPECT_EQ(m.height, b.metrics.height);
        EXPECT_EQ(b.coverage.size(), std::size_t{m.width} * m.height);
        EXPECT_GT(m.width, 0u);
      }
    }
  }
  // 'g' descends below the baseline.
  EXPECT_LT(font(font_roboto).glyph_metrics(*font(font_roboto).glyph_index(U'g'), 28.0f).ymin, 0);
}

TEST(BuiltinFonts, AdvancesAreUnroundedDesignUnits) {
  const BuiltinFont& mono = font(font_droid_sans_mono);
  // Droid Sans Mono advances 1229 units of 2048 per character.
  EXPECT_EQ(mono.advance_width(*mono.glyph_index(U'a'), 2048.0f), 1229.0f);
  EXPECT_EQ(mono.advance_width(*mono.glyph_index(U'W'), 16.0f), 9.6015625f);
  const BuiltinFont& jp = font(font_noto_sans_jp);
  EXPECT_EQ(jp.advance_width(*jp.glyph_index(U'あ'), 28.0f), 28.0f);
  const auto m = font(font_roboto).horizontal_line_metrics(28.0f);
  EXPECT_EQ(m->ascent, 25.9765625f);
  EXPECT_EQ(m->descent, -6.8359375f);
}

TEST(BuiltinFonts, PrimaryAndFallbackSelection) {
  const std::pair<const char*, std::size_t> names[] = {
      {"monospace", 1}, {"Monospace", 1},  {"MONOSPACE", 1}, {"mOnOsPaCe", 1},  {"Arial", 0},
      {"", 0},          {"monospace ", 0}, {"mono", 0},      {"monospacee", 0}, {"Droid Sans Mono", 0}};
  for (const auto& [name, index] : names) EXPECT_EQ(primary_font_index(name), index) << name;
  EXPECT_EQ(fallback_font_index(FallbackFont::Japanese), font_noto_sans_jp);
  EXPECT_EQ(fallback_font_index(FallbackFont::TraditionalChinese), font_noto_sans_tc);
  const std::pair<const char*, FallbackFont> languages[] = {
      {"zh-tw", FallbackFont::TraditionalChinese}, {"ja", FallbackFont::Japanese}, {"en", FallbackFont::Japanese}};
  for (const auto& [language, fallback] : languages) {
    EXPECT_EQ(fallback_font_for_language(language), fallback) << language;
  }
}

// ---------------------------------------------------------------------------
// Measuring

TEST(TextWidth, SumsAdvancesWithFallbackAndGlyphZero) {
  const BuiltinFont& roboto = font(font_roboto);
  const BuiltinFont& jp = font(font_noto_sans_jp);
  const BuiltinFont& tc = font(font_noto_sans_tc);
  EXPECT_EQ(text_width("", roboto, jp, 28.0f), 0.0f);
  const float a = roboto.advance_width(*roboto.glyph_index(U'a'), 28.0f);
  const float b = roboto.advance_width(*roboto.glyph_index(U'b'), 28.0f);
  EXPECT_EQ(text_width("ab", roboto, jp, 28.0f), a + b);
  // Kana come from the fallback: one em each.
  EXPECT_EQ(text_width("aあ", roboto, jp, 28.0f), a + 28.0f);
  // A character neither font maps measures as the primary font's glyph 0
  // (908 units in Roboto).
  EXPECT_EQ(text_width("\uE000", roboto, jp, 2048.0f), 908.0f);
  EXPECT_EQ(text_width("亜", roboto, tc, 2048.0f), 908.0f);
  EXPECT_EQ(text_width("亜", roboto, jp, 2048.0f), 2048.0f);
  EXPECT_EQ(text_width("abc", roboto, jp, 0.0f), 0.0f);
}

// ---------------------------------------------------------------------------
// Line wrapping. Droid Sans Mono at 2048 pixels: every character is 1229 wide.

std::vector<std::string> wrap_mono(std::string_view text, float columns) {
  return wrap_truetype_text(text, font(font_droid_sans_mono), font(font_noto_sans_jp), 2048.0f, columns * 1229.0f);
}

using Lines = std::vector<std::string>;

TEST(Wrapping, Cases) {
  struct Case {
    const char* text;
    float columns;
    Lines lines;
  };
  const Case cases[] = {
      {"", 5, {""}},
      {"aaa bbb ccc", 7, {"aaa bbb", "ccc"}},
      {"aaa bbb ccc", 0, {"aaa bbb ccc"}},
      {"aaa bbb ccc", -3, {"aaa bbb ccc"}},
      // A paragraph that fits keeps its spaces, even trailing ones.
      {"ab   ", 5, {"ab   "}},
      {"abcde", 5, {"abcde"}},
      // A word too wide on its own breaks before the character that overflows.
      {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
      {"ab abcdefghij", 4, {"ab", "abcd", "efgh", "ij"}},
      // Wrapped lines lose their trailing spaces.
      {"aaaa   bbbb", 6, {"aaaa", "bbbb"}},
      {"aa bb", 2.5f, {"aa", "bb"}},
      // Line feeds split paragraphs; carriage returns stay in them.
      {"a\n\nb", 0, {"a", "", "b"}},
      {"a\r\nb", 3, {"a\r", "b"}},
      {"aaa bbb\nc", 4, {"aaa", "bbb", "c"}},
      {"\n", 5, {"", ""}},
      // A piece of only spaces that does not fit is appended character by
      // character and leaves an empty line when trimmed.
      {"abcd      ", 3, {"abc", "d", ""}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wrap_mono(c.text, c.columns), c.lines) << '"' << c.text << "\" " << c.columns;
  }
}

TEST(Wrapping, TrimsUnicodeWhiteSpaceButSplitsOnlyAtSpaces) {
  // No-break and ideographic spaces are white space: trimmed at a wrap...
  EXPECT_EQ(wrap_mono("aaaa\u00A0 bbbb", 6), (Lines{"aaaa", "bbbb"}));
  EXPECT_EQ(wrap_mono("aaaa\u3000 bbbb", 6), (Lines{"aaaa", "bbbb"}));
  EXPECT_EQ(wrap_mono("aaa\t bbb", 5), (Lines{"aaa", "bbb"}));
  // ...but only U+0020 splits a paragraph into pieces.
  EXPECT_EQ(wrap_mono("aaaa\u00A0bbbb", 6), (Lines{"aaaa\u00A0b", "bbb"}));
  // A zero-width space is not white space and stays at the end of its line.
  const BuiltinFont& mono = font(font_droid_sans_mono);
  const float zwsp = text_width("\u200B", mono, font(font_noto_sans_jp), 2048.0f);
  const Lines lines = wrap_truetype_text("aaa\u200B bbb", mono, font(font_noto_sans_jp), 2048.0f, 4 * 1229.0f + zwsp);
  EXPECT_EQ(lines, (Lines{"aaa\u200B", "bbb"}));
}

// ---------------------------------------------------------------------------
// Pictures. Droid Sans Mono at size 8 (16 pixels): advance 9.6015625,
// ascent ceil(14.84375) = 15, line height ceil(18.75) = 19.

TEST(Picture, Sizes) {
  struct Case {
    const char* text;
    TextStyle s;
    std::uint32_t width, height;
  };
  const Case cases[] = {
      // Empty text: one empty line, 1 pixel wide and one line high.
      {"", style("Arial", 0, 0, 14), 1, 33},
      {"", style("monospace", 0, 0, 8), 1, 19},
      {"aa", style("monospace", 0, 0, 8), 20, 19},
      {"aa\naaa", style("monospace", 0, 0, 8), 29, 38},
      {"aaa bbb ccc", style("monospace", 40, 0, 8), 80, 38},
      {"aaa bbb ccc", style("monospace", 30, 0, 8), 60, 57},
      {"x", style("Arial", 190, 40, 14), 380, 80},
      {"x", style("Arial", 100.2f, 19.3f, 16), 201, 39},
      // A box lower than the text.
      {"a\nb\nc", style("monospace", 0, 5, 8), 10, 10},
      // Negative and not-a-number boxes act as 0.
      {"aa", style("monospace", -10, -10, 8), 20, 19},
      {"aa", style("monospace", 0, NAN, 8), 20, 19},
      // Size 0: no glyph, one pixel.
      {"abc", style("Arial", 0, 0, 0), 1, 1},
      {"abc\ndef", style("Arial", 0, 0, 0), 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const LabelPicture p = render_truetype_picture(c.text, c.s, FallbackFont::Japanese);
    EXPECT_EQ(p.width, c.width);
    EXPECT_EQ(p.height, c.height);
    ASSERT_TRUE(p.made());
    EXPECT_EQ(p.pixels.size(), std::size_t{p.width} * p.height * 4);
  }
  EXPECT_EQ(total_coverage(render_truetype_picture("abc", style("Arial", 0, 0, 0), FallbackFont::Japanese)), 0u);
  EXPECT_EQ(total_coverage(render_truetype_picture("", style("Arial", 0, 0, 14), FallbackFont::Japanese)), 0u);
}

TEST(Picture, TooLargeIsNotMade) {
  // Wider than the largest texture.
  const LabelPicture wide = render_truetype_picture("a", style("Arial", 40000, 10, 14), FallbackFont::Japanese);
  EXPECT_EQ(wide.width, 80000u);
  EXPECT_FALSE(wide.made());
  // A long unwrapped line: 7000 x 9.6 pixels.
  const LabelPicture line =
      render_truetype_picture(std::string(7000, 'a'), style("monospace", 0, 0, 8), FallbackFont::Japanese);
  EXPECT_EQ(line.width, 67211u);
  EXPECT_FALSE(line.made());
  // Too high.
  EXPECT_FALSE(render_truetype_picture("a", style("Arial", 10, 40000, 14), FallbackFont::Japanese).made());
  // Within both sides but too many pixels in all.
  EXPECT_FALSE(render_truetype_picture("a", style("Arial", 30000, 30000, 14), FallbackFont::Japanese).made());
  // The largest side still made.
  const LabelPicture edge = render_truetype_picture("a", style("Arial", 32767.5f, 10, 14), FallbackFont::Japanese);
  EXPECT_EQ(edge.width, 65535u);
  EXPECT_TRUE(edge.made());
  // Infinite boxes saturate.
  EXPECT_EQ(render_truetype_picture("a", style("Arial", INFINITY, 10, 14), FallbackFont::Japanese).width, 4294967295u);
}

TEST(Picture, PixelsArePremultipliedWhite) {
  const LabelPicture p = render_truetype_picture("Hello, wörld あ", style("Arial", 0, 0, 14), FallbackFont::Japanese);
  ASSERT_TRUE(p.made());
  bool partial = false;
  for (std::size_t i = 0; i < p.pixels.size(); i += 4) {
    ASSERT_EQ(p.pixels[i], p.pixels[i + 1]);
    ASSERT_EQ(p.pixels[i], p.pixels[i + 2]);
    ASSERT_EQ(p.pixels[i], p.pixels[i + 3]);
    partial |= p.pixels[i] > 0 && p.pixels[i] < 255;
  }
  EXPECT_TRUE(partial);
  EXPECT_GT(total_coverage(p), 0u);
}

TEST(Picture, HorizontalAlignmentMovesLinesByTheRoundedOffset) {
  // Box of 40 pixels, line width 9.6015625: right offset 30.3984375 (30 px),
  // centre 15.19921875 (15 px).
  const LabelPicture left =
      render_truetype_picture("a", style("monospace", 20, 0, 8, TextAlignment::Left), FallbackFont::Japanese);
  EXPECT_TRUE(is_shifted(
      left, render_truetype_picture("a", style("monospace", 20, 0, 8, TextAlignment::Right), FallbackFont::Japanese),
      30, 0));
  EXPECT_TRUE(is_shifted(
      left, render_truetype_picture("a", style("monospace", 20, 0, 8, TextAlignment::Center), FallbackFont::Japanese),
      15, 0));
  // Other values act as left.
  EXPECT_TRUE(is_shifted(
      left,
      render_truetype_picture("a", style("monospace", 20, 0, 8, static_cast<TextAlignment>(7)), FallbackFont::Japanese),
      0, 0));

  // Width 0 centres each line within the widest line: picture 29 pixels,
  // "a" moves by (29 - 9.6015625) / 2 = 9.69921875, 10 pixels.
  const LabelPicture two_left =
      render_truetype_picture("a\naaa", style("monospace", 0, 0, 8, TextAlignment::Left), FallbackFont::Japanese);
  const LabelPicture two_centre =
      render_truetype_picture("a\naaa", style("monospace", 0, 0, 8, TextAlignment::Center), FallbackFont::Japanese);
  ASSERT_EQ(two_left.width, 29u);
  for (std::uint32_t y = 0; y < 19; ++y) {
    for (std::uint32_t x = 0; x + 10 < 29; ++x) {
      ASSERT_EQ(at(two_centre, x + 10, y), at(two_left, x, y)) << x << "," << y;
    }
  }
}

TEST(Picture, VerticalAlignmentRoundsHalvesAwayFromZero) {
  // Box of 60 pixels, one line of 19: bottom moves by 41, middle by 20.5,
  // which the row rounding takes to 21.
  const LabelPicture top = render_truetype_picture(
      "g", style("monospace", 10, 30, 8, TextAlignment::Left, VerticalAlignment::Top), FallbackFont::Japanese);
  EXPECT_TRUE(is_shifted(
      top,
      render_truetype_picture("g", style("monospace", 10, 30, 8, TextAlignment::Left, VerticalAlignment::Bottom),
                              FallbackFont::Japanese),
      0, 41));
  EXPECT_TRUE(is_shifted(
      top,
      render_truetype_picture("g", style("monospace", 10, 30, 8, TextAlignment::Left, VerticalAlignment::Middle),
                              FallbackFont::Japanese),
      0, 21));
  EXPECT_TRUE(is_shifted(top,
                         render_truetype_picture(
                             "g", style("monospace", 10, 30, 8, TextAlignment::Left, static_cast<VerticalAlignment>(9)),
                             FallbackFont::Japanese),
                         0, 0));
  // The bottom of the last line box lies on the bottom edge: the bottom
  // picture's last 19 rows are the unboxed picture.
  const LabelPicture plain = render_truetype_picture("g", style("monospace", 10, 0, 8), FallbackFont::Japanese);
  const LabelPicture bottom = render_truetype_picture(
      "g", style("monospace", 10, 30, 8, TextAlignment::Left, VerticalAlignment::Bottom), FallbackFont::Japanese);
  ASSERT_EQ(plain.height, 19u);
  for (std::uint32_t y = 0; y < 19; ++y) {
    for (std::uint32_t x = 0; x < 20; ++x) ASSERT_EQ(at(bottom, x, y + 41), at(plain, x, y));
  }
}

TEST(Picture, LinesFollowEachOtherByTheLineHeight) {
  const LabelPicture one = render_truetype_picture("q", style("monospace", 0, 0, 8), FallbackFont::Japanese);
  const LabelPicture two = render_truetype_picture("q\nq", style("monospace", 0, 0, 8), FallbackFont::Japanese);
  ASSERT_EQ(two.height, 38u);
  for (std::uint32_t y = 0; y < 19; ++y) {
    for (std::uint32_t x = 0; x < one.width; ++x) {
      ASSERT_EQ(at(two, x, y), at(one, x, y));
      ASSERT_EQ(at(two, x, y + 19), at(one, x, y));
    }
  }
}

TEST(Picture, OverlappingGlyphsKeepTheLargerCoverage) {
  // The combining acute accent has no advance: a second one lands exactly on
  // the first. A sum would raise every partly covered pixel.
  const LabelPicture once =
      render_truetype_picture("e\u0301", style("Arial", 10, 0, 14, TextAlignment::Center), FallbackFont::Japanese);
  const LabelPicture twice = render_truetype_picture("e\u0301\u0301", style("Arial", 10, 0, 14, TextAlignment::Center),
                                                     FallbackFont::Japanese);
  ASSERT_EQ(once.pixels.size(), twice.pixels.size());
  EXPECT_EQ(once.pixels, twice.pixels);
  EXPECT_NE(
      once.pixels,
      render_truetype_picture("e", style("Arial", 10, 0, 14, TextAlignment::Center), FallbackFont::Japanese).pixels);
}

TEST(Picture, FallbackFontFollowsTheUiLanguage) {
  // 亜 is only in Noto Sans JP: with "zh-tw" it shows the primary font's
  // glyph 0, like a character no font maps.
  const TextStyle s = style("Arial", 0, 0, 14);
  LabelPicture jp, tc, unmapped;
  jp = render_truetype_picture("亜", s, FallbackFont::Japanese);
  tc = render_truetype_picture("亜", s, FallbackFont::TraditionalChinese);
  unmapped = render_truetype_picture("\uE000", s, FallbackFont::TraditionalChinese);
  // Big5 ideographs come from Noto Sans TC then.
  EXPECT_EQ(render_truetype_picture("籲", s, FallbackFont::TraditionalChinese).width, 28u);
  EXPECT_EQ(jp.width, 28u);
  EXPECT_EQ(tc.width, unmapped.width);
  EXPECT_EQ(tc.pixels, unmapped.pixels);
  EXPECT_NE(jp.pixels, tc.pixels);
}

TEST(Picture, GlyphsOutsideThePictureAreDropped) {
  // A box lower than its three lines keeps only the top of the first line.
  const LabelPicture low = render_truetype_picture("a\nb\nc", style("monospace", 0, 5, 8), FallbackFont::Japanese);
  const LabelPicture a = render_truetype_picture("a", style("monospace", 0, 0, 8), FallbackFont::Japanese);
  for (std::uint32_t y = 0; y < 10; ++y) {
    for (std::uint32_t x = 0; x < 10; ++x) ASSERT_EQ(at(low, x, y), at(a, x, y));
  }
  // Bottom-aligned in the same box: the last line's bottom shows.
  const LabelPicture up = render_truetype_picture(
      "a\nb\nc", style("monospace", 0, 5, 8, TextAlignment::Left, VerticalAlignment::Bottom), FallbackFont::Japanese);
  const LabelPicture c = render_truetype_picture("c", style("monospace", 0, 0, 8), FallbackFont::Japanese);
  for (std::uint32_t y = 0; y < 10; ++y) {
    for (std::uint32_t x = 0; x < 10; ++x) ASSERT_EQ(at(up, x, y), at(c, x, y + 9));
  }
}

// ---------------------------------------------------------------------------
// Label nodes

const NodeImage* image_of(const NodeArena& arena, NodeHandle h) {
  const auto& sprite = std::get<SpriteContent>(arena.resolve(h)->node_content);
  const auto* image = texture_source_image(sprite.texture_source);
  return image != nullptr ? image->get() : nullptr;
}

TEST(Label, MakeGivesADefaultSpriteNodeWithThePictureAtHalfSize) {
  NodeArena arena;
  const NodeHandle h = make_truetype_label(arena, "", style("Arial", 0, 0, 14), FallbackFont::Japanese);
  const Node* n = arena.resolve(h);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(node_kind(n->node_content), NodeKind::Sprite);
  EXPECT_FALSE(n->parent.has_value());
  EXPECT_EQ(n->anchor, (Vec2{0.5f, 0.5f}));
  EXPECT_EQ(n->position, (Vec2{0.0f, 0.0f}));
  EXPECT_EQ(n->scale, (Vec2{1.0f, 1.0f}));
  EXPECT_EQ(n->tag, -1);
  EXPECT_EQ(n->z_order, 0);
  EXPECT_TRUE(n->visible);
  EXPECT_FALSE(n->cascade_color);
  EXPECT_FALSE(n->cascade_opacity);
  EXPECT_EQ(n->color, kWhite);
  EXPECT_EQ(n->opacity, 255);
  // An empty text: 1 x 33 pixels, shown as 0.5 x 16.5.
  EXPECT_EQ(n->content_size, (Size2{0.5f, 16.5f}));
  const auto& sprite = std::get<SpriteContent>(n->node_content);
  EXPECT_EQ(sprite.rect, (Rect{0, 0, 1, 33}));
  EXPECT_EQ(sprite.offset_position, (Vec2{0.0f, 0.0f}));
  const NodeImage* image = image_of(arena, h);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->width, 1u);
  EXPECT_EQ(image->height, 33u);
  EXPECT_EQ(image->pixels.size(), 1u * 33u * 4u);
  EXPECT_EQ(image->texture.texture, GpuTexture{});
}

TEST(Label, LayoutReplacesThePictureOnlyOfLiveSprites) {
  NodeArena arena;
  const TextStyle s = style("Arial", 190, 40, 14, TextAlignment::Center, VerticalAlignment::Middle);
  const NodeHandle h = make_truetype_label(arena, "old", s, FallbackFont::Japanese);
  const auto old_image = *texture_source_image(std::get<SpriteContent>(arena.resolve(h)->node_content).texture_source);
  layout_truetype_label(arena, h, "new text", s, FallbackFont::Japanese);
  const NodeImage* image = image_of(arena, h);
  ASSERT_NE(image, nullptr);
  EXPECT_NE(image, old_image.get());
  EXPECT_EQ(image->pixels, render_truetype_picture("new text", s, FallbackFont::Japanese).pixels);
  EXPECT_EQ(arena.resolve(h)->content_size, (Size2{190.0f, 40.0f}));

  // Another kind of node and a stale handle are left alone.
  Node empty;
  const NodeHandle e = insert_node(arena, std::move(empty));
  layout_truetype_label(arena, e, "x", s, FallbackFont::Japanese);
  EXPECT_EQ(node_kind(arena.resolve(e)->node_content), NodeKind::Empty);
  EXPECT_EQ(arena.resolve(e)->content_size, (Size2{0.0f, 0.0f}));
  remove_node_tree(arena, h);
  layout_truetype_label(arena, h, "x", s, FallbackFont::Japanese);
  EXPECT_FALSE(arena.alive(h));
}

TEST(Label, TooLargePictureShowsNothingButKeepsItsSize) {
  NodeArena arena;
  const NodeHandle h = make_truetype_label(arena, "a", style("Arial", 40000, 10, 14), FallbackFont::Japanese);
  const Node* n = arena.resolve(h);
  const auto& sprite = std::get<SpriteContent>(n->node_content);
  EXPECT_FALSE(has_texture_source(sprite.texture_source));
  EXPECT_EQ(sprite.rect, Rect{});
  EXPECT_EQ(n->content_size, (Size2{40000.0f, 10.0f}));
}

}  // namespace
}  // namespace q
