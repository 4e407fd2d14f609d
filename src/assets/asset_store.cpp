/*
 * Reads package files by name and keeps the caches built from them, each opened through reading()
 * or changing(). load_sprite_sheet does the main work: it resolves the sheet's name, parses its
 * plist, settles which texture the frames belong to and adds them to the frame cache, from which
 * get_sprite_frame hands them out. The set of loaded sheets decides whether a sheet is read at
 * all, so functions that drop frames must clear it as well.
 */
#include "assets/asset_store.hpp"

#include <string>
#include <vector>

#include "base/fatal.hpp"
#include "data/xml.hpp"

namespace q {

namespace {

// The name up to and including its last "/", or empty.
std::string_view folder_of(std::string_view name) {
  // "hd/ui/a.plist" gives "hd/ui/". The result is a view into the argument, which must outlive it.
  const std::size_t slash = name.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : name.substr(0, slash + 1);
}

// The numbers of a frame member's string, none when it is not a string.
std::vector<float> member_numbers(const PlistValue& frame, std::string_view key) {
  const PlistValue* member = plist_get(frame, key);
  if (member == nullptr || !member->is_string()) return {};
  return parse_plist_numbers(member->string);
}

// Lists that are missing or too short read as zeros, so an incomplete frame still yields a
// SpriteFrame.
float number_at(const std::vector<float>& numbers, std::size_t i) {
  return i < numbers.size() ? numbers[i] : 0.0f;
}

}  // namespace

void cache_use_conflict(const char* cache, SourceLocation where) {
  fatal_error(std::string("le cache ") + cache + " est déjà en cours d'utilisation", where);
}

AssetStore::AssetStore(ApkArchive package) : archive(std::move(package)) {}

std::optional<Bytes> read_asset(const AssetStore& store, std::string_view name) {
  return archive_read(store.archive, name);
}

std::optional<std::string> read_asset_text(const AssetStore& store, std::string_view name) {
  return archive_read_text(store.archive, name);
}

std::optional<std::string> resolve_asset_name(const AssetStore& store, std::string_view name) {
  return archive_resolve_name(store.archive, name);
}

// One step of a walk over the frames dictionary: reads the entry at next and moves next past it,
// giving none at the end. It leaves texture_name unset; load_sprite_sheet fills that in.
std::optional<std::pair<std::string, SpriteFrame>> read_plist_frame(PlistDict::const_iterator& next,
                                                                    PlistDict::const_iterator end,
                                                                    std::string_view sheet_texture) {
  if (next == end) return std::nullopt;
  const auto& [name, value] = *next;
  ++next;
  const std::vector<float> rect = member_numbers(value, "frame");
  const std::vector<float> offset = member_numbers(value, "offset");
  const std::vector<float> size = member_numbers(value, "sourceSize");
  SpriteFrame frame;
  frame.texture = std::string(sheet_texture);
  frame.rect = Rect{number_at(rect, 0), number_at(rect, 1), number_at(rect, 2), number_at(rect, 3)};
  frame.offset = Vec2{number_at(offset, 0), number_at(offset, 1)};
  frame.source_size = Vec2{number_at(size, 0), number_at(size, 1)};
  const PlistValue* rotated = plist_get(value, "rotated");
  // Only a boolean true counts; a missing member or one of another kind means not rotated.
  frame.rotated = rotated != nullptr && rotated->is_bool() && rotated->boolean;
  return std::pair<std::string, SpriteFrame>(name, std::move(frame));
}

void load_sprite_sheet(AssetStore& store, std::string_view sheet_name, std::optional<std::string_view> texture_name) {
  {
    // The name is recorded as given, before any reading, so a repeated request returns at once
    // even if the first found no file. The inner block ends this use of the set before the rest
    // runs.
    auto sheets = store.loaded_sheets.changing();
    if (!sheets->emplace(sheet_name).second) return;
  }
  const std::optional<std::string> resolved = resolve_asset_name(store, sheet_name);
  if (!resolved) return;
  const std::optional<std::string> text = read_asset_text(store, *resolved);
  if (!text) return;
  // Taken from the resolved name, so a sheet found under "hd/" looks for its texture there too.
  const std::string_view folder = folder_of(*resolved);
  std::optional<std::string> explicit_texture;
  // A given texture that the package lacks leaves this empty, and the sheet's own metadata decides
  // instead.
  if (texture_name) explicit_texture = resolve_asset_name(store, *texture_name);

  auto frames = store.sprite_frames.changing();
  const XmlDocument document = parse_xml_document(*text);
  if (!document || document->children.empty()) return;
  const PlistValue root = read_plist_value(document->children.front());

  // With folder "hd/ui/" and textureFileName "a.png" this becomes "hd/ui/a.png"; without usable
  // metadata it stays the bare folder.
  std::string sheet_texture(folder);
  if (const PlistValue* metadata = plist_get(root, "metadata"); metadata != nullptr && metadata->is_dict()) {
    const PlistValue* file = plist_get(*metadata, "textureFileName");
    if (file != nullptr && file->is_string()) sheet_texture += file->string;
  }

  const PlistValue* members = plist_get(root, "frames");
  if (members == nullptr || !members->is_dict()) return;
  std::vector<std::pair<std::string, SpriteFrame>> read;
  read.reserve(members->dict.size());
  auto next = members->dict.cbegin();
  while (auto entry = read_plist_frame(next, members->dict.cend(), sheet_texture)) read.push_back(std::move(*entry));

  // One string serves all frames of the sheet, so they share a single allocation for it.
  const auto shared_texture = std::make_shared<const std::string>(explicit_texture ? *explicit_texture : sheet_texture);
  for (auto& [name, frame] : read) {
    if (explicit_texture) frame.texture = *explicit_texture;
    frame.texture_name = shared_texture;
    if (frames->contains(name)) continue;  // the first definition wins
    frames->emplace(std::move(name), std::make_shared<const SpriteFrame>(std::move(frame)));
  }
}

// Null when the name is not cached. The returned pointer shares ownership, so a frame in use
// outlives its removal from the cache.
std::shared_ptr<const SpriteFrame> get_sprite_frame(const AssetStore& store, std::string_view frame_name) {
  const auto frames = store.sprite_frames.reading();
  const auto it = frames->find(frame_name);
  return it == frames->end() ? nullptr : it->second;
}

// The sheet marks must go together with the frames; otherwise load_sprite_sheet would return early
// and the frames would never come back. The nearest_textures names are kept.
void reset_skin_assets(AssetStore& store) {
  store.sprite_frames.changing()->clear();
  store.loaded_sheets.changing()->clear();
  store.armatures.changing()->clear();
}

void forget_sprite_frame(AssetStore& store, std::string_view frame_name) {
  {
    auto frames = store.sprite_frames.changing();
    if (const auto it = frames->find(frame_name); it != frames->end()) frames->erase(it);
  }
  // All marks are cleared, even when the frame was not cached, since nothing here records which
  // sheet it came from. Loading a sheet again restores the missing frame, while frames still
  // cached keep their present definition.
  store.loaded_sheets.changing()->clear();
}

bool is_nearest_texture(const AssetStore& store, std::string_view texture_name) {
  return store.nearest_textures.reading()->contains(texture_name);
}

void add_nearest_texture(AssetStore& store, std::string_view texture_name) {
  store.nearest_textures.changing()->emplace(texture_name);
}

}  // namespace q
