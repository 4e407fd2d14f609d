// Labels: new text on a bitmap-font label, and the layout and rasterizing of
// a wrapped TrueType label in Latin and in Japanese script. Fonts are parsed
// before the timed loops.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "assets/asset_store.hpp"
#include "kit/text_package.hpp"
#include "kit/zip_writer.hpp"
#include "node/node_arena.hpp"
#include "text/bitmap_label.hpp"
#include "text/truetype.hpp"

namespace {

using namespace q;

// Zips the kit's text assets and indexes them in memory, so the benchmark reads no package from
// disk. A package that cannot be indexed ends the process, since there is no benchmark state here
// to carry the error.
ApkArchive text_archive() {
  kit::ZipWriter zip;
  kit::add_text_assets(zip);
  ZipIndexResult result = build_zip_index(zip.finish());
  if (!result.archive) {
    std::fprintf(stderr, "bench package: %s\n", result.error.c_str());
    std::abort();
  }
  // The archive is a part of result, which a return does not move by itself, so the move is
  // spelled out.
  return std::move(*result.archive);
}

// Counts the bytes that do not have the form 10xxxxxx, which in UTF-8 continue a character: "a今"
// is four bytes and gives 2. The text is taken to be valid UTF-8.
std::size_t code_points(std::string_view text) {
  std::size_t n = 0;
  for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// The text repeated and cut to exactly `count` code points.
std::string cut_to(std::string_view text, std::size_t count) {
  std::string out;
  std::size_t n = 0;
  // The return inside is the only way out, so the text must hold at least one character; an empty
  // one would loop forever.
  while (true) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      const bool starts = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
      // Tested when the next character starts, so the last one kept has all its bytes. With count
      // 2, "今日は" ends at the first byte of は, with six bytes copied.
      if (starts && n == count) return out;
      n += starts;
      out += text[i];
    }
  }
}

// Two 40-character texts in turn, so every call changes the whole text.
void BM_SetBitmapLabelText40(benchmark::State& state) {
  AssetStore store(text_archive());
  NodeArena arena;
  const std::string a = "Score 0012345  Best 0098765  Lives 3 AV.";
  const std::string b = "LT To the next stage: 17 gems, 2 keys OK";
  // size() counts bytes, which equals characters here because both texts are ASCII.
  if (a.size() != 40 || b.size() != 40) std::abort();
  const NodeHandle label = make_bitmap_label(arena, store, a, "arialblack32.fnt", TextAlignment::Center);
  const Node* made = arena.resolve(label);
  // Eight of the 40 characters in a are spaces, so children for the visible ones alone would
  // number 32 and stop the benchmark here.
  if (made == nullptr || made->children.size() < 36) {
    state.SkipWithError("the bitmap label has no glyphs");
    return;
  }
  bool flip = false;
  for (auto _ : state) {
    // The label was made with a and flip starts false, so the first pass already changes the text,
    // to b.
    set_label_text(arena, label, flip ? a : b);
    flip = !flip;
  }
  state.counters["glyph_children"] = static_cast<double>(arena.resolve(label)->children.size());
}
BENCHMARK(BM_SetBitmapLabelText40)->Unit(benchmark::kMicrosecond);

// 170 characters, so the cut at 200 starts over and ends after "jumps over"; the closing space
// keeps the words apart at the seam.
constexpr std::string_view kLatin =
    "The quick brown fox jumps over the lazy dog while the five boxing wizards jump quickly. "
    "Pack my box with five dozen liquor jugs, and how vexingly quick daft zebras jump! ";
constexpr std::string_view kJapanese =
    "今日は天気が良いので、私は友達と一緒に公園へ行きました。大きな木の下で本を読んだり、音楽を聞いたりして、"
    "とても楽しい時間を過ごしました。夕方になると、空が赤く色づいて、とても美しかったです。家に帰ってから、"
    "母が作った料理を食べました。明日も早く起きて、学校へ行く前に少し走ろうと思います。新しい季節が始まり、"
    "町の人々も元気に働いています。";

TextStyle wrapped_style() {
  TextStyle style;
  style.font_name = "Roboto";
  style.width = 200.0f;  // 400 pixels
  style.size = 12.0f;    // 24 pixels
  style.h_align = TextAlignment::Center;
  return style;
}

// Each text is built once, on the first call, and lives until the process ends, so the returned
// reference stays valid.
const std::string& label_text(int which) {
  static const std::string latin = cut_to(kLatin, 200);
  static const std::string japanese = cut_to(kJapanese, 200);
  return which == 0 ? latin : japanese;
}

void BM_TrueTypePicture200(benchmark::State& state) {
  load_builtin_fonts();
  const std::string& text = label_text(static_cast<int>(state.range(0)));
  const TextStyle style = wrapped_style();
  // Declared outside the loop so that the counters can read the last picture's size.
  LabelPicture last;
  for (auto _ : state) {
    last = render_truetype_picture(text, style, FallbackFont::Japanese);
    benchmark::DoNotOptimize(last.pixels.data());
  }
  state.counters["code_points"] = static_cast<double>(code_points(text));
  state.counters["picture_w"] = last.width;
  state.counters["picture_h"] = last.height;
}
BENCHMARK(BM_TrueTypePicture200)->ArgName("japanese")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The same through the label node (picture handed to the node's image).
void BM_LayoutTrueTypeLabel200(benchmark::State& state) {
  load_builtin_fonts();
  const std::string& text = label_text(static_cast<int>(state.range(0)));
  const TextStyle style = wrapped_style();
  NodeArena arena;
  // Made empty, so the text first reaches the node inside the timed loop; later passes lay out the
  // same text again on the same node.
  const NodeHandle label = make_truetype_label(arena, "", style, FallbackFont::Japanese);
  for (auto _ : state) layout_truetype_label(arena, label, text, style, FallbackFont::Japanese);
  const Node* n = arena.resolve(label);
  state.counters["content_w"] = n->content_size.width;
  state.counters["content_h"] = n->content_size.height;
}
BENCHMARK(BM_LayoutTrueTypeLabel200)->ArgName("japanese")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The line breaking alone.
void BM_WrapTrueTypeText200(benchmark::State& state) {
  const BuiltinFonts& fonts = load_builtin_fonts();
  const std::string& text = label_text(static_cast<int>(state.range(0)));
  std::size_t lines = 0;
  for (auto _ : state) {
    // The size and width are passed in pixels and must match wrapped_style, where 12 and 200 units
    // stand for 24 and 400 pixels, for the times to be comparable.
    const auto wrapped = wrap_truetype_text(text, fonts.fonts[font_roboto],
                                            fonts.fonts[fallback_font_index(FallbackFont::Japanese)], 24.0f, 400.0f);
    lines = wrapped.size();
    benchmark::DoNotOptimize(wrapped.data());
  }
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_WrapTrueTypeText200)->ArgName("japanese")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
