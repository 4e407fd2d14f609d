#include "game/scene_services.hpp"

#include "assets/asset_store.hpp"

namespace q {

void enter_title_phase(Game& game, std::uint8_t phase) { title_scene(game).sub_state = phase; }

void step_title_scene(Game& game) {
  TitleScene& title = title_scene(game);
  // The loading display ends once the loader's progress, rounded up to whole
  // percent, reaches 100.
  if (!title.loading_complete && game.loader.progress * 100.0f > 99.0f) title.loading_complete = true;
}

void enter_play_scene(Game& game, NodeHandle root, std::optional<std::string> demonstration) {
  load_sprite_sheet(*game.assets, "gamesheet.plist");
  load_sprite_sheet(*game.assets, "backgrounds.plist");
  auto scene = std::make_unique<PlayScene>();
  scene->play_root = root;
  scene->demonstration = std::move(demonstration);
  set_scene(game, SceneKind::Play, std::move(scene));
  restart_loader(game, false);
  apply_game_volume_settings(game);
}

void init_tutorial(PlayScene& scene, bool came_from_options) {
  scene.tutorial = Tutorial{came_from_options, true, 0};
}

void update_play_scene(Game&) {}

void build_option_scene(Game& game, NodeHandle) {
  set_scene(game, SceneKind::Options, std::make_unique<OptionScene>());
  restart_loader(game, false);
}

void step_option_scene(Game&) {}

void build_gallery_scene(Game& game, NodeHandle) {
  set_scene(game, SceneKind::Gallery, std::make_unique<GalleryScene>());
  apply_game_volume_settings(game);
}

void step_gallery_scene(Game&) {}

void build_gallery_page(Game& game, NodeHandle, std::int32_t content_id) {
  bool found = false;
  for (const GalleryContent& c : game.gallery_table) {
    if (c.id == content_id) {
      found = true;
      break;
    }
  }
  if (!found) return;
  auto page = std::make_unique<GalleryPageScene>();
  page->content_id = content_id;
  set_scene(game, SceneKind::GalleryPage, std::move(page));
}

void update_gallery_page(Game&) {}

void restart_loader(Game& game, bool armatures_only) {
  game.loader = LoaderState{0, 0, 0.0f, true, armatures_only};
}

void loader_step(Game& game) {
  // Nine armature steps, then 55 sound steps, one per game step.
  LoaderState& l = game.loader;
  if (!l.active) return;
  if (l.armature_index < 9) {
    ++l.armature_index;
    l.progress = l.armatures_only ? static_cast<float>(l.armature_index) / 9.0f
                                  : static_cast<float>(l.armature_index) / 9.0f * 0.5f;
    if (l.armatures_only && l.armature_index == 9) l.active = false;
    return;
  }
  if (l.sound_index < 55) {
    if (game.audio.has_output()) preload_sound(game.audio, asset_reader(game.assets), l.sound_index);
    ++l.sound_index;
    l.progress = 0.5f + static_cast<float>(l.sound_index) / 55.0f * 0.5f;
    if (l.sound_index == 55) l.active = false;
  }
}

void focus_upkeep(Game&) {}

void apply_game_volume_settings(Game& game) {
  VolumeSettings v;
  v.sound_volume = save_number(game.save_store, "sound_volume");
  v.effect_volume = save_number(game.save_store, "effect_volume");
  apply_volume_settings(game.audio, v);
}

}  // namespace q
