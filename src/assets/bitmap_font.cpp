/*
 * Turns BMFont text into glyph metrics and kerning, and keeps each result in the store's font
 * cache. Text is cut into lines, each line into a tag and key=value views, and the tag decides
 * which part of the font the line fills; other tags are passed over. Those views point into the
 * text being parsed, so it must outlive them, while the finished font owns its strings. Loading
 * goes through the cache first, then marks the page texture for nearest filtering.
 */
#include "assets/bitmap_font.hpp"

#include "data/number_text.hpp"
#include "data/utf8.hpp"

namespace q {

namespace {

// Splits one line into its tag and key=value pairs; false when it has no token.
bool split_line(std::string_view line, FntLine& out) {
  out.tag = {};
  out.attributes.clear();
  bool have_tag = false;
  std::size_t pos = 0;
  std::size_t token_start = std::string_view::npos;
  auto finish_token = [&](std::size_t end) {
    const std::string_view token = line.substr(token_start, end - token_start);
    token_start = std::string_view::npos;
    if (!have_tag) {
      out.tag = token;
      have_tag = true;
      return;
    }
    // Splits at the first "=", so a value may hold more of them; a token without one is dropped.
    // Quotes stay in the value.
    const std::size_t eq = token.find('=');
    if (eq != std::string_view::npos) out.attributes.emplace_back(token.substr(0, eq), token.substr(eq + 1));
  };
  while (pos < line.size()) {
    // Kept because decoding moves `pos` past the character, and a token must end before the white
    // space that closes it.
    const std::size_t at = pos;
    const std::uint32_t c = next_code_point(line, pos);
    if (is_white_space(c)) {
      if (token_start != std::string_view::npos) finish_token(at);
    } else if (token_start == std::string_view::npos) {
      token_start = at;
    }
  }
  if (token_start != std::string_view::npos) finish_token(line.size());
  return have_tag;
}

float number_of(const FntLine& line, std::string_view key) {
  // A missing or unparsable number reads as 0, so a char line lacking "xoffset" still yields a
  // glyph.
  const std::optional<std::string_view> value = line.find(key);
  if (!value) return 0.0f;
  return parse_number_float(*value).value_or(0.0f);
}

std::string strip_quotes(std::string_view value) {
  while (!value.empty() && value.front() == '"') value.remove_prefix(1);
  while (!value.empty() && value.back() == '"') value.remove_suffix(1);
  return std::string(value);
}

}  // namespace

// The pointer leads into the map: it holds only while the font lives and its glyphs are unchanged.
const Glyph* BitmapFont::find_glyph(std::uint32_t character) const {
  const auto it = glyphs.find(character);
  return it == glyphs.end() ? nullptr : &it->second;
}

std::optional<float> BitmapFont::find_kerning(std::uint32_t first, std::uint32_t second) const {
  const auto it = kerning_pairs.find(kerning_key(first, second));
  if (it == kerning_pairs.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string_view> FntLine::find(std::string_view key) const {
  // Searched backwards so the last duplicate wins: "x=1 x=2" gives 2.
  for (auto it = attributes.rbegin(); it != attributes.rend(); ++it) {
    if (it->first == key) return it->second;
  }
  return std::nullopt;
}

std::optional<std::uint32_t> attr_as_char(const FntLine& line, std::string_view key) {
  std::optional<std::string_view> value = line.find(key);
  if (!value) return std::nullopt;
  std::string_view digits = *value;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  std::uint64_t code = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    code = code * 10 + static_cast<unsigned>(c - '0');
    // Checking after each digit keeps `code` below 2^32, so the next multiplication by ten cannot
    // overflow 64 bits, however long the text.
    if (code > 0xFFFFFFFFu) return std::nullopt;
  }
  if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
  return static_cast<std::uint32_t>(code);
}

BitmapFont parse_bitmap_font_text(std::string_view text, std::string_view folder) {
  BitmapFont font;
  FntLine line;
  std::size_t start = 0;
  // After a final newline `start` equals the size; that pass sees one empty line, which has no
  // tag, and ends the loop.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    const bool last = end == std::string_view::npos;
    if (last) end = text.size();
    std::string_view raw = text.substr(start, end - start);
    if (!last && !raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    start = end + 1;

    if (split_line(raw, line)) {
      if (line.tag == "common") {
        font.line_height = number_of(line, "lineHeight");
        font.base = number_of(line, "base");
      } else if (line.tag == "page") {
        // Compares the exact text, so "00" or a missing id does not match.
        if (line.find("id") == std::string_view("0")) {
          const std::optional<std::string_view> file = line.find("file");
          font.page_texture = std::string(folder) + (file ? strip_quotes(*file) : std::string());
        }
      } else if (line.tag == "char") {
        if (const std::optional<std::uint32_t> id = attr_as_char(line, "id")) {
          font.glyphs.insert_or_assign(*id, Glyph{number_of(line, "x"), number_of(line, "y"), number_of(line, "width"),
                                                  number_of(line, "height"), number_of(line, "xoffset"),
                                                  number_of(line, "yoffset"), number_of(line, "xadvance")});
        }
      } else if (line.tag == "kerning") {
        const std::optional<std::uint32_t> first = attr_as_char(line, "first");
        const std::optional<std::uint32_t> second = attr_as_char(line, "second");
        if (first && second)
          font.kerning_pairs.insert_or_assign(kerning_key(*first, *second), number_of(line, "amount"));
      }
    }
    if (last) break;
  }
  return font;
}

std::shared_ptr<const BitmapFont> parse_bitmap_font(AssetStore& store, std::string_view name) {
  // Held until the return, so nothing called below may use `bitmap_fonts`: a second use would end
  // the process.
  auto fonts = store.bitmap_fonts.changing();
  if (const auto it = fonts->find(name); it != fonts->end()) return it->second;
  std::shared_ptr<const BitmapFont> font;
  if (const std::optional<std::string> resolved = resolve_asset_name(store, name)) {
    if (const std::optional<std::string> text = read_asset_text(store, *resolved)) {
      const std::size_t slash = resolved->rfind('/');
      // Taken from the resolved name, slash included: "hd/fonts/a.fnt" gives "hd/fonts/", so pages
      // are looked for beside the variant actually read.
      const std::string_view folder =
          slash == std::string::npos ? std::string_view() : std::string_view(*resolved).substr(0, slash + 1);
      font = std::make_shared<const BitmapFont>(parse_bitmap_font_text(*text, folder));
    }
  }
  // Stores null after a failure too, which the lookup above then returns without another read.
  fonts->emplace(name, font);
  return font;
}

void load_bitmap_font(AssetStore& store, std::string_view name) {
  const std::shared_ptr<const BitmapFont> font = parse_bitmap_font(store, name);
  if (!font) return;
  add_nearest_texture(store, font->page_texture);
}

}  // namespace q
