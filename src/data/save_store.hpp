#pragma once
// Settings, statistics, achievements and the accepted package's fingerprint,
// kept in memory and written whole to the save file on every change.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/file_services.hpp"
#include "data/gallery_table.hpp"

namespace q {

struct SaveValue {
  enum class Kind : std::uint8_t { Number, Bool, String };
  Kind kind = Kind::Number;
  double number = 0.0;
  bool boolean = false;
  std::string string;

  static SaveValue of_number(double v) { return SaveValue{Kind::Number, v, false, {}}; }
  static SaveValue of_bool(bool v) { return SaveValue{Kind::Bool, 0.0, v, {}}; }
  static SaveValue of_string(std::string v) { return SaveValue{Kind::String, 0.0, false, std::move(v)}; }
};

// Maps ordered by the keys' bytes.
using SaveMap = std::map<std::string, SaveValue, std::less<>>;

struct SaveStore {
  std::optional<std::filesystem::path> file_path;
  // What the file is read and written through; without it nothing is written.
  const FileServices* files = nullptr;
  SaveMap values;
  SaveMap asset_values;
  // The file existed but did not load: the first write moves it aside to
  // "android_save.json.bad" instead of silently replacing it.
  bool move_aside_pending = false;
};

// The save file's name in its folder.
inline constexpr std::string_view kSaveFileName = "android_save.json";

// Reads the save file; a missing or broken file gives empty maps. A file that
// exists but does not load is remembered so the first write moves it aside.
SaveStore load_save_store(const FileServices& files, const std::optional<std::filesystem::path>& path);

// Stores a value; writes the file unless an equal value of the same kind is
// already there.
void set_setting(SaveStore& store, std::string_view key, SaveValue value);

// Writes the whole file (through a synced temporary file renamed over it).
// Failures are ignored. Returns whether the file was written.
bool write_save_file(SaveStore& store);

// The save file's text for the store's contents.
std::string save_file_text(const SaveStore& store);

// The texts under "path" and "checked" of the assets section (empty when
// absent or not texts).
std::pair<std::string, std::string> assets_path_and_checked(const SaveStore& store);

// The seasonal skins by their "skin_selected" number; a stored number may be
// none of them.
enum class Skin : std::int32_t { WayToSchool = 0, LastSummer = 1, FireworkShow = 2 };

// The skin, after the one-time "game_version" migration.
Skin selected_skin(SaveStore& store);

// Truncation toward zero clamped to 32 bits; NaN gives 0.
std::int32_t save_number_to_i32(double value);

// A number under key, or none when absent or of another kind.
std::optional<double> save_number(const SaveStore& store, std::string_view key);

std::vector<std::string> read_achievement_cache(const SaveMap& values);
void unlock_achievement(SaveStore& store, const GalleryTable& table, std::int32_t id);
bool is_achievement_unlocked(const SaveStore& store, const GalleryTable& table, std::int32_t id);

}  // namespace q
