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
#include "game/option_scene.hpp"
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
    if (whole >= 100) title_scene(game).loading_complete = true;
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

// The rows of a picture decoded ahead that one loader step writes: 2 MiB of
// a sheet 2048 wide.
constexpr std::uint32_t kRowsPerStep = 256;
// The loader steps a sheet's decoding has before its first band, which
// waits for it if it has not finished (a 2048² sheet takes about 55 ms).
constexpr std::uint32_t kDecodingSteps = 8;

// One step of the pictures decoded ahead: the one being decoded counts the
// step; once it has had its steps, and only when bands may be written, it is
// taken and written a band a step; after its last band (or when none is
// under way) the next queued picture without a texture starts decoding.
// False when nothing is left to do.
bool step_pictures_ahead(Game& game, bool write_bands) {
  PicturesAhead& ahead = game.pictures_ahead;
  TextureCache& cache = game.texture_cache;
  if (const SharedName current = first_picture_ahead(cache)) {
    if (cache.decoding.contains(current) && (!write_bands || ahead.decoding_steps < kDecodingSteps)) {
      ++ahead.decoding_steps;
      return true;
    }
    if (!write_bands) return true;
    if (write_decoded_rows(cache, game.sprite_batch, current, kRowsPerStep)) return true;
  }
  while (!ahead.queued.empty()) {
    const SharedName next = ahead.queued.front();
    ahead.queued.erase(ahead.queued.begin());
    if (cache.entries.contains(next)) continue;
    decode_picture_ahead(cache, game.sprite_batch, PackagePictures(*game.assets), next);
    ahead.decoding_steps = 0;
    return true;
  }
  return false;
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
    // run's cast and flyer draw, and the run's backgrounds) are decoded on a
    // worker, one after the other, from the first armature step; each step
    // after the armatures writes a band of their rows, so that no frame
    // waits for a whole sheet.
    if (l.armature_index == 0) {
      game.pictures_ahead.queued.clear();
      for (SharedName& name : sheet_pictures(*game.assets)) {
        if (!game.texture_cache.entries.contains(name)) game.pictures_ahead.queued.push_back(std::move(name));
      }
    }
    step_pictures_ahead(game, false);
    load_armature_file(*game.assets, armature_files[l.armature_index]);
    l.armature_index += 1;
    l.progress = static_cast<float>(l.armature_index) / armature_count;
    if (!l.armatures_only) l.progress *= 0.5f;
    loader_completion_hooks(game);
    return;
  }
  // The loader stays on, its progress complete, until the last band is
  // written.
  const bool band = step_pictures_ahead(game, true);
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
