/*
 * Checks, decodes, repairs and encodes UTF-8, and trims white space. Checking, decoding and repair
 * rest on one function that measures the sequence at a position, so they agree on what is invalid.
 * Their callers step on by the length of the valid sequence or of the bad part, which is at least
 * one byte, so the loops end.
 */
#include "data/utf8.hpp"

namespace q {

namespace {

// Length of a valid sequence at pos, or 0 with `bad` set to the length of the
// maximal invalid subpart.
std::size_t sequence_at(std::string_view s, std::size_t pos, std::uint32_t& cp, std::size_t& bad) {
  const auto b0 = static_cast<unsigned char>(s[pos]);
  bad = 1;
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  std::size_t need;
  // These bounds apply to the second byte only, where some lead bytes allow a narrower range.
  unsigned char lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    cp = b0 & 0x0F;
    // After E0 a lower second byte would be an overlong form, and after ED a higher one would
    // encode a surrogate.
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    cp = b0 & 0x07;
    // After F0 a lower second byte would be an overlong form, and after F4 a higher one would go
    // beyond U+10FFFF.
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t i = 1; i <= need; ++i) {
    if (pos + i >= s.size()) {
      // The i bytes accepted so far form one bad part: E2 82 at the end of the text gives 2, so
      // both bytes become a single replacement.
      bad = i;
      return 0;
    }
    const auto b = static_cast<unsigned char>(s[pos + i]);
    const unsigned char l = i == 1 ? lo : 0x80;
    const unsigned char h = i == 1 ? hi : 0xBF;
    if (b < l || b > h) {
      bad = i;
      return 0;
    }
    // Each further byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    cp = (cp << 6) | (b & 0x3F);
  }
  return need + 1;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::uint32_t cp;
    std::size_t bad;
    const std::size_t n = sequence_at(bytes, pos, cp, bad);
    if (n == 0) return false;
    pos += n;
  }
  return true;
}

std::uint32_t next_code_point(std::string_view text, std::size_t& pos) {
  std::uint32_t cp;
  std::size_t bad;
  // pos must be inside the text, since the first byte is read without a bounds check.
  const std::size_t n = sequence_at(text, pos, cp, bad);
  if (n == 0) {
    pos += bad;
    return 0xFFFD;
  }
  pos += n;
  return cp;
}

std::string utf8_lossy(std::string_view bytes) {
  if (is_valid_utf8(bytes)) return std::string(bytes);
  std::string out;
  // A replacement takes three bytes and may stand for a single one, so the result can outgrow the
  // input.
  out.reserve(bytes.size() + 8);
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::uint32_t cp;
    std::size_t bad;
    const std::size_t n = sequence_at(bytes, pos, cp, bad);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      pos += bad;
    } else {
      out.append(bytes.substr(pos, n));
      pos += n;
    }
  }
  return out;
}

void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // U+20AC becomes E2 82 AC: the top four bits, then two groups of six.
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace q

namespace q {

bool is_white_space(std::uint32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string trim_white_space(std::string_view text) {
  std::size_t start = 0;
  std::size_t end = 0;
  std::size_t pos = 0;
  bool seen = false;
  while (pos < text.size()) {
    // Decoding moves pos past the character, so its start is saved first. end follows each
    // character that is not white space, which keeps inner spaces: " a b " gives start 1 and end
    // 4.
    const std::size_t at = pos;
    const std::uint32_t cp = next_code_point(text, pos);
    if (!is_white_space(cp)) {
      if (!seen) start = at;
      seen = true;
      end = pos;
    }
  }
  return seen ? std::string(text.substr(start, end - start)) : std::string();
}

}  // namespace q
