#pragma once
// What the pointer dispatch, the focus navigation and the pause toggle call
// of the run, the options and the gallery. The scenes fill these in; until
// then each keeps to what its callers rely on (the fatal check of its scene,
// a refused press, no focusable items of a scene that has none yet).
#include <cstdint>
#include <optional>
#include <vector>

#include "game/game.hpp"

namespace q {

// ---- Run (defined in game/play) ----
// The run's press handler: in the start state it starts the launch meter's
// power phase (arming the release); in a tutorial run it also stores the
// press point.
void press_in_play(Game& game, float x, float y);
void mark_tutorial_drag(Game& game, float x, float y);
void release_in_tutorial(Game& game);
// Stops the launch meter and stores its angle and power.
void finish_launch_meter(Game& game);
void tap_in_flight(Game& game);
// Replaces the play state and runs its entry actions; leaving the start or
// ready state stops play_root's Actions.
void set_play_state(Game& game, PlayState state);
// The entry actions of the state alone (the pause calls it directly).
void enter_play_state(Game& game, PlayState state);
// The pause button's steps, which the pause toggle repeats: in the start or
// flight state the state saved, the pause state entered, the game paused and
// the pause menu shown.
void pause_game(Game& game);
// Back from the pause: the panel hidden, the saved state restored.
void resume_game(Game& game);
// Lays out and shows the pause or result menu for the current state.
void show_pause_menu(Game& game);

// ---- Gallery pages (the page scene, or a page shown over a run) ----
// The page shown; none when there is none.
GalleryPageScene* shown_gallery_page(Game& game);
void press_in_gallery_page(Game& game, float x, float y);
void mark_page_drag(Game& game, GalleryPageScene& page, float x, float y);
void release_in_gallery_page(Game& game, float x, float y);
std::vector<NodeHandle> gallery_page_focusables(Game& game);
void turn_gallery_page(Game& game, bool next);

// ---- Options ----
bool press_in_option_scene(Game& game, float x, float y);
void drag_in_option_scene(Game& game, float x, float y);
void release_in_option_scene(Game& game, float x, float y);
std::vector<FocusItem> option_focusables(Game& game);
bool option_back_enabled(Game& game);
// The index of the volume slider whose group node it is.
std::optional<std::size_t> option_slider_of(Game& game, NodeHandle group);
float option_slider_value(Game& game, std::size_t slider);
std::int32_t option_slider_id(Game& game, std::size_t slider);
void release_option_slider(Game& game, std::size_t slider, float value);
void preview_effect_volume(Game& game, std::int32_t slider_id, float value);
void select_skin(Game& game, std::int32_t index);
void scroll_skin_list(Game& game, float x);
// The width of the skin list's view.
float skin_list_view_width(Game& game);

// ---- Gallery grid ----
bool press_in_gallery_grid(Game& game, float x, float y);
// The grid is being dragged (set by a press that selected a cell).
bool gallery_grid_dragging(Game& game);
void drag_over_gallery_grid(Game& game, float x, float y);
void release_in_gallery_grid(Game& game, float x, float y);
std::vector<FocusItem> gallery_focusables(Game& game);
bool gallery_back_enabled(Game& game);
bool gallery_view_enabled(Game& game);
bool gallery_cell_drag_enabled(Game& game);
// The index of the first grid cell whose node it is.
std::optional<std::int32_t> gallery_cell_of(Game& game, NodeHandle node);
std::int32_t selected_gallery_cell(Game& game);
void select_gallery_cell(Game& game, std::int32_t cell, std::uint8_t flag);
void view_selected_content(Game& game);

}  // namespace q
