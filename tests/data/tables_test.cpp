/*
 * Checks how small XML documents become the string table and the gallery table, and how decimal
 * text becomes a 32-bit integer, with entries the readers must drop mixed in among good ones.
 */
#include "data/tables.hpp"

#include <gtest/gtest.h>

namespace q {
namespace {

TEST(StringTable, DirectChildrenOnlyAndLaterKeysWin) {
  const StringTable t = read_string_table(
      "<resources><string name=\"a\">one</string><string name=\"a\">two</string><string>no key</string>"
      "<group><string name=\"deep\">x</string></group><other name=\"b\">y</other>"
      "<string name=\"e\">&lt;&amp;</string></resources>");
  EXPECT_EQ(t.at("a"), "two");
  EXPECT_EQ(t.at("e"), "<&");
  EXPECT_FALSE(t.contains("deep"));
  EXPECT_FALSE(t.contains("b"));
  // Only a and e remain; the unnamed string, the nested one and the element of another name add
  // nothing.
  EXPECT_EQ(t.size(), 2u);
  EXPECT_TRUE(read_string_table("not xml").empty());
}

TEST(GalleryTable, RecordsInFileOrder) {
  const GalleryTable t = read_gallery_table(
      "<gallery><content id=\"3\"><id> 7 </id><type>2</type><Title>no</Title><title>\xE3\x80\x80T\xE3\x80\x80</title>"
      "<gplus_id>CgkI</gplus_id><gplus_id>second</gplus_id></content><skip/><content/>"
      "<content><id>7</id><hint>h</hint></content></gallery>");
  // An empty content element still makes a record, with id -1, while skip makes none.
  ASSERT_EQ(t.size(), 3u);
  // The id comes from the child element, trimmed, and not from the attribute 3.
  EXPECT_EQ(t[0].id, 7);
  EXPECT_EQ(t[0].type, ContentType::Animation);
  EXPECT_EQ(t[0].title, "T");
  EXPECT_EQ(t[0].gplus_id, "CgkI");
  EXPECT_EQ(t[1].id, -1);
  EXPECT_EQ(find_gallery_content(t, 7)->type, ContentType::Animation);  // the first record with the id
  EXPECT_FALSE(find_gallery_content(t, 8));
}

TEST(GalleryTable, IntegerTextTable) {
  struct Case {
    const char* text;
    std::optional<std::int32_t> value;
  } cases[] = {{"+7", 7},
               {"-0", 0},
               {"7a", std::nullopt},
               {"", std::nullopt},
               {"+", std::nullopt},
               {"- 7", std::nullopt},
               {"2147483648", std::nullopt},
               {"-2147483648", -2147483647 - 1},
               {"2147483647", 2147483647}};
  // The whole text must be a number in range, so 7a and 2147483648 give no value.
  for (const Case& c : cases) EXPECT_EQ(parse_decimal_i32(c.text), c.value) << c.text;
}

}  // namespace
}  // namespace q
