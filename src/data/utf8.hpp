#pragma once
// UTF-8 checking and repair for text made from outside bytes.
#include <cstdint>
#include <string>
#include <string_view>

namespace q {

// True when the bytes are well-formed UTF-8 (no surrogates, no overlong forms).
bool is_valid_utf8(std::string_view bytes);

// The bytes with each invalid sequence replaced by U+FFFD (maximal subparts,
// as the Unicode standard recommends).
std::string utf8_lossy(std::string_view bytes);

// Appends the UTF-8 form of a code point; a value that is not a Unicode
// scalar value appends U+FFFD.
void append_utf8(std::string& out, std::uint32_t code_point);

// Decodes the code point at `pos` and advances it; invalid input yields
// U+FFFD and advances by the length of the maximal invalid subpart (at least 1).
std::uint32_t next_code_point(std::string_view text, std::size_t& pos);

}  // namespace q

namespace q {

// The Unicode White_Space property.
bool is_white_space(std::uint32_t code_point);

// The text without White_Space characters at both ends.
std::string trim_white_space(std::string_view text);

}  // namespace q
