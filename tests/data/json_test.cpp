/*
 * Pins down how the JSON reader and writer treat input at the edges of the format. The reader is
 * looser than the standard about commas, number forms and raw control characters, yet refuses
 * broken structure, and the tables fix where that border runs. The writer tests compare exact
 * text, or read it back through the same parser.
 */
#include "data/json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace q {
namespace {

TEST(JsonReader, ReadsLenientArraysAndObjects) {
  auto v = parse_json("[1 2 3]");
  ASSERT_TRUE(v);
  ASSERT_EQ(v->array.size(), 3u);
  EXPECT_EQ(v->array[2].number, 3.0);

  v = parse_json("[1, 2,]");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->array.size(), 2u);

  v = parse_json(R"({"a": 1, "a": "x" "b": true,})");
  ASSERT_TRUE(v);
  // A repeated key keeps its last value, even one of another type.
  EXPECT_EQ(json_get(*v, "a").string, "x");
  EXPECT_TRUE(json_get(*v, "b").boolean);
  EXPECT_TRUE(json_get(*v, "missing").is_null());
  // Looking up a member in a string gives null, just as a missing key does.
  EXPECT_TRUE(json_get(v->object.at("a"), "a").is_null());
}

TEST(JsonReader, FailuresTable) {
  // Commas may be left out or trail, but a leading one fails, as do unquoted keys, a missing colon
  // and a byte order mark.
  for (const char* text : {"[,1]", "{a:1}", R"({"a" 1})", "nul", "-", "1e", "1e5e5", "\xEF\xBB\xBF{}", "", "[1",
                           R"("abc)", R"("\u12")", R"("\u12zz")", R"({"a":})", R"("\)"}) {
    EXPECT_FALSE(parse_json(text)) << text;
  }
}

TEST(JsonReader, LiteralsAndNumbers) {
  JsonCursor c{"nullx", 0};
  auto v = parse_json_value(c);
  ASSERT_TRUE(v);
  EXPECT_TRUE(v->is_null());
  // The value parser stops right behind the literal and leaves the "x" to its caller.
  EXPECT_EQ(c.pos, 4u);

  // Doubles of the size of 12345678901234567 lie 2 apart, so that case rounds to the even
  // neighbour ending in 568.
  struct Case {
    const char* text;
    double value;
  } cases[] = {{"+5", 5},
               {".5", 0.5},
               {"5.", 5},
               {"007", 7},
               {"-42", -42},
               {"-0.375", -0.375},
               {"-12345678901234567", -12345678901234568.0},  // more digits than the plain path takes
               {"-0.25e1", -2.5},
               {"-2.5e3", -2500},
               {"-4E-2", -0.04},
               {"1E2", 100}};
  for (const Case& k : cases) {
    v = parse_json(k.text);
    ASSERT_TRUE(v) << k.text;
    EXPECT_EQ(v->number, k.value) << k.text;
  }
  v = parse_json("1e400");
  ASSERT_TRUE(v);
  // Overflow is a successful parse that gives infinity.
  EXPECT_TRUE(std::isinf(v->number));
}

TEST(JsonReader, Strings) {
  auto v = parse_json(R"("a\qb\/\"\\\n\t\u0041\u00e9\ud800")");
  ASSERT_TRUE(v);
  // An unknown escape keeps its letter, and a lone surrogate becomes U+FFFD.
  EXPECT_EQ(v->string, "aqb/\"\\\n\tA\xC3\xA9\xEF\xBF\xBD");
  v = parse_json("\"raw\nline\ttab\"");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->string, "raw\nline\ttab");
  v = parse_json(R"("\u+041")");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->string, "A");
  v = parse_json("\"\xFF\"");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->string, "\xEF\xBF\xBD");
}

TEST(JsonReader, DeepNestingFailsWithoutCrashing) {
  EXPECT_FALSE(parse_json(std::string(100000, '[')));
  // The brackets are balanced, so only the depth can make this fail. Exactly kJsonMaxDepth levels
  // still pass.
  std::string deep = std::string(kJsonMaxDepth + 1, '[') + std::string(kJsonMaxDepth + 1, ']');
  EXPECT_FALSE(parse_json(deep));
  std::string ok = std::string(kJsonMaxDepth, '[') + std::string(kJsonMaxDepth, ']');
  EXPECT_TRUE(parse_json(ok));
}

TEST(JsonWriter, StringEscapes) {
  EXPECT_EQ(write_json_string("a\tb\rc\nd\"e\\f\x7f\xC3\xA9"), "\"a\\u0009b\\u000dc\\nd\\\"e\\\\f\x7f\xC3\xA9\"");
}

TEST(JsonWriter, NumbersTable) {
  // Numbers are written without an exponent, with just enough digits to read back the same, then
  // padded with zeros.
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {12, "12"},
      {-0.0, "0"},
      {0.5, "0.5"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1e-7, "0.0000001"},
      {999999999999999, "999999999999999"},
      {1e15, "1000000000000000"},
      {-2.5, "-2.5"},
      {1.2345678901234568e20, "123456789012345680000"},
      {1e23, "100000000000000000000000"},
      {-1e15 - 0.5, "-1000000000000000.5"},
      {-0.000123, "-0.000123"},
  };
  for (const Case& k : cases) EXPECT_EQ(write_json_number(k.value), k.text) << k.value;
}

TEST(JsonWriter, NonFiniteNumbersReadBack) {
  for (double v : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                   std::numeric_limits<double>::quiet_NaN()}) {
    const auto back = parse_json(write_json_number(v));
    ASSERT_TRUE(back) << write_json_number(v);
    EXPECT_TRUE(std::isfinite(back->number));
  }
}

}  // namespace
}  // namespace q
