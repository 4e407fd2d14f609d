#pragma once
// The package and the caches of what was read from it: sprite frames, bitmap
// fonts, picture sizes, armatures, the textures drawn with nearest filtering
// and the sprite sheets whose load has begun.
//
// Each cache sits behind a use flag. Lookups take a reading use, changes take
// the changing use for as long as they work on the cache; a changing use while
// any other use is in progress, or a reading use during a changing one, ends
// the process. Main thread only.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include "base/fatal.hpp"

#include "assets/apk_archive.hpp"
#include "assets/sprite_frame.hpp"
#include "base/geometry.hpp"
#include "data/plist.hpp"

namespace q {

struct ArmatureData;
struct BitmapFont;

// Lets the string-keyed caches be looked up by std::string_view.
struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};
template <class Value>
using NameMap = std::unordered_map<std::string, Value, NameHash, std::equal_to<>>;
using NameSet = std::unordered_set<std::string, NameHash, std::equal_to<>>;

// Ends the process for a use of `cache` that conflicts with one in progress.
[[noreturn]] void cache_use_conflict(const char* cache, SourceLocation where);

// A cache whose contents are reached only through a use: `reading()` gives
// const access and may be shared, `changing()` gives exclusive access.
// Both uses end when the returned object goes out of scope.
template <class T>
class GuardedCache {
 public:
  explicit GuardedCache(const char* name) : name_(name) {}
  GuardedCache(const GuardedCache&) = delete;
  GuardedCache& operator=(const GuardedCache&) = delete;

  class Reading {
   public:
    Reading(const Reading&) = delete;
    Reading& operator=(const Reading&) = delete;
    ~Reading() { --cache_.uses_; }
    const T& operator*() const { return cache_.value_; }
    const T* operator->() const { return &cache_.value_; }

   private:
    friend class GuardedCache;
    Reading(const GuardedCache& cache, SourceLocation where) : cache_(cache) {
      if (cache.uses_ < 0) cache_use_conflict(cache.name_, where);
      ++cache.uses_;
    }
    const GuardedCache& cache_;
  };

  class Changing {
   public:
    Changing(const Changing&) = delete;
    Changing& operator=(const Changing&) = delete;
    ~Changing() {
      cache_.uses_ = 0;
      ++cache_.changes_;
    }
    T& operator*() const { return cache_.value_; }
    T* operator->() const { return &cache_.value_; }

   private:
    friend class GuardedCache;
    Changing(GuardedCache& cache, SourceLocation where) : cache_(cache) {
      if (cache.uses_ != 0) cache_use_conflict(cache.name_, where);
      cache.uses_ = -1;
    }
    GuardedCache& cache_;
  };

  Reading reading(SourceLocation where = SourceLocation::current()) const { return Reading(*this, where); }
  Changing changing(SourceLocation where = SourceLocation::current()) { return Changing(*this, where); }

  // 0 free, n > 0 readers in progress, -1 a change in progress.
  int uses() const { return uses_; }
  // Counts the changing uses that have ended: what a lookup found still
  // holds while the count stands.
  std::uint64_t changes() const { return changes_; }
  const char* name() const { return name_; }

 private:
  T value_{};
  mutable int uses_ = 0;
  std::uint64_t changes_ = 0;
  const char* name_;
};

struct AssetStore {
  // All caches empty, all use flags free.
  explicit AssetStore(ApkArchive package);
  AssetStore(const AssetStore&) = delete;
  AssetStore& operator=(const AssetStore&) = delete;

  const ApkArchive archive;
  // Frame name -> frame; the first definition of a name wins.
  GuardedCache<NameMap<std::shared_ptr<const SpriteFrame>>> sprite_frames{"sprite_frames"};
  // Font file name as asked -> font, or null for a font that failed.
  GuardedCache<NameMap<std::shared_ptr<const BitmapFont>>> bitmap_fonts{"bitmap_fonts"};
  // Picture package name after the "hd/" rule -> width (x) and height (y),
  // or none for a picture whose entry or header failed.
  GuardedCache<NameMap<std::optional<Vec2>>> image_sizes{"image_sizes"};
  // Armature name -> armature; the first definition of a name wins.
  GuardedCache<NameMap<std::shared_ptr<const ArmatureData>>> armatures{"armatures"};
  // Texture names drawn with nearest-neighbour filtering.
  GuardedCache<NameSet> nearest_textures{"nearest_textures"};
  // Sprite-sheet names exactly as asked whose load has begun.
  GuardedCache<NameSet> loaded_sheets{"loaded_sheets"};
};

// The entry "assets/" + name, decoded; none when absent or unreadable.
std::optional<Bytes> read_asset(const AssetStore& store, std::string_view name);
// The same entry as text, invalid UTF-8 replaced by U+FFFD.
std::optional<std::string> read_asset_text(const AssetStore& store, std::string_view name);
// "hd/" + name when the package holds it, else name when it holds that, else none.
std::optional<std::string> resolve_asset_name(const AssetStore& store, std::string_view name);

// Loads a property-list sprite sheet's frames once per sheet name (a sheet
// that failed is not tried again until the loaded-sheet set is emptied).
// With a texture name that the package holds, every frame uses that picture
// (after the "hd/" rule); otherwise the sheet's folder + its textureFileName.
void load_sprite_sheet(AssetStore& store, std::string_view sheet_name,
                       std::optional<std::string_view> texture_name = std::nullopt);

// Takes the member at `next` of a sheet's "frames" dict, advancing `next`,
// and builds its frame with the given texture name; none when `next` is `end`.
std::optional<std::pair<std::string, SpriteFrame>> read_plist_frame(PlistDict::const_iterator& next,
                                                                    PlistDict::const_iterator end,
                                                                    std::string_view sheet_texture);

// The cached frame of that exact name, or null. Never loads anything.
std::shared_ptr<const SpriteFrame> get_sprite_frame(const AssetStore& store, std::string_view frame_name);

// Empties the sprite frames, then the loaded-sheet set, then the armatures.
void reset_skin_assets(AssetStore& store);

// Drops the frame of that exact name when cached, then empties the
// loaded-sheet set.
void forget_sprite_frame(AssetStore& store, std::string_view frame_name);

// Whether the texture is to be drawn with nearest-neighbour filtering.
bool is_nearest_texture(const AssetStore& store, std::string_view texture_name);
// Marks the texture for nearest-neighbour filtering (one changing use).
void add_nearest_texture(AssetStore& store, std::string_view texture_name);

}  // namespace q
