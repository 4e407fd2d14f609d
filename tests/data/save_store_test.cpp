#include "data/save_store.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "kit/temp_folder.hpp"
#include "platform/files.hpp"

namespace q {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void spit(const fs::path& p, std::string_view text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

class SaveStoreTest : public ::testing::Test {
 protected:
  kit::TempFolder dir;
  fs::path path = dir.path() / "My Games" / "Quistral" / "android_save.json";
};

TEST_F(SaveStoreTest, LayoutIsByteExact) {
  SaveStore s;
  s.file_path = path;
  s.files = &system_files();
  s.asset_values["path"] = SaveValue::of_string("");
  s.values["skin_selected"] = SaveValue::of_number(2);
  s.values["effect_volume"] = SaveValue::of_number(0.5);
  ASSERT_TRUE(write_save_file(s));
  EXPECT_EQ(slurp(path),
            "{\n  \"assets\": {\n    \"path\": \"\"\n  },\n  \"settings\": {\n    \"effect_volume\": 0.5,\n"
            "    \"skin_selected\": 2\n  },\n  \"stats\": {}\n}\n");
  EXPECT_FALSE(fs::exists(path.string() + ".tmp"));

  SaveStore empty;
  EXPECT_EQ(save_file_text(empty), "{\n  \"settings\": {},\n  \"stats\": {}\n}\n");
}

TEST_F(SaveStoreTest, LoadsSectionsAndKinds) {
  spit(path,
       "\xEF\xBB\xBF\xEF\xBB\xBF{\"settings\": {\"sound_volume\": 0.25, \"mystery\": true, \"dup\": 1, \"n\": null},"
       " \"stats\": {\"dup\": 2, \"best_record\": 10, \"arr\": []}, \"assets\": {\"checked\": \"1:2\"},"
       " \"other\": 5} trailing");
  SaveStore s = load_save_store(system_files(), path);
  EXPECT_EQ(s.values.at("sound_volume").number, 0.25);
  EXPECT_EQ(s.values.at("dup").number, 2);
  EXPECT_TRUE(s.values.at("mystery").boolean);
  EXPECT_FALSE(s.values.contains("n"));
  EXPECT_FALSE(s.values.contains("arr"));
  EXPECT_EQ(assets_path_and_checked(s).second, "1:2");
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
    if (std::string_view(text).starts_with("{\"settings\": 3")) {
      EXPECT_EQ(s.values.size(), 1u);
    } else {
      EXPECT_TRUE(s.values.empty()) << text;
    }
  }
  EXPECT_TRUE(load_save_store(system_files(), dir.path() / "missing.json").values.empty());
  EXPECT_TRUE(load_save_store(system_files(), std::nullopt).values.empty());
}

TEST_F(SaveStoreTest, BrokenFileIsMovedAsideOnFirstWrite) {
  spit(path, "{\"stats\": {\"best_record\": 5,");
  SaveStore s = load_save_store(system_files(), path);
  set_setting(s, "best_record", SaveValue::of_number(7));
  EXPECT_EQ(slurp(path.string() + ".bad"), "{\"stats\": {\"best_record\": 5,");
  EXPECT_NE(slurp(path).find("\"best_record\": 7"), std::string::npos);
  // Only once: the second write does not replace the moved file.
  set_setting(s, "best_record", SaveValue::of_number(8));
  EXPECT_EQ(slurp(path.string() + ".bad"), "{\"stats\": {\"best_record\": 5,");
}

TEST_F(SaveStoreTest, DeepNestingDoesNotCrashTheLoad) {
  spit(path, std::string(100000, '['));
  EXPECT_TRUE(load_save_store(system_files(), path).values.empty());
}

TEST_F(SaveStoreTest, SetSettingWritesOnlyOnChange) {
  SaveStore s = load_save_store(system_files(), path);
  set_setting(s, "sound_volume", SaveValue::of_number(0.0));
  ASSERT_TRUE(fs::exists(path));
  fs::remove(path);
  set_setting(s, "sound_volume", SaveValue::of_number(-0.0));
  EXPECT_FALSE(fs::exists(path));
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
  SaveStore back = load_save_store(system_files(), path);
  EXPECT_TRUE(back.values.contains("inf"));
  EXPECT_TRUE(back.values.contains("flag"));
}

TEST_F(SaveStoreTest, WithoutAPathNothingIsWritten) {
  SaveStore s = load_save_store(system_files(), std::nullopt);
  set_setting(s, "a", SaveValue::of_number(1));
  EXPECT_EQ(s.values.at("a").number, 1);
  EXPECT_FALSE(write_save_file(s));
}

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
  s.values["skin_selected"] = SaveValue::of_number(0);
  EXPECT_EQ(selected_skin(s), Skin::FireworkShow);
  EXPECT_EQ(s.values.at("game_version").number, 12);
  fs::remove(path);

  s.values["skin_selected"] = SaveValue::of_number(1.9);
  EXPECT_EQ(selected_skin(s), Skin::LastSummer);
  EXPECT_FALSE(fs::exists(path));
  s.values["skin_selected"] = SaveValue::of_string("2");
  EXPECT_EQ(selected_skin(s), Skin::FireworkShow);

  for (double v : {-1.0, -1.5}) {
    s.values["game_version"] = SaveValue::of_number(v);
    s.values["skin_selected"] = SaveValue::of_number(0);
    EXPECT_EQ(selected_skin(s), Skin::FireworkShow) << v;
  }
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
  s.values["achievement_cache"] = SaveValue::of_string("0:,a,,b,");
  EXPECT_EQ(read_achievement_cache(s.values), (std::vector<std::string>{"a", "b"}));
  unlock_achievement(s, table, 2);
  EXPECT_EQ(s.values.at("achievement_cache").string, "0:a,b,cc");
  EXPECT_TRUE(is_achievement_unlocked(s, table, 2));
  EXPECT_FALSE(is_achievement_unlocked(s, table, 3));
  fs::remove(path);
  unlock_achievement(s, table, 1);
  unlock_achievement(s, table, 99);
  unlock_achievement(s, table, 2);
  EXPECT_FALSE(fs::exists(path));
  EXPECT_FALSE(is_achievement_unlocked(s, table, 1));
  s.values["achievement_cache"] = SaveValue::of_string("1:cc");
  EXPECT_TRUE(read_achievement_cache(s.values).empty());
  unlock_achievement(s, table, 3);
  EXPECT_EQ(s.values.at("achievement_cache").string, "0:ee");
}

}  // namespace
}  // namespace q
