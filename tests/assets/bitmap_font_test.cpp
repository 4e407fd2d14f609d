/*
 * Checks the text bitmap font parser and the functions that load fonts through an asset store. The
 * parser tests hand literal or generated text to the parser and compare the resulting font. The
 * store tests pack fonts into a zip built in memory, index it into a store, then look at what the
 * calls left in the font cache and in the set of nearest textures. Both containers count their
 * current uses, so a handle from reading() has to end before a call that changes the same
 * container, and the counts are expected back at zero.
 */
#include "assets/bitmap_font.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "kit/fnt_writer.hpp"
#include "kit/zip_writer.hpp"

namespace q {
namespace {

// A failed EXPECT does not leave a function that returns a value, so an index failure falls
// through to an empty archive. The test then goes on with the error recorded instead of
// dereferencing an empty optional.
std::unique_ptr<AssetStore> make_store(const kit::ZipWriter& zip) {
  ZipIndexResult result = build_zip_index(zip.finish());
  EXPECT_TRUE(result.archive.has_value()) << result.error;
  if (!result.archive) return std::make_unique<AssetStore>(ApkArchive{});
  return std::make_unique<AssetStore>(std::move(*result.archive));
}

// Glyph rows hold the character code, then x, y, width, height, the two offsets and the advance.
// The two kernings use the same letters in opposite order with different amounts, so a lookup that
// mixed up first and second would show.
kit::FntSpec sample_font() {
  kit::FntSpec font;
  font.line_height = 40;
  font.base = 31.5f;
  font.page_file = "arial_0.png";
  font.glyphs = {{'A', 1, 2, 20, 30, -1, 4, 18}, {0x3042, 100, 0, 32, 32, 0, 0, 33}};
  font.kernings = {{'A', 'V', -2.5f}, {'V', 'A', -1}};
  return font;
}

BitmapFont parse(std::string_view text, std::string_view folder = "") {
  return parse_bitmap_font_text(text, folder);
}

TEST(BitmapFontText, ReadsCommonPageCharsAndKernings) {
  const BitmapFont font = parse(kit::bitmap_font_fnt(sample_font()), "fonts/");
  EXPECT_EQ(font.page_texture, "fonts/arial_0.png");
  EXPECT_EQ(font.line_height, 40.0f);
  EXPECT_EQ(font.base, 31.5f);
  ASSERT_EQ(font.glyphs.size(), 2u);
  ASSERT_NE(font.find_glyph('A'), nullptr);
  EXPECT_EQ(*font.find_glyph('A'), (Glyph{1, 2, 20, 30, -1, 4, 18}));
  EXPECT_EQ(*font.find_glyph(0x3042), (Glyph{100, 0, 32, 32, 0, 0, 33}));
  EXPECT_EQ(font.find_glyph('B'), nullptr);
  EXPECT_EQ(font.find_kerning('A', 'V'), -2.5f);
  EXPECT_EQ(font.find_kerning('V', 'A'), -1.0f);
  // An absent pair is nullopt, which stays distinct from a pair stored with amount 0.
  EXPECT_EQ(font.find_kerning('A', 'A'), std::nullopt);
}

TEST(BitmapFontText, SeparatorsAndLineEnds) {
  const std::string lf = "common lineHeight=10 base=8\nchar id=65 x=1 y=2 width=3\n";
  const BitmapFont reference = parse(lf);
  struct Case {
    const char* label;
    std::string text;
  };
  // The unicode case is split after \xA0 because a hex escape takes as many hex digits as follow:
  // joined up, the "ba" of "base" would become part of the escape.
  const Case cases[] = {
      {"CRLF and tabs", "common\tlineHeight=10\tbase=8\r\nchar\tid=65\t\tx=1 y=2\twidth=3\r\n"},
      {"no final line end", "common lineHeight=10 base=8\nchar id=65 x=1 y=2 width=3"},
      {"blank lines", "\n   \n\r\ncommon lineHeight=10 base=8\n\t\nchar id=65 x=1 y=2 width=3\n\n"},
      {"unicode spaces",
       "common\xE3\x80\x80lineHeight=10\xC2\xA0"
       "base=8\n"
       "char\xE2\x80\x83id=65\xC2\x85x=1\x0By=2\x0Cwidth=3\xE2\x80\xA8\n"},
      {"leading spaces", "   common lineHeight=10 base=8\n  char id=65 x=1 y=2 width=3\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const BitmapFont font = parse(c.text);
    EXPECT_EQ(font.line_height, reference.line_height);
    EXPECT_EQ(font.base, reference.base);
    ASSERT_NE(font.find_glyph('A'), nullptr);
    EXPECT_EQ(*font.find_glyph('A'), *reference.find_glyph('A'));
  }
  // The reference is checked by value too, since the loop alone would pass if each text were
  // misread in the same way. Keys that the line lacks read as 0.
  EXPECT_EQ(*reference.find_glyph('A'), (Glyph{1, 2, 3, 0, 0, 0, 0}));
}

// An id is decimal digits with at most one plus sign, up to 0x10FFFF and outside the surrogates
// 55296 to 57343. A bad id drops the whole line instead of storing glyph 0. For "6 5" the space
// ends the value at 6, and the stray "5" is skipped as a token without "=". The last two ids
// exceed 32 and 64 bits, so wrapping would be noticed.
TEST(BitmapFontText, CharacterCodes) {
  struct Case {
    const char* id;
    std::optional<std::uint32_t> expected;
  };
  const Case cases[] = {
      {"65", 65},
      {"+65", 65},
      {"0", 0},
      {"0065", 65},
      {"1114111", 0x10FFFF},
      {"-1", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"x", std::nullopt},
      {"6 5", 6},
      {"0x41", std::nullopt},
      {"65.0", std::nullopt},
      {"++65", std::nullopt},
      {"1114112", std::nullopt},
      {"55296", std::nullopt},
      {"57343", std::nullopt},
      {"57344", 57344},
      {"4294967296", std::nullopt},
      {"99999999999999999999", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const BitmapFont font = parse(std::string("char id=") + c.id + " x=5\n");
    if (c.expected) {
      ASSERT_EQ(font.glyphs.size(), 1u);
      ASSERT_NE(font.find_glyph(*c.expected), nullptr);
      EXPECT_EQ(font.find_glyph(*c.expected)->x, 5.0f);
    } else {
      EXPECT_TRUE(font.glyphs.empty());
    }
  }
  EXPECT_TRUE(parse("char x=5\n").glyphs.empty());  // no id at all
}

TEST(BitmapFontText, LineRules) {
  // A key given twice keeps its last value; a later char line replaces the glyph.
  BitmapFont font = parse("char id=66 x=1 x=7 width=4\nchar id=65 x=1\nchar id=65 y=9\n");
  EXPECT_EQ(font.find_glyph('B')->x, 7.0f);
  // The second line for 65 replaces the glyph instead of merging into it, so x falls back from 1
  // to 0.
  EXPECT_EQ(*font.find_glyph('A'), (Glyph{0, 9, 0, 0, 0, 0, 0}));
  // Numbers: the shared grammar into single precision, anything else 0.
  font = parse("char id=65 x=+2 y=1e2 width=abc height=3px xoffset= yoffset=-0.5 xadvance=\"7\"\n");
  // A number must fill its whole value: "3px" gives 0, not 3, and the quotes around 7 make that
  // value 0 as well.
  EXPECT_EQ(*font.find_glyph('A'), (Glyph{2, 100, 0, 0, 0, -0.5f, 0}));
  // Tags are exact; a tag with a glued attribute names no known line.
  font = parse("Char id=65\nchar=1 id=66\ncommon=1 lineHeight=5\nchars count=1\nkernings count=3\n");
  EXPECT_TRUE(font.glyphs.empty());
  EXPECT_EQ(font.line_height, 0.0f);
  // Tokens without "=" are ignored; values may hold further "=".
  font = parse("page junk id=0 file=a=b.png\n");
  EXPECT_EQ(font.page_texture, "a=b.png");
  // Every common line sets both values.
  font = parse("common lineHeight=30 base=20\ncommon base=25\n");
  // The second common line has no lineHeight, so the earlier 30 is reset to 0.
  EXPECT_EQ(font.line_height, 0.0f);
  EXPECT_EQ(font.base, 25.0f);
  EXPECT_EQ(parse("").glyphs.size(), 0u);
}

// Only the exact text "0" selects the page, so "00" and "+0" are refused although a char id would
// accept such forms. Runs of quotes are stripped from both ends, but quotes do not protect a
// space, hence "f/my". A page 0 without a file yields the bare folder, whereas no page 0 at all
// leaves the name empty.
TEST(BitmapFontText, PageLines) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"page id=0 file=\"a.png\"\n", "f/a.png"},
      {"page id=0 file=a.png\n", "f/a.png"},
      {"page id=0 file=\"\"\"a.png\"\"\n", "f/a.png"},
      {"page id=0 file=\"my font.png\"\n", "f/my"},
      {"page id=0\n", "f/"},
      {"page id=1 file=\"a.png\"\n", ""},
      {"page id=00 file=\"a.png\"\n", ""},
      {"page id=+0 file=\"a.png\"\n", ""},
      {"page file=\"a.png\"\n", ""},
      {"page id=0 file=a.png\npage id=1 file=b.png\npage id=0 file=c.png\n", "f/c.png"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse(c.text, "f/").page_texture, c.expected) << c.text;
  }
}

TEST(BitmapFontText, KerningLines) {
  const BitmapFont font = parse(
      "kerning first=65 second=86 amount=-3\n"
      "kerning first=65 second=86 amount=-4\n"
      "kerning first=55296 second=65 amount=1\n"
      "kerning first=66 amount=1\n"
      "kerning first=67 second=68\n");
  // Of five lines two pairs remain: the repeated pair counts once, the surrogate and the missing
  // second are dropped, and a missing amount is kept as 0.
  EXPECT_EQ(font.kerning_pairs.size(), 2u);
  EXPECT_EQ(font.find_kerning('A', 'V'), -4.0f);
  EXPECT_EQ(font.find_kerning('C', 'D'), 0.0f);
}

TEST(BitmapFontStore, ReadsEachNameOnceAndRemembersFailures) {
  kit::FntSpec top = sample_font();
  top.page_file = "top.png";
  kit::FntSpec hd = sample_font();
  hd.page_file = "hd_page.png";
  kit::ZipWriter zip;
  zip.add_asset("f.fnt", kit::bitmap_font_fnt(top));
  zip.add_asset("hd/f.fnt", kit::bitmap_font_fnt(hd));
  zip.add_asset("g.fnt", kit::bitmap_font_fnt(top), 0);
  zip.add_asset("broken.fnt", kit::bitmap_font_fnt(top), 14);
  const auto store = make_store(zip);

  const std::shared_ptr<const BitmapFont> f = parse_bitmap_font(*store, "f.fnt");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->page_texture, "hd/hd_page.png");  // the hd variant, its own folder
  // The same pointer shows that the second call was answered from the cache.
  EXPECT_EQ(parse_bitmap_font(*store, "f.fnt").get(), f.get());
  // Another name of the same entry is another cache entry.
  const std::shared_ptr<const BitmapFont> f_hd = parse_bitmap_font(*store, "hd/f.fnt");
  ASSERT_NE(f_hd, nullptr);
  EXPECT_NE(f_hd.get(), f.get());
  EXPECT_EQ(f_hd->page_texture, "hd/hd_page.png");
  EXPECT_EQ(parse_bitmap_font(*store, "g.fnt")->page_texture, "top.png");
  EXPECT_EQ(parse_bitmap_font(*store, "G.fnt"), nullptr);

  EXPECT_EQ(parse_bitmap_font(*store, "missing.fnt"), nullptr);
  EXPECT_EQ(parse_bitmap_font(*store, "broken.fnt"), nullptr);
  {
    // The inner block ends this reading use before the count is compared with zero below.
    const auto fonts = store->bitmap_fonts.reading();
    // Entries are keyed by the name asked for, so f.fnt and hd/f.fnt count separately, and the
    // failed G.fnt, missing.fnt and broken.fnt are kept beside g.fnt.
    EXPECT_EQ(fonts->size(), 6u);
    ASSERT_TRUE(fonts->contains("missing.fnt"));
    EXPECT_EQ(fonts->find("missing.fnt")->second, nullptr);
    EXPECT_TRUE(fonts->contains("broken.fnt"));
  }
  EXPECT_EQ(store->bitmap_fonts.uses(), 0);
}

TEST(BitmapFontStore, LoadMarksThePageTextureNearest) {
  kit::ZipWriter zip;
  zip.add_asset("hd/title.fnt", kit::bitmap_font_fnt(sample_font()));
  zip.add_asset("nopage.fnt", "common lineHeight=10 base=8\npage id=1 file=x.png\n");
  const auto store = make_store(zip);
  load_bitmap_font(*store, "missing.fnt");
  EXPECT_TRUE(store->nearest_textures.reading()->empty());
  load_bitmap_font(*store, "title.fnt");
  load_bitmap_font(*store, "title.fnt");
  EXPECT_TRUE(is_nearest_texture(*store, "hd/arial_0.png"));
  EXPECT_FALSE(is_nearest_texture(*store, "arial_0.png"));
  load_bitmap_font(*store, "nopage.fnt");
  // A font without a page 0 has an empty texture name, and that empty name is marked like any
  // other.
  EXPECT_TRUE(is_nearest_texture(*store, ""));
  // Loading title.fnt twice adds its page once, so only "hd/arial_0.png" and "" are in the set.
  EXPECT_EQ(store->nearest_textures.reading()->size(), 2u);
  EXPECT_EQ(store->nearest_textures.uses(), 0);
  EXPECT_EQ(store->bitmap_fonts.uses(), 0);
}

using BitmapFontDeathTest = ::testing::Test;

TEST_F(BitmapFontDeathTest, UsingAHeldCacheEndsTheProcess) {
  // The threadsafe style runs the test anew in a child process for each death check, so the
  // parent's store is not changed by them.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  kit::ZipWriter zip;
  zip.add_asset("f.fnt", kit::bitmap_font_fnt(sample_font()));
  const auto store = make_store(zip);
  EXPECT_DEATH(
      {
        const auto lookup = store->bitmap_fonts.reading();
        parse_bitmap_font(*store, "f.fnt");
      },
      "bitmap_fonts");
  // The font cache is free here, so parsing succeeds and the process ends only when the page
  // texture is to be marked while the set is still being read.
  EXPECT_DEATH(
      {
        const auto lookup = store->nearest_textures.reading();
        load_bitmap_font(*store, "f.fnt");
      },
      "nearest_textures");
}

}  // namespace
}  // namespace q
