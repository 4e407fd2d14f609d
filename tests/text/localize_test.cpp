/*
 * Checks that looking a key up in a string table gives the stored text, or the key itself when the
 * table has no entry. One test builds its tables by hand; the other writes a text package, then
 * reads the tables of three languages from it and looks their entries up.
 */
#include "text/localize.hpp"

#include <gtest/gtest.h>

#include <string>

#include "assets/asset_store.hpp"
#include "data/tables.hpp"
#include "kit/text_package.hpp"
#include "label_fixture.hpp"

namespace q {
namespace {

TEST(Localize, GivesTheStoredTextOrTheKeyItself) {
  const StringTable table{{"title", "Quistral"}, {"blank", ""}, {"caf\xC3\xA9", "coffee"}};
  struct Case {
    std::string key;
    std::string text;
  };
  const Case cases[] = {
      {"title", "Quistral"},
      {"blank", ""},       // an empty text is a text
      {"Title", "Title"},  // keys are exact bytes
      {"title ", "title "},
      {"caf\xC3\xA9", "coffee"},
      {"missing key", "missing key"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(localize(table, c.key), c.text) << c.key;
  // With no entries at all, even a key found above comes back unchanged.
  EXPECT_EQ(localize(StringTable{}, "title"), "title");
}

TEST(Localize, ReadsEachLanguagesTableOfTheTextPackage) {
  kit::ZipWriter zip;
  kit::add_text_assets(zip);
  const AssetStore store(test::archive_of(zip));
  for (const char* language : {"en", "ja", "zh-tw"}) {
    SCOPED_TRACE(language);
    const auto text = read_asset_text(store, kit::string_table_file_name(language));
    ASSERT_TRUE(text.has_value());
    const StringTable table = read_string_table(*text);
    EXPECT_EQ(localize(table, "language"), language);
    // A missing entry would give "empty_text" back, so the empty result shows that the key was
    // found.
    EXPECT_EQ(localize(table, "empty_text"), "");
    for (const auto& [key, value] : kit::placeholder_strings(language)) EXPECT_EQ(localize(table, key), value);
  }
}

}  // namespace
}  // namespace q
