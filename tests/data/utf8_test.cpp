#include "data/utf8.hpp"

#include <gtest/gtest.h>

#include <string>

namespace q {
namespace {

// Each invalid sequence becomes one U+FFFD per maximal subpart: the longest
// start of a well-formed sequence, or else one byte (the practice of the
// Unicode standard, section 3.9, and of the WHATWG decoder).
TEST(Utf8Lossy, ReplacesEachMaximalSubpart) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string text;
  };
  const std::string r = "\xEF\xBF\xBD";
  const Case cases[] = {
      {"lone continuation", "a\x80z", "a" + r + "z"},
      {"two lone continuations", "\x80\xBF", r + r},
      {"lead byte at the end", "a\xC3", "a" + r},
      {"three-byte form cut after two", "\xE2\x82", r},
      {"three-byte form cut before ASCII", "\xE2\x82z", r + "z"},
      {"four-byte form cut after three", "\xF0\x9F\x98", r},
      {"four-byte form cut before a lead byte", "\xF0\x9F\x98\xC3\xA9", r + "\xC3\xA9"},
      {"overlong two-byte NUL", "\xC0\x80", r + r},
      {"overlong two-byte, highest", "\xC1\xBF", r + r},
      {"overlong three-byte", "\xE0\x80\x80", r + r + r},
      {"overlong three-byte, highest", "\xE0\x9F\xBF", r + r + r},
      {"overlong four-byte", "\xF0\x8F\xBF\xBF", r + r + r + r},
      {"first surrogate", "\xED\xA0\x80", r + r + r},
      {"last surrogate", "\xED\xBF\xBF", r + r + r},
      {"just above U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r},
      {"lead byte F5", "\xF5\x80\x80\x80", r + r + r + r},
      {"bytes FE and FF", "\xFE\xFF", r + r},
      {"example of Unicode table 3-8",
       "a\xF1\x80\x80\xE1\x80\xC2"
       "b\x80"
       "c\x80\xBF"
       "d",
       "a" + r + r + r + "b" + r + "c" + r + r + "d"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(is_valid_utf8(c.bytes)) << c.what;
    EXPECT_EQ(utf8_lossy(c.bytes), c.text) << c.what;
  }
}

TEST(Utf8Lossy, KeepsWellFormedTextAtTheEdgesOfEachRange) {
  const std::string texts[] = {
      "",
      "plain ASCII \x7F",
      "\xC2\x80 \xDF\xBF",                  // U+0080, U+07FF
      "\xE0\xA0\x80 \xED\x9F\xBF",          // U+0800, U+D7FF
      "\xEE\x80\x80 \xEF\xBF\xBD",          // U+E000, U+FFFD
      "\xF0\x90\x80\x80 \xF4\x8F\xBF\xBF",  // U+10000, U+10FFFF
  };
  for (const std::string& text : texts) {
    EXPECT_TRUE(is_valid_utf8(text)) << text;
    EXPECT_EQ(utf8_lossy(text), text);
  }
}

}  // namespace
}  // namespace q
