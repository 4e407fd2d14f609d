#include "game/scene_services.hpp"

#include "assets/asset_store.hpp"

#include <cmath>
#include <string>

#include "assets/armature_file.hpp"
#include "base/fatal.hpp"
#include "data/tables.hpp"
#include "game/game_lists.hpp"
#include "game/option_scene.hpp"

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

}  // namespace

void loader_step(Game& game) {
  LoaderState& l = game.loader;
  if (!l.active) return;
  constexpr auto armature_count = static_cast<float>(armature_files.size());
  constexpr auto sound_count = static_cast<float>(preload_sound_names.size());
  if (l.armature_index < armature_files.size()) {
    const std::string base(skin_sheet_base(selected_skin(game.save_store)));
    load_sprite_sheet(*game.assets, base + ".plist", base + ".png");
    load_armature_file(*game.assets, armature_files[l.armature_index]);
    l.armature_index += 1;
    l.progress = static_cast<float>(l.armature_index) / armature_count;
    if (!l.armatures_only) l.progress *= 0.5f;
    loader_completion_hooks(game);
    return;
  }
  if (l.sound_index >= preload_sound_names.size() || l.armatures_only) {
    l.active = false;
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
