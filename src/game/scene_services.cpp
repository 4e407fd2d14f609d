#include "game/scene_services.hpp"

#include "assets/asset_store.hpp"

#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "assets/armature_file.hpp"
#include "base/fatal.hpp"
#include "data/tables.hpp"
#include "game/game_lists.hpp"
#include "game/options/entry.hpp"
#include "game/title/entry.hpp"
#include "node/package_pictures.hpp"

namespace q {

void restart_loader(Game& game, bool armatures_only) {
  game.loader = LoaderState{0, 0, 0.0f, true, armatures_only};
}

namespace {

std::string_view skin_sheet_base(Skin skin) {
  if (skin == Skin::LastSummer) return "merge_summer";
  if (skin == Skin::FireworkShow) return "merge_firework";
  return "merge";
}

void loader_completion_hooks(Game& game) {
  if (scene_kind(game) == Scene::Title) {
    const float percent = std::ceil(game.loader.progress * 100.0f);
    const std::int32_t whole = percent >= 2147483647.0f ? 2147483647 : static_cast<std::int32_t>(percent);
    if (whole >= 100) finish_title_loading(game);
  } else if (scene_kind(game) == Scene::Options) {
    option_loading_step(game);
  }
}

// The pictures of the sheets loaded so far (the skin's among them once the
// loader has loaded it), sorted by name.
std::vector<SharedName> sheet_pictures(const AssetStore& store) {
  std::set<std::string, std::less<>> names;
  {
    const auto frames = store.sprite_frames.reading();
    for (const auto& [name, frame] : *frames) {
      if (frame) names.insert(frame->texture);
    }
  }
  std::vector<SharedName> pictures;
  pictures.reserve(names.size());
  for (const std::string& name : names) pictures.push_back(std::make_shared<const std::string>(name));
  return pictures;
}

// The rows of a picture decoded ahead that one loader step writes: 512 KiB
// of a sheet 2048 wide, which the driver copies (and first touches) on the
// main thread beside the step's sound.
constexpr std::uint32_t kRowsPerStep = 64;

// One band of the first picture decoded ahead; false when there is none.
bool write_picture_band(Game& game) {
  const SharedName picture = first_picture_ahead(game.texture_cache);
  if (!picture) return false;
  write_decoded_rows(game.texture_cache, game.sprite_batch, picture, kRowsPerStep);
  return true;
}

}  // namespace

void loader_step(Game& game) {
  LoaderState& l = game.loader;
  if (!l.active) return;
  constexpr auto armature_count = static_cast<float>(armature_files.size());
  constexpr auto sound_count = static_cast<float>(preload_sound_names.size());
  if (l.armature_index < armature_files.size()) {
    const std::string base(skin_sheet_base(selected_skin(game.save_store)));
    load_sprite_sheet(*game.assets, base + ".plist", base + ".png");
    // The sheets' pictures without a texture yet (the skin's, which the
    // run's cast and flyer draw, and the run's backgrounds) are read from the
    // package and decoded on workers while the armatures load; each later
    // step writes a band of their rows, so that no frame waits for a whole
    // sheet.
    if (l.armature_index == 0) {
      const PackagePictures pictures(std::shared_ptr<const AssetStore>(game.assets));
      for (const SharedName& name : sheet_pictures(*game.assets)) {
        decode_picture_ahead(game.texture_cache, game.sprite_batch, pictures, name);
      }
    }
    load_armature_file(*game.assets, armature_files[l.armature_index]);
    l.armature_index += 1;
    l.progress = static_cast<float>(l.armature_index) / armature_count;
    if (!l.armatures_only) l.progress *= 0.5f;
    loader_completion_hooks(game);
    return;
  }
  // The loader stays on, its progress complete, until the last band is
  // written.
  const bool band = write_picture_band(game);
  if (l.sound_index >= preload_sound_names.size() || l.armatures_only) {
    if (!band) l.active = false;
    return;
  }
  if (game.audio.has_output()) preload_sound(game.audio, asset_reader(game.assets), preload_sound_names[l.sound_index]);
  l.sound_index += 1;
  l.progress = static_cast<float>(l.sound_index) / sound_count * 0.5f + 0.5f;
  loader_completion_hooks(game);
}

void apply_game_volume_settings(Game& game) {
  VolumeSettings v;
  v.sound_volume = save_number(game.save_store, "sound_volume");
  v.effect_volume = save_number(game.save_store, "effect_volume");
  apply_volume_settings(game.audio, v);
}

}  // namespace q
