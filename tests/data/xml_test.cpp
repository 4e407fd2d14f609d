/*
 * Pins down a lenient XML reader: what it passes over, what it repairs and where it gives up. Most
 * tests parse a short text and inspect the resulting tree, while a few drive the cursor functions
 * directly to see where they stop. Much of the accepted input is not well-formed XML, so the
 * tables here are the definition of the behaviour and not a copy of the standard. The last test
 * feeds the output of the test kit's writers back through the reader.
 */
#include "data/xml.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "kit/xml_writer.hpp"

namespace q {
namespace {

using Attributes = std::vector<std::pair<std::string, std::string>>;

// Returns the document by value. A caller that wants a reference to the root must first keep the
// document in a local, as the tests below do, because the root lives inside it.
XmlDocument parse_ok(std::string_view text) {
  XmlDocument root = parse_xml_document(text);
  EXPECT_TRUE(root.has_value()) << text;
  return root;
}

// Plain pairs let one comparison cover names, values, order and duplicates together.
Attributes attributes_of(const XmlElement& element) {
  Attributes attributes;
  for (const XmlAttribute& a : element.attributes) attributes.emplace_back(a.name, a.value);
  return attributes;
}

TEST(XmlDocument, PassesOverWhatStandsBeforeTheRoot) {
  struct Case {
    const char* label;
    std::string text;
  };
  // The five bytes <!--> already form a whole comment, so the junk after them is merely text
  // before the root. What follows the root is not examined, so the unclosed tag there does no
  // harm.
  const Case cases[] = {
      {"byte-order mark", "\xEF\xBB\xBF<root/>"},
      {"declaration", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root/>"},
      {"doctype", "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"x.dtd\">\n<root/>"},
      {"comment", "<!-- a > b -->\n<root/>"},
      {"five-byte comment", "<!-->junk<root/>"},
      {"text before", "some text\n<root/>"},
      {"everything", "\xEF\xBB\xBF<?xml?><!-- c --><!DOCTYPE d>\n\n<root/>"},
      {"garbage after the root", "<root/>  <unclosed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(parse_ok(c.text)->name, "root");
  }
}

TEST(XmlDocument, FailsWithoutAReadableFirstElement) {
  // Each text breaks off or goes wrong at a different point. The result must be no document at
  // all, not the part of the tree read so far.
  const char* const cases[] = {
      "",
      "no element at all",
      "<",
      "text <",
      "<?xml version='1.0'",  // declaration never closed
      "<!-- never closed",
      "<!-- c --> trailing text",
      // failures inside the first element
      "<a",
      "<a ",
      "<a x",
      "<a x=",
      "<a x= ",
      "<a x='",  // the quote is the last byte
      "<a x='1",
      "<a /",
      "<a/ junk",
      "<a>",  // start tag as the last bytes
      "<a>text without any further tag",
      "<a><",
      "<a></a",
      "<a><!-- open",
      "<a><!---->",  // the element is never closed after the comment
      "<a><![CDATA[x]]",
      "<a><![CDATA[",
      "<a><![CDATA[]]",  // fewer than three bytes after the opener
      "<a><![CDATA[abc",
      "<a><!DOCTYPE",
      "<a><?pi",
      "<a><b/>",
      "<a><b></b>",
      "<a><b>",
      "<a><b x='1></b></a>",
  };
  for (const char* text : cases) {
    EXPECT_FALSE(parse_xml_document(text).has_value()) << text;
  }
}

TEST(XmlElement, EndTagNamesAreNeverCompared) {
  // An end tag closes the innermost open element whatever its name: </c> closes b, and </d> closes
  // a.
  const XmlDocument root_document = parse_ok("<a><b>x</c></d>");
  const XmlElement& root = *root_document;
  EXPECT_EQ(root.name, "a");
  ASSERT_EQ(root.children.size(), 1u);
  EXPECT_EQ(root.children[0].name, "b");
  EXPECT_EQ(root.children[0].text, "x");
  // "</>" closes too.
  EXPECT_EQ(parse_ok("<a>y</>")->text, "y");
}

TEST(XmlElement, ReadsAttributes) {
  struct Case {
    const char* text;
    Attributes expected;
  };
  // The first byte after "=" and any space serves as the quote, whatever it is. In r = x3x the
  // quote is x and the value is 3. Repeated names are kept in order, and references are decoded in
  // values only.
  const Case cases[] = {
      {"<a p='1' q=|2| r = x3x/>", {{"p", "1"}, {"q", "2"}, {"r", "3"}}},
      {"<a n m=\"v\"/>", {{"m", "v"}}},                   // a name without value is dropped
      {"<a=\"v\"/>", {{"", "v"}}},                        // "=" right after the element name
      {"<a x=\"1\"y=\"2\"/>", {{"x", "1"}, {"y", "2"}}},  // nothing needs to separate them
      {"<a x=\"1\" x=\"2\"/>", {{"x", "1"}, {"x", "2"}}},
      {"<a v=\"&lt;&amp;&#65;\" &amp;=\"\"/>", {{"v", "<&A"}, {"&amp;", ""}}},  // names are not decoded
      {"<a\tx\r\n=\n'a b'\n>text</a>", {{"x", "a b"}}},
      {"<a x=>y>z</a>", {{"x", "y"}}},  // ">" as the quote
      {"<a x=\"<b>\"/>", {{"x", "<b>"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(attributes_of(*parse_ok(c.text)), c.expected);
  }
}

TEST(XmlElement, SlashEndsAnEmptyElementWhateverFollowsIt) {
  // After the slash everything up to the next ">" is ignored. That bracket is still required, as
  // the failing case "<a/ junk" above shows.
  for (const char* text : {"<a/>", "<a />", "<a/ >", "<a x='1' / junk here>", "<a/>after <b"}) {
    const XmlDocument root_document = parse_ok(text);
    const XmlElement& root = *root_document;
    EXPECT_EQ(root.name, "a") << text;
    EXPECT_TRUE(root.children.empty());
    EXPECT_TRUE(root.text.empty());
  }
}

TEST(XmlElement, CollectsItsOwnTextAroundChildrenCommentsAndCdata) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // An element's text is joined from the pieces between its children, whose own text stays with
  // them. CDATA is taken literally, so &lt; remains as written there, and of ]]]> the first
  // bracket belongs to the text.
  const Case cases[] = {
      {"<a>one<!-- c -->two<!-->three</a>", "onetwothree"},
      {"<a>x<![CDATA[&lt;]]>y</a>", "x&lt;y"},
      {"<a><![CDATA[]]></a>", ""},
      {"<a><![CDATA[<b>]]]></a>", "<b>]"},
      {"<a>1<b>inner</b>2<c/>3</a>", "123"},
      {"<a>p<?pi x?>q<!DOCTYPE z>r</a>", "pqr"},
      {"<r>\n  <s/>\n  <t/>\n</r>", "\n  \n  \n"},
      {"<a>&lt;&gt;&amp;&quot;&apos;</a>", "<>&\"'"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_ok(c.text)->text, c.expected) << c.text;
  }
}

TEST(XmlElement, BuildsTheTreeInDocumentOrder) {
  const XmlDocument root_document = parse_ok("<r><a k='1'><b/></a><a k='2'/><c>t</c></r>");
  const XmlElement& root = *root_document;
  ASSERT_EQ(root.children.size(), 3u);
  EXPECT_EQ(root.children[0].name, "a");
  ASSERT_EQ(root.children[0].children.size(), 1u);
  EXPECT_EQ(root.children[0].children[0].name, "b");
  // Lookups give the first match or null, and names are case-sensitive.
  const XmlElement* a = root.find_child("a");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(a->find_attribute("k"), nullptr);
  EXPECT_EQ(*a->find_attribute("k"), "1");  // the first one
  EXPECT_EQ(a->find_attribute("K"), nullptr);
  EXPECT_EQ(root.find_child("C"), nullptr);
  EXPECT_EQ(root.find_child("c")->text, "t");
}

TEST(XmlElement, LeavesTheCursorAfterTheElement) {
  // The position ends just past the closing ">", here 11, so a caller can go on reading from
  // there.
  XmlCursor cursor{"<a><b/></a>rest", 0};
  ASSERT_TRUE(parse_xml_element(cursor).has_value());
  EXPECT_EQ(cursor.text.substr(cursor.pos), "rest");
  // Parsing begins at the given position, not at the start of the text: it goes from 2 to 6.
  XmlCursor empty{"xx<a/>rest", 2};
  ASSERT_TRUE(parse_xml_element(empty).has_value());
  EXPECT_EQ(empty.text.substr(empty.pos), "rest");
}

TEST(XmlElement, RepairsPiecesCutInsideACharacter) {
  // The quote is the first byte of "é", so the value and the next name are
  // cut inside that character.
  const XmlDocument root_document = parse_ok(
      "<a x=\xC3\xA9"
      "1\xC3\xA9/>");
  // The byte C3 acts as the quote, so the value is A9 followed by 1, up to the next C3. A lone A9
  // is not valid UTF-8 and becomes U+FFFD. The A9 left over is a name without a value and is
  // dropped.
  const XmlElement& root = *root_document;
  ASSERT_EQ(root.attributes.size(), 1u);
  EXPECT_EQ(root.attributes[0].value,
            "\xEF\xBF\xBD"
            "1");
}

TEST(XmlElement, NestingIsBounded) {
  const auto nested = [](int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += "<e>";
    for (int i = 0; i < depth; ++i) text += "</e>";
    return text;
  };
  // The limit itself must still parse, and one level more must fail.
  XmlDocument deepest = parse_xml_document(nested(kXmlMaxDepth));
  ASSERT_TRUE(deepest.has_value());
  // Starts at 1 for the root and adds one for each step down, so three nested elements count as 3.
  int depth = 1;
  for (const XmlElement* e = &*deepest; !e->children.empty(); e = &e->children[0]) ++depth;
  EXPECT_EQ(depth, kXmlMaxDepth);
  EXPECT_FALSE(parse_xml_document(nested(kXmlMaxDepth + 1)).has_value());
  EXPECT_FALSE(parse_xml_document(nested(200000)).has_value());
  // Without end tags the depth has to be noticed on the way in, before any element is complete.
  std::string unclosed;
  for (int i = 0; i < 200000; ++i) unclosed += "<e>";
  EXPECT_FALSE(parse_xml_document(unclosed).has_value());
}

TEST(XmlName, StopsOnlyAtSpaceSlashEqualsAndGreaterThan) {
  struct Case {
    const char* text;
    const char* name;
    char stop;  // 0: the end of the text
  };
  // Quotes and "<" are ordinary name characters here, and a name may be empty.
  const Case cases[] = {
      {"abc def", "abc", ' '},
      {"a\tb", "a", '\t'},
      {"a\nb", "a", '\n'},
      {"a\rb", "a", '\r'},
      {"a/b", "a", '/'},
      {"a=b", "a", '='},
      {"a>b", "a", '>'},
      {"<q\"'x y", "<q\"'x", ' '},
      {"=x", "", '='},
      {"", "", 0},
      {"ns:Name.x-1", "ns:Name.x-1", 0},
  };
  for (const Case& c : cases) {
    XmlCursor cursor{c.text, 0};
    EXPECT_EQ(parse_xml_name(cursor), c.name) << c.text;
    // The stopping character is left unread for the caller to inspect.
    if (c.stop == 0) {
      EXPECT_EQ(cursor.pos, cursor.text.size());
    } else {
      ASSERT_LT(cursor.pos, cursor.text.size());
      EXPECT_EQ(cursor.text[cursor.pos], c.stop);
    }
  }
}

TEST(XmlEntities, DecodesReferencesAndKeepsMalformedOnesAsWritten) {
  struct Case {
    std::string text;
    std::string expected;
  };
  // Names and the hex marker x are case-sensitive, and a plus sign before the digits is accepted.
  // Surrogates and numbers above 10FFFF stay as written. So does 4294967296, which would wrap to 0
  // in 32 bits. The NUL case gives its length, since a plain literal would end at that byte.
  const Case cases[] = {
      {"1 &lt; 2 &amp;&amp; &nbsp; &#65;&#x42;&#X43;", "1 < 2 && &nbsp; AB&#X43;"},
      {"no references", "no references"},
      {"&quot;&apos;&gt;", "\"'>"},
      {"&LT;&Amp;", "&LT;&Amp;"},
      {"&#+65;&#x+41;&#xa;&#x0041;", "AA\nA"},
      {"&#x1F600;&#233;", "\xF0\x9F\x98\x80\xC3\xA9"},
      {std::string("a&#0;b"), std::string("a\0b", 3)},
      {"&#xD800;&#xDFFF;&#x110000;&#1114112;", "&#xD800;&#xDFFF;&#x110000;&#1114112;"},
      {"&#4294967296;&#x100000000;&#x10FFFF;", "&#4294967296;&#x100000000;\xF4\x8F\xBF\xBF"},
      {"&#;&#x;&#+;&;&#-1;&#1a;&#xg;&# 65;", "&#;&#x;&#+;&;&#-1;&#1a;&#xg;&# 65;"},
      {"tail &amp", "tail &amp"},
      {"a & b &lt;", "a & b <"},  // the first ";" after the first "&" is far
      {"&&lt;", "&<"},
      {"&lt&gt;", "&lt>"},
      {"&", "&"},
      {"&;", "&;"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decode_xml_entities(c.text), c.expected) << c.text;
  }
}

TEST(XmlEntities, ManyAmpersandsBeforeOneSemicolonStayLinear) {
  // Searching for the semicolon afresh at each ampersand would take about 20 billion steps. The
  // text comes back unchanged because "&;" is no reference.
  std::string text(200000, '&');
  text += ";";
  EXPECT_EQ(decode_xml_entities(text), text);
}

TEST(XmlKit, WrittenTablesReadBack) {
  // The title holds characters that XML must escape, so the writer's escaping and the reader's
  // decoding have to agree.
  const std::string strings = kit::string_table_xml({{"title", "A < B & \"C\""}, {"empty", ""}});
  const XmlDocument root_document = parse_ok(strings);
  const XmlElement& root = *root_document;
  ASSERT_EQ(root.children.size(), 2u);
  EXPECT_EQ(root.children[0].name, "string");
  EXPECT_EQ(*root.children[0].find_attribute("name"), "title");
  EXPECT_EQ(root.children[0].text, "A < B & \"C\"");
  EXPECT_EQ(root.children[1].text, "");

  kit::GalleryRecordSpec record;
  record.id = "3";
  record.title = "Pic";
  record.gplus_id = "CgkI";
  const XmlDocument gallery_document = parse_ok(kit::gallery_table_xml({record}));
  const XmlElement& gallery = *gallery_document;
  ASSERT_EQ(gallery.children.size(), 1u);
  EXPECT_EQ(gallery.children[0].name, "content");
  EXPECT_EQ(gallery.children[0].find_child("id")->text, "3");
  EXPECT_EQ(gallery.children[0].find_child("gplus_id")->text, "CgkI");
  // Only three fields were set, yet the writer puts out nine child elements for a record.
  EXPECT_EQ(gallery.children[0].children.size(), 9u);

  const XmlDocument skins_document = parse_ok(kit::skin_list_xml({{"0", "btn_a.png"}, {"1", "btn_b.png"}}));
  const XmlElement& skins = *skins_document;
  ASSERT_EQ(skins.children.size(), 2u);
  EXPECT_EQ(skins.children[1].name, "skin");
  EXPECT_EQ(skins.children[1].find_child("button")->text, "btn_b.png");
}

}  // namespace
}  // namespace q
