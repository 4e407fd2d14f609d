#pragma once
// What the pointer dispatch, the focus navigation and the pause toggle call
// of the run, the options and the gallery. The scenes fill these in; until
// then each keeps to what its callers rely on (the fatal check of its scene,
// a refused press, no focusable items of a scene that has none yet). The
// options' own are in game/option_input.hpp.
#include <cstdint>
#include <optional>
#include <vector>

#include "game/game.hpp"
#include "game/option_input.hpp"

namespace q {

// ---- Run ----
// Starts the launch meter's power phase in the start state (arming its release).
void press_in_play(Game& game, float x, float y);
void mark_tutorial_drag(Game& game, float x, float y);
void release_in_tutorial(Game& game);
// Stops the launch meter (its release is no longer armed).
void finish_launch_meter(Game& game);
void tap_in_flight(Game& game);
// Replaces the play state and runs its entry actions.
void set_play_state(Game& game, PlayState state);
void enter_play_state(Game& game);
// The steps of the pause button: the state saved, the pause state entered,
// the game paused and the pause menu shown.
void pause_game(Game& game);
// Back from the pause to the saved state.
void resume_game(Game& game);
void show_pause_menu(Game& game);

// ---- Gallery pages (the page scene, or a page shown over a run) ----
// The page shown; none when there is none.
GalleryPageScene* shown_gallery_page(Game& game);
void press_in_gallery_page(Game& game, float x, float y);
void mark_page_drag(Game& game, GalleryPageScene& page, float x, float y);
void release_in_gallery_page(Game& game, float x, float y);
std::vector<NodeHandle> gallery_page_focusables(Game& game);
void turn_gallery_page(Game& game, bool next);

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
