/*
 * Checks the save store from both ends: which values a JSON file yields when it is loaded, and
 * which bytes go back to disk. Most tests load a store from a path in a temporary folder, change
 * it through set_setting or straight in its maps, then look at the file. Several delete the file
 * first, so that its return or absence shows whether a call wrote. The skin and achievement tests
 * go through the same store and check both the answer given and the keys saved on the way.
 */
#include "data/save_store.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>

#include "data/json.hpp"
#include "kit/temp_folder.hpp"
#include "platform/files.hpp"

namespace q {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps newline translation out of the byte comparisons. A file that cannot be opened
// gives an empty string.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The parent folders are made first because an output stream does not create them. The stream is a
// temporary, closed at the end of its statement, so the bytes are written out before a test loads
// the file.
void spit(const fs::path& p, std::string_view text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

class SaveStoreTest : public ::testing::Test {
 protected:
  // Must stay declared before path: members are initialised in declaration order, and path is
  // built from dir.
  kit::TempFolder dir;
  // The nested folders do not exist when a test begins. Tests that write without calling spit
  // first therefore also check that the store creates them.
  fs::path path = dir.path() / "My Games" / "Quistral" / "android_save.json";
};

TEST_F(SaveStoreTest, LayoutIsByteExact) {
  SaveStore s;
  s.file_path = path;
  s.files = &system_files();
  // Asset values live in a map of their own. Even an empty string counts as an entry, so the
  // "assets" section appears in the output.
  s.asset_values["path"] = SaveValue::of_string("");
  // Inserted before effect_volume but expected after it: keys come out in sorted order within a
  // section, not in order of insertion.
  s.values["skin_selected"] = SaveValue::of_number(2);
  s.values["effect_volume"] = SaveValue::of_number(0.5);
  ASSERT_TRUE(write_save_file(s));
  // Whole numbers are written without a decimal part, and "stats" is printed as {} although
  // nothing is in it.
  EXPECT_EQ(slurp(path),
            "{\n  \"assets\": {\n    \"path\": \"\"\n  },\n  \"settings\": {\n    \"effect_volume\": 0.5,\n"
            "    \"skin_selected\": 2\n  },\n  \"stats\": {}\n}\n");
  EXPECT_FALSE(fs::exists(path.string() + ".tmp"));

  // Producing the text needs neither a path nor a file interface. "assets" is left out when it has
  // no entries, unlike the other two sections.
  SaveStore empty;
  EXPECT_EQ(save_file_text(empty), "{\n  \"settings\": {},\n  \"stats\": {}\n}\n");
}

// Every key the game stores, with the section it belongs to and its value's
// text in the file. The fingerprint goes in the way start-up stores it, every
// other key through set_setting; the file is then read back section by
// section, so a key written in another section or under another name fails.
TEST_F(SaveStoreTest, EveryKeyIsWrittenInItsSection) {
  // The section decides how a row is stored as well as where it is looked for. The text is the
  // exact JSON spelling, so strings carry their quotes.
  struct Row {
    std::string_view key;
    std::string_view section;
    SaveValue value;
    std::string_view text;
  };
  // Key spellings are part of the file format. They are compared letter for letter, so renaming
  // one in the store makes saved files lose that value on loading.
  const Row rows[] = {
      {"path", "assets", SaveValue::of_string("packages/game.apk"), "\"packages/game.apk\""},
      {"checked", "assets", SaveValue::of_string("1048576:1700000000"), "\"1048576:1700000000\""},
      {"sound_volume", "settings", SaveValue::of_number(0.25), "0.25"},
      {"effect_volume", "settings", SaveValue::of_number(0), "0"},
      {"skin_selected", "settings", SaveValue::of_number(1), "1"},
      {"displaysetting", "settings", SaveValue::of_string("borderless"), "\"borderless\""},
      {"speedmeter_state", "settings", SaveValue::of_number(2), "2"},
      {"game_version", "stats", SaveValue::of_number(12), "12"},
      {"is_first_game", "stats", SaveValue::of_bool(false), "false"},
      {"best_record", "stats", SaveValue::of_number(1234.5), "1234.5"},
      {"stat_total_distance", "stats", SaveValue::of_number(98765.25), "98765.25"},
      {"stat_misato_crash", "stats", SaveValue::of_number(3), "3"},
      {"stat_kiri_crash", "stats", SaveValue::of_number(10), "10"},
      {"stat_miki_crash", "stats", SaveValue::of_number(1), "1"},
      {"stat_touko_crash", "stats", SaveValue::of_number(5), "5"},
      {"positon_gallery", "stats", SaveValue::of_number(35), "35"},
      {"achievement_cache", "stats", SaveValue::of_string("0:ach_first,ach_ten"), "\"0:ach_first,ach_ten\""},
  };
  // No file exists yet, so this gives an empty store that is already tied to the path.
  SaveStore s = load_save_store(system_files(), path);
  for (const Row& r : rows) {
    if (r.section == "assets") s.asset_values.insert_or_assign(std::string(r.key), r.value);
  }
  // Puts the assets on disk first. The set_setting calls below write the file again, and the final
  // text must still hold the assets.
  ASSERT_TRUE(write_save_file(s));
  for (const Row& r : rows) {
    if (r.section != "assets") set_setting(s, r.key, r.value);
  }
  const std::string text = slurp(path);
  EXPECT_EQ(text,
            "{\n"
            "  \"assets\": {\n"
            "    \"checked\": \"1048576:1700000000\",\n"
            "    \"path\": \"packages/game.apk\"\n"
            "  },\n"
            "  \"settings\": {\n"
            "    \"displaysetting\": \"borderless\",\n"
            "    \"effect_volume\": 0,\n"
            "    \"skin_selected\": 1,\n"
            "    \"sound_volume\": 0.25,\n"
            "    \"speedmeter_state\": 2\n"
            "  },\n"
            "  \"stats\": {\n"
            "    \"achievement_cache\": \"0:ach_first,ach_ten\",\n"
            "    \"best_record\": 1234.5,\n"
            "    \"game_version\": 12,\n"
            "    \"is_first_game\": false,\n"
            "    \"positon_gallery\": 35,\n"
            "    \"stat_kiri_crash\": 10,\n"
            "    \"stat_miki_crash\": 1,\n"
            "    \"stat_misato_crash\": 3,\n"
            "    \"stat_total_distance\": 98765.25,\n"
            "    \"stat_touko_crash\": 5\n"
            "  }\n"
            "}\n");

  const auto root = parse_json(text);
  ASSERT_TRUE(root);
  // Counts the expected keys per section, here 2, 5 and 10, to compare with the sizes of the
  // parsed objects at the end.
  std::map<std::string_view, std::size_t> per_section;
  for (const Row& r : rows) {
    ++per_section[r.section];
    const JsonValue& section = json_get(*root, r.section);
    ASSERT_TRUE(section.is_object()) << r.section;
    // The line itself lies inside its own section's braces.
    const std::size_t open = text.find("\n  \"" + std::string(r.section) + "\": {");
    // Entries are indented by four spaces and a section's closing brace by two, so the first match
    // after the opening is the end of this section.
    const std::size_t close = text.find("\n  }", open);
    const std::string entry = "\n    \"" + std::string(r.key) + "\": " + std::string(r.text);
    const std::size_t line = text.find(entry, open);
    ASSERT_NE(close, std::string::npos) << r.section;
    // The character after the value must end it; otherwise an expected 1 would also match the
    // start of 12. When the entry is not found, line is npos, the first comparison fails and the
    // text is not indexed.
    EXPECT_TRUE(line < close && (text[line + entry.size()] == ',' || text[line + entry.size()] == '\n'))
        << r.key << " not in " << r.section;
    const JsonValue& v = json_get(section, r.key);
    // The kind is asserted before the value is compared, so a number 1 cannot pass for a true, nor
    // a quoted number for a plain one.
    switch (r.value.kind) {
      case SaveValue::Kind::Number:
        ASSERT_TRUE(v.is_number()) << r.key;
        EXPECT_EQ(v.number, r.value.number) << r.key;
        break;
      case SaveValue::Kind::Bool:
        ASSERT_TRUE(v.is_bool()) << r.key;
        EXPECT_EQ(v.boolean, r.value.boolean) << r.key;
        break;
      case SaveValue::Kind::String:
        ASSERT_TRUE(v.is_string()) << r.key;
        EXPECT_EQ(v.string, r.value.string) << r.key;
        break;
    }
  }
  // Nothing else in any section: every key stands once, in its own section.
  for (const auto& [section, count] : per_section) EXPECT_EQ(json_get(*root, section).object.size(), count) << section;
}

TEST_F(SaveStoreTest, LoadsSectionsAndKinds) {
  // Two byte-order marks before the object and stray text after it must not stop the load. The
  // object itself mixes usable values with a null, an array and a section that is only a number.
  spit(path,
       "\xEF\xBB\xBF\xEF\xBB\xBF{\"settings\": {\"sound_volume\": 0.25, \"mystery\": true, \"dup\": 1, \"n\": null},"
       " \"stats\": {\"dup\": 2, \"best_record\": 10, \"arr\": []}, \"assets\": {\"checked\": \"1:2\"},"
       " \"other\": 5} trailing");
  SaveStore s = load_save_store(system_files(), path);
  EXPECT_EQ(s.values.at("sound_volume").number, 0.25);
  // Both sections load into one map, so a key can have just one value. Here the 2 from "stats"
  // wins over the 1 from "settings".
  EXPECT_EQ(s.values.at("dup").number, 2);
  EXPECT_TRUE(s.values.at("mystery").boolean);
  // Null and arrays match no value kind, so the key is left out instead of getting a default.
  EXPECT_FALSE(s.values.contains("n"));
  EXPECT_FALSE(s.values.contains("arr"));
  EXPECT_EQ(assets_path_and_checked(s).second, "1:2");
  // A missing asset key reads as an empty string, not as a failure.
  EXPECT_EQ(assets_path_and_checked(s).first, "");
  ASSERT_TRUE(write_save_file(s));
  const std::string text = slurp(path);
  // A key of another name found under "settings" goes back under "stats".
  EXPECT_NE(text.find("\"stats\": {\n    \"best_record\": 10,\n    \"dup\": 2,\n    \"mystery\": true"),
            std::string::npos)
      << text;
}

TEST_F(SaveStoreTest, BrokenFilesGiveEmptyStoresTable) {
  for (const char* text : {"[1,2]", "{\"settings\": 3, \"stats\": {\"a\": 1}}", "not json", "\xFF{}"}) {
    spit(path, text);
    SaveStore s = load_save_store(system_files(), path);
    // A section of the wrong type is skipped by itself: "settings" is a number here, yet the one
    // entry in "stats" still loads.
    if (std::string_view(text).starts_with("{\"settings\": 3")) {
      EXPECT_EQ(s.values.size(), 1u);
    } else {
      EXPECT_TRUE(s.values.empty()) << text;
    }
  }
  // A missing file and a missing path are ordinary starts, and both give an empty store.
  EXPECT_TRUE(load_save_store(system_files(), dir.path() / "missing.json").values.empty());
  EXPECT_TRUE(load_save_store(system_files(), std::nullopt).values.empty());
}

TEST_F(SaveStoreTest, BrokenFileIsMovedAsideOnFirstWrite) {
  spit(path, "{\"stats\": {\"best_record\": 5,");
  SaveStore s = load_save_store(system_files(), path);
  set_setting(s, "best_record", SaveValue::of_number(7));
  // The unreadable bytes must survive unchanged under the .bad name, while the usual path now
  // holds the new value.
  EXPECT_EQ(slurp(path.string() + ".bad"), "{\"stats\": {\"best_record\": 5,");
  EXPECT_NE(slurp(path).find("\"best_record\": 7"), std::string::npos);
  // Only once: the second write does not replace the moved file.
  set_setting(s, "best_record", SaveValue::of_number(8));
  EXPECT_EQ(slurp(path.string() + ".bad"), "{\"stats\": {\"best_record\": 5,");
}

TEST_F(SaveStoreTest, DeepNestingDoesNotCrashTheLoad) {
  // A parser that recursed once per bracket without a limit would run out of stack here. The text
  // has to be refused like other broken JSON.
  spit(path, std::string(100000, '['));
  EXPECT_TRUE(load_save_store(system_files(), path).values.empty());
}

TEST_F(SaveStoreTest, SetSettingWritesOnlyOnChange) {
  SaveStore s = load_save_store(system_files(), path);
  // The key is not there yet, so even a zero counts as a change and creates the file.
  set_setting(s, "sound_volume", SaveValue::of_number(0.0));
  ASSERT_TRUE(fs::exists(path));
  fs::remove(path);
  // Negative zero compares equal to zero, so nothing is written.
  set_setting(s, "sound_volume", SaveValue::of_number(-0.0));
  EXPECT_FALSE(fs::exists(path));
  // Set directly in the map, which leaves the file alone. Storing the number 1 over true is then a
  // change, because the kinds differ.
  s.values["flag"] = SaveValue::of_bool(true);
  set_setting(s, "flag", SaveValue::of_number(1));
  EXPECT_TRUE(fs::exists(path));
  fs::remove(path);
  set_setting(s, "nan", SaveValue::of_number(std::numeric_limits<double>::quiet_NaN()));
  EXPECT_TRUE(fs::exists(path));
  fs::remove(path);
  set_setting(s, "nan", SaveValue::of_number(std::numeric_limits<double>::quiet_NaN()));
  EXPECT_TRUE(fs::exists(path));  // NaN is never equal
  // Not-finite numbers are written so that the next start still reads the file.
  set_setting(s, "inf", SaveValue::of_number(std::numeric_limits<double>::infinity()));
  // JSON has no spelling for infinity or NaN. Finding "flag" again shows that such a number does
  // not cost the file its other values.
  SaveStore back = load_save_store(system_files(), path);
  EXPECT_TRUE(back.values.contains("inf"));
  EXPECT_TRUE(back.values.contains("flag"));
}

TEST_F(SaveStoreTest, WithoutAPathNothingIsWritten) {
  SaveStore s = load_save_store(system_files(), std::nullopt);
  set_setting(s, "a", SaveValue::of_number(1));
  // The value is still kept in memory; only the write reports failure.
  EXPECT_EQ(s.values.at("a").number, 1);
  EXPECT_FALSE(write_save_file(s));
}

// The fraction is cut off towards zero, so -1.5 gives -1 and not -2. Values beyond the range stop
// at its ends and NaN gives 0, cases in which a plain C++ cast would be undefined.
TEST(SaveNumbers, IntegerConversionTable) {
  struct Case {
    double in;
    std::int32_t out;
  } cases[] = {{1.9, 1},
               {-1.5, -1},
               {-2, -2},
               {3e10, 2147483647},
               {-3e10, -2147483647 - 1},
               {std::numeric_limits<double>::quiet_NaN(), 0},
               {std::numeric_limits<double>::infinity(), 2147483647}};
  for (const Case& c : cases) EXPECT_EQ(save_number_to_i32(c.in), c.out) << c.in;
}

TEST_F(SaveStoreTest, SelectedSkinMigration) {
  SaveStore s = load_save_store(system_files(), path);
  // The store has no game_version yet. In that state a stored skin 0 is answered with
  // FireworkShow, and version 12 is recorded.
  s.values["skin_selected"] = SaveValue::of_number(0);
  EXPECT_EQ(selected_skin(s), Skin::FireworkShow);
  EXPECT_EQ(s.values.at("game_version").number, 12);
  fs::remove(path);

  // The version is 12 by now, so the stored number counts as it stands: 1.9 is cut to 1, and no
  // write follows.
  s.values["skin_selected"] = SaveValue::of_number(1.9);
  EXPECT_EQ(selected_skin(s), Skin::LastSummer);
  EXPECT_FALSE(fs::exists(path));
  s.values["skin_selected"] = SaveValue::of_string("2");
  EXPECT_EQ(selected_skin(s), Skin::FireworkShow);

  for (double v : {-1.0, -1.5}) {
    // Set again in each round, because a migrating call can record 12. The value -1.5 is cut to
    // -1, so both rounds behave like a store without a version.
    s.values["game_version"] = SaveValue::of_number(v);
    s.values["skin_selected"] = SaveValue::of_number(0);
    EXPECT_EQ(selected_skin(s), Skin::FireworkShow) << v;
  }
  // Only -1 stands for a missing version. With -2 the migration is passed over and skin 0 keeps
  // its own meaning.
  s.values["game_version"] = SaveValue::of_number(-2);
  s.values["skin_selected"] = SaveValue::of_number(0);
  EXPECT_EQ(selected_skin(s), Skin::WayToSchool);
}

TEST_F(SaveStoreTest, Achievements) {
  GalleryTable table(4);
  table[0].id = 1;
  table[0].gplus_id = "c";  // too short, never recorded
  table[1].id = 2;
  table[1].gplus_id = "cc";
  table[2].id = 2;
  table[2].gplus_id = "dd";  // shadowed by the first id 2
  table[3].id = 3;
  table[3].gplus_id = "ee";
  SaveStore s = load_save_store(system_files(), path);
  // The list follows the "0:" prefix, and empty pieces between commas are dropped, which leaves a
  // and b.
  s.values["achievement_cache"] = SaveValue::of_string("0:,a,,b,");
  EXPECT_EQ(read_achievement_cache(s.values), (std::vector<std::string>{"a", "b"}));
  unlock_achievement(s, table, 2);
  // The whole list is written anew, so the stray commas are gone and the new id stands at the end.
  EXPECT_EQ(s.values.at("achievement_cache").string, "0:a,b,cc");
  EXPECT_TRUE(is_achievement_unlocked(s, table, 2));
  EXPECT_FALSE(is_achievement_unlocked(s, table, 3));
  fs::remove(path);
  // None of these three may write: the first has an id that is too short, the second has no
  // record, and the third is unlocked already.
  unlock_achievement(s, table, 1);
  unlock_achievement(s, table, 99);
  unlock_achievement(s, table, 2);
  EXPECT_FALSE(fs::exists(path));
  EXPECT_FALSE(is_achievement_unlocked(s, table, 1));
  // Another prefix makes the whole list count as empty. The next unlock starts a fresh list, so cc
  // is not carried over.
  s.values["achievement_cache"] = SaveValue::of_string("1:cc");
  EXPECT_TRUE(read_achievement_cache(s.values).empty());
  unlock_achievement(s, table, 3);
  EXPECT_EQ(s.values.at("achievement_cache").string, "0:ee");
}

}  // namespace
}  // namespace q
