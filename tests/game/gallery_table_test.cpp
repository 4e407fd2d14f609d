#include "game/gallery_table.hpp"

#include <gtest/gtest.h>

#include "assets/asset_store.hpp"
#include "data/tables.hpp"
#include "game/create_game.hpp"
#include "kit/zip_writer.hpp"
#include "render/recording_backend.hpp"

namespace q {
namespace {

// The gallery files of a package: English with the cases below, Japanese
// with one record only.
constexpr const char* kEnglish =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<gallery>\n"
    "  <content>\n"
    "    <id>\n      3\n    </id><type> 4 </type><icon>i3.png</icon><title>Voices</title>"
    "<earned_text>Earned &amp; kept</earned_text><content_title>Three</content_title>"
    "<hint>gi/v.png</hint><thumb>a,b</thumb><gplus_id> CgkI3 </gplus_id>\n"
    "  </content>\n"
    "  <content id=\"5\"><type>0</type><gplus_id>CgkI5</gplus_id></content>\n"     // no id child: -1
    "  <note><id>6</id></note>\n"                                                  // not a content
    "  <content><id>3</id><type>0</type><gplus_id>CgkIdup</gplus_id></content>\n"  // a second id 3
    "  <content><id>8</id><Title>cap</Title><type>9</type><gplus_id>x</gplus_id></content>\n"
    "  <content/>\n"
    "  <content><id>+9</id><type>-2</type><gplus_id>CgkI9</gplus_id></content>\n"
    "</gallery>\n";

std::unique_ptr<Game> game_with_gallery(const std::string& language) {
  kit::ZipWriter w;
  w.add_asset("gallery.xml", kEnglish);
  w.add_asset("gallery_ja.xml", "<g><content><id>1</id><gplus_id>JA1</gplus_id></content></g>");
  auto archive = build_zip_index(w.finish());
  GameSetup setup;
  setup.assets = std::make_shared<AssetStore>(std::move(*archive.archive));
  setup.backend = std::make_unique<RecordingBackend>();
  setup.open_audio = false;
  setup.language = language;
  setup.seed_text = "1";
  return build_game(std::move(setup));
}

TEST(GalleryTableOfTheGame, RecordsOfTheLanguagesFileInFileOrder) {
  const auto game = game_with_gallery("en");
  const GalleryTable& t = game->gallery_table;
  ASSERT_EQ(t.size(), 6u);
  EXPECT_EQ(t[0].id, 3);
  EXPECT_EQ(t[0].type, ContentType::Voice);
  EXPECT_EQ(t[0].icon, "i3.png");
  EXPECT_EQ(t[0].title, "Voices");
  EXPECT_EQ(t[0].earned_text, "Earned & kept");
  EXPECT_EQ(t[0].content_title, "Three");
  EXPECT_EQ(t[0].hint, "gi/v.png");
  EXPECT_EQ(t[0].thumb, "a,b");
  EXPECT_EQ(t[0].gplus_id, "CgkI3");
  EXPECT_EQ(t[1].id, -1);  // the attribute is not read
  EXPECT_EQ(t[1].gplus_id, "CgkI5");
  EXPECT_EQ(t[2].gplus_id, "CgkIdup");
  EXPECT_EQ(t[3].title, "");                           // "Title" is not "title"
  EXPECT_EQ(static_cast<std::int32_t>(t[3].type), 9);  // kept as read: shown as neither kind
  EXPECT_EQ(t[4].id, -1);                              // no children at all
  EXPECT_EQ(t[4].type, ContentType::Picture);
  EXPECT_EQ(t[4].gplus_id, "");
  EXPECT_EQ(t[5].id, 9);
  EXPECT_EQ(static_cast<std::int32_t>(t[5].type), -2);
  // Lookups take the first record of an id; an absent id finds nothing.
  EXPECT_EQ(find_gallery_content(t, 3)->gplus_id, "CgkI3");
  EXPECT_FALSE(find_gallery_content(t, 5));
  EXPECT_FALSE(find_gallery_content(t, 6));

  const auto japanese = game_with_gallery("ja");
  ASSERT_EQ(japanese->gallery_table.size(), 1u);
  EXPECT_EQ(japanese->gallery_table[0].gplus_id, "JA1");
  // No file for the language: an empty table, nothing earned.
  const auto chinese = game_with_gallery("zh-tw");
  EXPECT_TRUE(chinese->gallery_table.empty());
  unlock_achievement(*chinese, 3);
  EXPECT_FALSE(chinese->save_store.values.contains("achievement_cache"));
}

TEST(GalleryTableOfTheGame, AchievementsAreTheFirstRecordsCodes) {
  const auto game = game_with_gallery("en");
  Game& g = *game;
  struct Step {
    std::int32_t unlock;
    const char* cache;  // afterwards; null: unchanged
  } steps[] = {
      {6, nullptr},                    // no content has the id
      {8, nullptr},                    // a one-byte code is never recorded
      {3, "0:CgkI5,CgkI3"},            // the first record of id 3, not its duplicate
      {3, "0:CgkI5,CgkI3"},            // already there
      {9, "0:CgkI5,CgkI3,CgkI9"},      // "+9"
      {10, "0:CgkI5,CgkI3,CgkI9,ab"},  // two bytes are enough
  };
  GalleryContent two_bytes;
  two_bytes.id = 10;
  two_bytes.gplus_id = "ab";
  g.gallery_table.push_back(two_bytes);
  g.save_store.values.erase("achievement_cache");
  // Records without an id child carry -1 and are as earnable by -1 as any other.
  unlock_achievement(g, -1);
  EXPECT_EQ(g.save_store.values.at("achievement_cache").string, "0:CgkI5");
  for (const Step& s : steps) {
    unlock_achievement(g, s.unlock);
    if (s.cache) {
      EXPECT_EQ(g.save_store.values.at("achievement_cache").string, s.cache) << s.unlock;
    } else {
      EXPECT_EQ(g.save_store.values.at("achievement_cache").string, "0:CgkI5") << s.unlock;
    }
  }
  struct Earned {
    std::int32_t id;
    bool earned;
  } earned[] = {{3, true}, {9, true}, {-1, true}, {10, true}, {8, false}, {6, false}, {5, false}};
  for (const Earned& e : earned) EXPECT_EQ(is_achievement_unlocked(g, e.id), e.earned) << e.id;
  // A one-byte code does not count even when the cache lists it.
  g.save_store.values["achievement_cache"] = SaveValue::of_string("0:x,ab");
  EXPECT_FALSE(is_achievement_unlocked(g, 8));
  EXPECT_TRUE(is_achievement_unlocked(g, 10));
  // The duplicate's own code in the cache does not earn its id.
  g.save_store.values["achievement_cache"] = SaveValue::of_string("0:CgkIdup");
  EXPECT_FALSE(is_achievement_unlocked(g, 3));
  EXPECT_EQ(earned_content_ids(g), std::vector<std::int32_t>{});
  g.save_store.values["achievement_cache"] = SaveValue::of_string("0:CgkI9,,CgkI3");
  EXPECT_EQ(earned_content_ids(g), (std::vector<std::int32_t>{3, 3, 9}));  // once per record
}

}  // namespace
}  // namespace q
