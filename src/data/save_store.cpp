/*
 * Loads saved values from a JSON file into two ordered maps and writes them back as a whole when a
 * value changes. The "settings" and "stats" sections share one map in memory and are split again
 * on writing by a fixed list of keys, while "assets" has a map of its own. Skin migration and
 * achievements change values through set_setting, which compares, stores and then writes. A file
 * that is there but does not load sets a flag, and the next write acts on it before it replaces
 * the file.
 */
#include "data/save_store.hpp"

#include <cmath>
#include <limits>

#include "data/json.hpp"
#include "data/utf8.hpp"

namespace q {

namespace {

// These keys are written under "settings" and any other key of the shared map under "stats". Since
// loading merges both sections, a key added to or removed from this list is still found in older
// files and moves to its new section on the next write.
constexpr std::string_view kSettingsKeys[] = {"sound_volume", "effect_volume", "skin_selected", "displaysetting",
                                              "speedmeter_state"};

bool is_settings_key(std::string_view key) {
  for (const std::string_view k : kSettingsKeys) {
    if (k == key) return true;
  }
  return false;
}

void take_section(const JsonValue& root, std::string_view name, SaveMap& into) {
  const JsonValue& section = json_get(root, name);
  // A section of the wrong kind adds nothing, and the other sections still load.
  if (!section.is_object()) return;
  for (const auto& [key, value] : section.object) {
    const std::string name(key);
    switch (value.kind) {
      case JsonValue::Kind::Bool:
        into.insert_or_assign(name, SaveValue::of_bool(value.boolean));
        break;
      case JsonValue::Kind::Number:
        into.insert_or_assign(name, SaveValue::of_number(value.number));
        break;
      case JsonValue::Kind::String:
        into.insert_or_assign(name, SaveValue::of_string(std::string(value.string)));
        break;
      default:
        // Values of other kinds are not kept, so they are gone from the file after the next write.
        break;
    }
  }
}

void write_value(std::string& out, const SaveValue& v) {
  switch (v.kind) {
    case SaveValue::Kind::Number:
      out += write_json_number(v.number);
      break;
    case SaveValue::Kind::Bool:
      out += v.boolean ? "true" : "false";
      break;
    case SaveValue::Kind::String:
      out += write_json_string(v.string);
      break;
  }
}

template <typename Filter>
void write_section(std::string& out, std::string_view name, const SaveMap& map, Filter keep) {
  out += "  \"";
  out += name;
  out += "\": {";
  bool first = true;
  for (const auto& [key, value] : map) {
    if (!keep(key)) continue;
    // The comma goes in front of each kept member but the first, so keys the filter drops leave no
    // stray comma behind.
    if (!first) out += ',';
    first = false;
    out += "\n    ";
    out += write_json_string(key);
    out += ": ";
    write_value(out, value);
  }
  // With no member kept, the section closes on the same line as an empty object.
  if (!first)
    out += "\n  }";
  else
    out += '}';
}

bool same_value(const SaveValue& a, const SaveValue& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case SaveValue::Kind::Number:
      // NaN does not equal itself, so storing NaN over NaN counts as a change.
      return a.number == b.number;
    case SaveValue::Kind::Bool:
      return a.boolean == b.boolean;
    case SaveValue::Kind::String:
      return a.string == b.string;
  }
  return false;
}

std::string_view string_of(const SaveMap& map, std::string_view key) {
  const auto it = map.find(key);
  if (it == map.end() || it->second.kind != SaveValue::Kind::String) return {};
  // The view points into the map's entry and must not be used after that entry is changed or
  // erased.
  return it->second.string;
}

const GalleryContent* find_content(const GalleryTable& table, std::int32_t id) {
  for (const GalleryContent& c : table) {
    if (c.id == id) return &c;
  }
  return nullptr;
}

}  // namespace

SaveStore load_save_store(const FileServices& files, const std::optional<std::filesystem::path>& path) {
  SaveStore store;
  store.file_path = path;
  // Only the pointer is kept, so the file services must outlive the store.
  store.files = &files;
  // Without a path the store works in memory alone: write_save_file returns false and set_setting
  // still updates the maps.
  if (!path) return store;
  const auto file = files.read_file(*path);
  if (!file) {
    // A save file that is there but cannot be read as a file still counts as
    // one that did not load.
    store.move_aside_pending = files.exists(*path);
    return store;
  }
  std::string_view text(reinterpret_cast<const char*>(file->data()), file->size());
  if (!is_valid_utf8(text)) {
    store.move_aside_pending = true;
    return store;
  }
  while (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  const auto root = parse_json(text);
  // Valid JSON whose root is not an object counts as a broken file too.
  if (!root || !root->is_object()) {
    store.move_aside_pending = true;
    return store;
  }
  take_section(*root, "settings", store.values);
  // Stats are read after settings into the same map, so a key present in both sections ends up
  // with its stats value.
  take_section(*root, "stats", store.values);
  take_section(*root, "assets", store.asset_values);
  return store;
}

std::string save_file_text(const SaveStore& store) {
  std::string out = "{\n";
  // The assets section is left out when it is empty, but the other two are written even without
  // members.
  if (!store.asset_values.empty()) {
    write_section(out, "assets", store.asset_values, [](std::string_view) { return true; });
    out += ",\n";
  }
  write_section(out, "settings", store.values, [](std::string_view k) { return is_settings_key(k); });
  out += ",\n";
  write_section(out, "stats", store.values, [](std::string_view k) { return !is_settings_key(k); });
  out += "\n}\n";
  return out;
}

bool write_save_file(SaveStore& store) {
  if (!store.file_path || !store.files) return false;
  const FileServices& files = *store.files;
  const std::filesystem::path& target = *store.file_path;
  if (target.has_parent_path()) files.create_folders(target.parent_path());
  // The rename has to come before the write below, which would otherwise replace the file that did
  // not load.
  if (store.move_aside_pending) {
    std::filesystem::path aside = target;
    aside += ".bad";
    files.rename_file(target, aside);
    store.move_aside_pending = false;
  }
  std::filesystem::path temp = target;
  // Only the last extension is swapped, so "android_save.json" becomes "android_save.json.tmp" in
  // the same folder.
  temp.replace_extension("json.tmp");
  return files.write_file_replacing(target, temp, save_file_text(store));
}

void set_setting(SaveStore& store, std::string_view key, SaveValue value) {
  const auto it = store.values.find(key);
  if (it != store.values.end() && same_value(it->second, value)) return;
  // Memory is updated before the file, so after a failed write the new value is still in the store
  // and goes out with the next write.
  store.values.insert_or_assign(std::string(key), std::move(value));
  write_save_file(store);
}

std::pair<std::string, std::string> assets_path_and_checked(const SaveStore& store) {
  return {std::string(string_of(store.asset_values, "path")), std::string(string_of(store.asset_values, "checked"))};
}

std::int32_t save_number_to_i32(double value) {
  if (std::isnan(value)) return 0;
  const double t = std::trunc(value);
  // The limits are compared as doubles before the cast, because casting a double outside the
  // 32-bit range is undefined. 3e9 gives 2147483647, and infinities are clamped the same way.
  if (t <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  if (t >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(t);
}

std::optional<double> save_number(const SaveStore& store, std::string_view key) {
  const auto it = store.values.find(key);
  if (it == store.values.end() || it->second.kind != SaveValue::Kind::Number) return std::nullopt;
  return it->second.number;
}

Skin selected_skin(SaveStore& store) {
  const auto version = save_number(store, "game_version");
  // A version that is absent, not a number or -1 starts the migration. It stores 12, so later
  // calls go straight to the stored skin.
  if (!version || save_number_to_i32(*version) == -1) {
    set_setting(store, "game_version", SaveValue::of_number(12));
    set_setting(store, "skin_selected", SaveValue::of_number(2));
  }
  const auto skin = save_number(store, "skin_selected");
  // The cast does no range check, so callers must expect a Skin with no named enumerator.
  return skin ? static_cast<Skin>(save_number_to_i32(*skin)) : Skin::FireworkShow;
}

std::vector<std::string> read_achievement_cache(const SaveMap& values) {
  std::vector<std::string> list;
  const std::string_view text = string_of(values, "achievement_cache");
  // A text without the "0:" prefix reads as an empty list, just like "0:" on its own.
  if (text.size() < 2 || !text.starts_with("0:")) return list;
  std::string_view rest = text.substr(2);
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    const std::string_view piece = rest.substr(0, comma);
    // Empty pieces are dropped, so "0:a,,b" gives "a" and "b".
    if (!piece.empty()) list.emplace_back(piece);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return list;
}

void unlock_achievement(SaveStore& store, const GalleryTable& table, std::int32_t id) {
  const GalleryContent* content = find_content(table, id);
  // An id text shorter than two characters means the record has no achievement to unlock.
  if (content == nullptr || content->gplus_id.size() < 2) return;
  std::vector<std::string> list = read_achievement_cache(store.values);
  for (const std::string& name : list) {
    if (name == content->gplus_id) return;
  }
  list.push_back(content->gplus_id);
  // The prefix must match what read_achievement_cache expects, or the whole list would read as
  // empty. "a" and "b" are joined to "0:a,b".
  std::string joined = "0:";
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i > 0) joined += ',';
    joined += list[i];
  }
  set_setting(store, "achievement_cache", SaveValue::of_string(std::move(joined)));
}

bool is_achievement_unlocked(const SaveStore& store, const GalleryTable& table, std::int32_t id) {
  const GalleryContent* content = find_content(table, id);
  if (content == nullptr || content->gplus_id.size() < 2) return false;
  // The list is parsed from the stored text on each call, so an unlock shows up here at once.
  for (const std::string& name : read_achievement_cache(store.values)) {
    if (name == content->gplus_id) return true;
  }
  return false;
}

}  // namespace q
