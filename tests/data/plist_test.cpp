/*
 * Tests the step from parsed XML to plist values, and the separate scan that pulls floats out of
 * texts such as "{{2,4},{30,-6.5}}". Most tests hand a small XML text to read and inspect the
 * value tree, using plist_get for members. The last one sends a sheet from the kit's writer
 * through the XML parser, the value reader and the number scan in turn.
 */
#include "data/plist.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kit/plist_writer.hpp"

namespace q {
namespace {

// An ASSERT cannot be used in a function that returns a value, so a parse failure is recorded with
// EXPECT and the test goes on with an empty value.
PlistValue read(std::string_view xml) {
  XmlDocument element = parse_xml_document(xml);
  EXPECT_TRUE(element.has_value()) << xml;
  return element ? read_plist_value(*element) : PlistValue{};
}

TEST(PlistValue, KindFollowsTheElementName) {
  using Kind = PlistValue::Kind;
  struct Case {
    const char* xml;
    Kind kind;
  };
  // Names are case-sensitive, and an unknown one falls back to String. The text does not matter
  // for the kind: "x" in a real is still a Number.
  const Case cases[] = {
      {"<dict/>", Kind::Dict},
      {"<array><string>a</string></array>", Kind::Array},
      {"<integer>3</integer>", Kind::Number},
      {"<real>x</real>", Kind::Number},
      {"<true/>", Kind::Bool},
      {"<false/>", Kind::Bool},
      {"<string>s</string>", Kind::String},
      {"<key>k</key>", Kind::String},
      {"<Dict/>", Kind::String},
      {"<data>AA==</data>", Kind::String},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read(c.xml).kind, c.kind) << c.xml;
  }
  EXPECT_TRUE(read("<true/>").boolean);
  // The element name alone decides the value, so the text inside is ignored.
  EXPECT_FALSE(read("<false>true</false>").boolean);
  EXPECT_EQ(read("<string> a &amp; b </string>").string, " a & b ");
  // Text on both sides of a child element is joined, and the child itself adds nothing.
  EXPECT_EQ(read("<other>t<x/>u</other>").string, "tu");
}

TEST(PlistValue, DictPairsEachValueWithThePendingKey) {
  // The second key replaces the first; the integer has no key and is skipped.
  const PlistValue d = read("<dict><key>a</key><key>b</key><string>x</string><integer>3</integer></dict>");
  ASSERT_EQ(d.dict.size(), 1u);
  ASSERT_TRUE(d.dict.contains("b"));
  EXPECT_EQ(d.dict.at("b").string, "x");

  const PlistValue keys = read(
      "<dict>\n  <key> k </key>\n  <true/>\n  <key>k</key><string>1</string>"
      "<key>k</key><string>2</string><key>dangling</key></dict>");
  ASSERT_EQ(keys.dict.size(), 2u);
  EXPECT_TRUE(keys.dict.at(" k ").boolean);  // key texts are not trimmed
  EXPECT_EQ(keys.dict.at("k").string, "2");  // a key stored again replaces the value
  // A key with no value after it leaves no entry.
  EXPECT_FALSE(keys.dict.contains("dangling"));

  const PlistValue nested = read("<dict><key>o</key><dict><key>i</key><string>v</string></dict></dict>");
  const PlistValue* o = plist_get(nested, "o");
  ASSERT_NE(o, nullptr);
  ASSERT_NE(plist_get(*o, "i"), nullptr);
  EXPECT_EQ(plist_get(*o, "i")->string, "v");
}

TEST(PlistValue, GetFindsMembersOfNonEmptyDictsOnly) {
  const PlistValue d = read("<dict><key>a</key><string>x</string></dict>");
  ASSERT_NE(plist_get(d, "a"), nullptr);
  EXPECT_EQ(plist_get(d, "A"), nullptr);
  EXPECT_EQ(plist_get(d, "b"), nullptr);
  EXPECT_EQ(plist_get(read("<dict/>"), "a"), nullptr);
  EXPECT_EQ(plist_get(read("<string>a</string>"), "a"), nullptr);
  EXPECT_EQ(plist_get(read("<array/>"), "a"), nullptr);
}

// A run is an unbroken stretch of digits, points and minus signs, and it counts only if the whole
// of it is one number. So "1-2" and "1.2.3" give nothing at all, not their first part.
TEST(PlistNumbers, ReadsEveryRunThatIsANumber) {
  struct Case {
    const char* text;
    std::vector<float> expected;
  };
  const Case cases[] = {
      {"{{2,4},{30,-6.5}}", {2.0f, 4.0f, 30.0f, -6.5f}},
      {"{12.5,-3}", {12.5f, -3.0f}},
      {"1-2", {}},
      {".5", {0.5f}},
      {"-.5 5.", {-0.5f, 5.0f}},
      {"- . -- 1.2.3 --1", {}},
      {"{1e5}", {1.0f, 5.0f}},  // "e" separates runs
      {" 7 ,\t8 x9y", {7.0f, 8.0f, 9.0f}},
      {"0.1", {0.1f}},
      {"", {}},
      {"{,}", {}},
      {"-0", {-0.0f}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_plist_numbers(c.text), c.expected) << c.text;
  }
  // The table cannot show this, because -0.0f and 0.0f compare equal.
  EXPECT_TRUE(std::signbit(parse_plist_numbers("-0")[0]));
  // Read straight into single precision: through double this would round to
  // 1.0 (a tie broken to even), the correct float is the next one above 1.
  EXPECT_EQ(parse_plist_numbers("1.0000000596046447753906251"), std::vector<float>{1.00000011920928955078125f});
  const std::vector<float> huge = parse_plist_numbers("1" + std::string(60, '0'));
  ASSERT_EQ(huge.size(), 1u);
  // 1e60 is beyond the float range of about 3.4e38. It has to stay in the list as infinity, since
  // dropping it would shift the numbers after it.
  EXPECT_TRUE(std::isinf(huge[0]));
}

TEST(PlistKit, WrittenSheetReadsBackAsAFramesDict) {
  kit::PlistFrameSpec frame;
  frame.name = "a.png";
  frame.x = 2;
  frame.y = 4;
  frame.width = 30;
  frame.height = 40;
  frame.offset_x = -1.5f;
  frame.source_width = 32;
  frame.source_height = 44;
  frame.rotated = true;
  const std::string text = kit::sprite_sheet_plist({frame}, "sheet.png");
  const XmlDocument document = parse_xml_document(text);
  ASSERT_TRUE(document.has_value());
  ASSERT_FALSE(document->children.empty());
  // The document is the outer element and its first child is the top dict, unlike in the tests
  // above, where the dict is itself the outermost element.
  const PlistValue root = read_plist_value(document->children.front());
  const PlistValue* frames = plist_get(root, "frames");
  ASSERT_NE(frames, nullptr);
  const PlistValue* a = plist_get(*frames, "a.png");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(parse_plist_numbers(plist_get(*a, "frame")->string), (std::vector<float>{2, 4, 30, 40}));
  // offset_y was never set above, so the 0 here comes from the default in the frame spec.
  EXPECT_EQ(parse_plist_numbers(plist_get(*a, "offset")->string), (std::vector<float>{-1.5f, 0}));
  EXPECT_TRUE(plist_get(*a, "rotated")->boolean);
  EXPECT_EQ(plist_get(*plist_get(root, "metadata"), "textureFileName")->string, "sheet.png");
}

}  // namespace
}  // namespace q
