#include "game/scene_input.hpp"

#include "base/fatal.hpp"
#include "ui/pointer_targets.hpp"

namespace q {

// ---- Run ----

void press_in_play(Game& game, float, float) {
  PlayScene& run = play_scene(game);
  if (!run.tutorial && run.play_state.kind == PlayStateKind::Start && !run.meter_release_armed)
    run.meter_release_armed = true;
}

void mark_tutorial_drag(Game& game, float, float) {
  (void)play_scene(game);
}

void release_in_tutorial(Game& game) {
  (void)play_scene(game);
}

void finish_launch_meter(Game& game) {
  play_scene(game).meter_release_armed = false;
}

void tap_in_flight(Game& game) {
  (void)play_scene(game);
}

void set_play_state(Game& game, PlayState state) {
  play_scene(game).play_state = state;
  enter_play_state(game);
}

void enter_play_state(Game& game) {
  (void)play_scene(game);
}

void pause_game(Game& game) {
  PlayScene& run = play_scene(game);
  if (run.play_state.kind != PlayStateKind::Start && run.play_state.kind != PlayStateKind::Flight) return;
  run.saved_play_state = run.play_state;
  run.play_state = PlayState{PlayStateKind::Pause};
  enter_play_state(game);
  game.paused = true;
  show_pause_menu(game);
}

void resume_game(Game& game) {
  PlayScene& run = play_scene(game);
  if (run.saved_play_state.kind != PlayStateKind::None) {
    run.play_state = run.saved_play_state;
    run.saved_play_state = PlayState{PlayStateKind::None};
  }
  game.paused = false;
}

void show_pause_menu(Game&) {}

// ---- Gallery pages ----

GalleryPageScene* shown_gallery_page(Game& game) {
  if (scene_kind(game) == Scene::GalleryPage) return &gallery_page_scene(game);
  if (scene_kind(game) == Scene::Run) {
    PlayScene& run = play_scene(game);
    if (run.open_gallery_page) return &*run.open_gallery_page;
  }
  return nullptr;
}

namespace {

GalleryPageScene& page_or_fail(Game& game) {
  GalleryPageScene* page = shown_gallery_page(game);
  if (page == nullptr) fatal_error("aucune page de la galerie n'est affichée");
  return *page;
}

}  // namespace

void press_in_gallery_page(Game& game, float, float) {
  (void)page_or_fail(game);
}

void mark_page_drag(Game&, GalleryPageScene&, float, float) {}

void release_in_gallery_page(Game& game, float, float) {
  (void)page_or_fail(game);
}

std::vector<NodeHandle> gallery_page_focusables(Game& game) {
  const GalleryPageScene& page = page_or_fail(game);
  if (page.banner && game.nodes.alive(*page.banner) && visible_with_ancestors(game.nodes, *page.banner)) {
    return {*page.banner};
  }
  return {};
}

void turn_gallery_page(Game& game, bool) {
  (void)page_or_fail(game);
}

// ---- Gallery grid ----

bool press_in_gallery_grid(Game& game, float, float) {
  (void)gallery_scene(game);
  return false;
}

bool gallery_grid_dragging(Game& game) {
  (void)gallery_scene(game);
  return false;
}

void drag_over_gallery_grid(Game& game, float, float) {
  (void)gallery_scene(game);
}

void release_in_gallery_grid(Game& game, float, float) {
  (void)gallery_scene(game);
}

std::vector<FocusItem> gallery_focusables(Game& game) {
  (void)gallery_scene(game);
  return {};
}

bool gallery_back_enabled(Game& game) {
  (void)gallery_scene(game);
  return true;
}

bool gallery_view_enabled(Game& game) {
  (void)gallery_scene(game);
  return false;
}

bool gallery_cell_drag_enabled(Game& game) {
  (void)gallery_scene(game);
  return false;
}

std::optional<std::int32_t> gallery_cell_of(Game& game, NodeHandle) {
  (void)gallery_scene(game);
  return std::nullopt;
}

std::int32_t selected_gallery_cell(Game& game) {
  return gallery_scene(game).selected_id;
}

void select_gallery_cell(Game& game, std::int32_t cell, std::uint8_t) {
  gallery_scene(game).selected_id = cell;
}

void view_selected_content(Game& game) {
  (void)gallery_scene(game);
}

}  // namespace q
