/*
 * Answers the touch, focus and selection calls for the gallery pages, the options and the gallery
 * grid. Page calls find their page through shown_gallery_page, whether it is a scene of its own or
 * lies over a run; the others fetch their scene's state from the game. The answers feed pointer
 * dispatch: a refused press or a grid that is not dragging keeps later events away from the scene.
 * The gallery selection is written and read in the scene state itself.
 */
#include "game/scene_input.hpp"

#include "base/fatal.hpp"
#include "ui/pointer_targets.hpp"

namespace q {

// ---- Gallery pages ----

GalleryPageScene* shown_gallery_page(Game& game) {
  // A page can live in two places: as the current scene or inside the run. The pointer refers into
  // that state, so fetch it again after anything that may close the page.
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
  // For calls that make sense only with a page on show; a caller that can do without one uses
  // shown_gallery_page and tests for null.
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
  // The handle is checked for life before the walk over its ancestors; a hidden ancestor takes the
  // banner out of focus too.
  if (page.banner && game.nodes.alive(*page.banner) && visible_with_ancestors(game.nodes, *page.banner)) {
    return {*page.banner};
  }
  return {};
}

void turn_gallery_page(Game& game, bool) {
  (void)page_or_fail(game);
}

// ---- Options ----

bool press_in_option_scene(Game& game, float, float) {
  (void)option_scene(game);
  // on_pointer_press stores this in press_to_scene, so the moves and the release of the touch do
  // not come to the options.
  return false;
}

void drag_in_option_scene(Game& game, float, float) {
  (void)option_scene(game);
}

void release_in_option_scene(Game& game, float, float) {
  (void)option_scene(game);
}

std::vector<FocusItem> option_focusables(Game& game) {
  const OptionScene& options = option_scene(game);
  std::vector<FocusItem> items;
  // While the options load there is nothing to focus, so the list is empty.
  if (options.loading) return items;
  for (std::size_t i = 0; i < options.skin_buttons.size(); ++i) {
    // The skin already selected is left out: with three buttons and selected_skin 1, items 0 and 2
    // remain, in order. Both sides are compared as signed 64-bit values.
    if (static_cast<std::int64_t>(i) == static_cast<std::int64_t>(options.selected_skin)) continue;
    items.push_back(FocusItem{FocusKind::SceneItemActivated, options.skin_buttons[i]});
  }
  return items;
}

bool option_back_enabled(Game& game) {
  (void)option_scene(game);
  return true;
}

std::optional<std::size_t> option_slider_of(Game& game, NodeHandle) {
  (void)option_scene(game);
  return std::nullopt;
}

float option_slider_value(Game&, std::size_t) {
  return 0.0f;
}

std::int32_t option_slider_id(Game&, std::size_t slider) {
  // Ids count from 1 while slider indices count from 0: slider 0 has id 1, slider 1 has id 2.
  return static_cast<std::int32_t>(slider) + 1;
}

void release_option_slider(Game& game, std::size_t, float) {
  (void)option_scene(game);
}

void preview_effect_volume(Game&, std::int32_t, float) {}

void select_skin(Game& game, std::int32_t) {
  (void)option_scene(game);
}

void scroll_skin_list(Game& game, float) {
  (void)option_scene(game);
}

float skin_list_view_width(Game& game) {
  (void)option_scene(game);
  return 0.0f;
}

// ---- Gallery grid ----

bool press_in_gallery_grid(Game& game, float, float) {
  (void)gallery_scene(game);
  return false;
}

bool gallery_grid_dragging(Game& game) {
  (void)gallery_scene(game);
  // With false, scene_drag_route gives None for the gallery.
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
  // Stored as given, and selected_gallery_cell reads the same field back, so the caller must pass
  // a valid cell id.
  gallery_scene(game).selected_id = cell;
}

void view_selected_content(Game& game) {
  (void)gallery_scene(game);
}

}  // namespace q
