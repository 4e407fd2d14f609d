#pragma once
// The gallery grid: the 6 x 6 panel of earned and locked contents with the
// large thumbnail, the info box and the caption of the selected one, its
// pointer, focus and back handling, and the requests of the content pages.
//
// Every operation but the build requires the gallery to be the current
// scene; otherwise the process ends with "la galerie n'est pas la scène en
// cours".
#include <cstdint>
#include <optional>
#include <vector>

#include "game/game.hpp"

namespace q {

// The tap ids of the grid's two buttons.
enum class GalleryButton : std::int32_t { Back = 1, ViewContent = 2 };

// The gallery branch of switch_scene: builds the grid under the root and
// makes the GalleryScene current.
void build_gallery_scene(Game& game, NodeHandle root);
// One game step: the seasonal background scrolls.
void step_gallery_scene(Game& game);

// Makes an earned cell the selection (a locked cell changes nothing); a
// restored selection keeps the scale its caller set. The index must be 0..35.
void select_gallery_cell(Game& game, std::int32_t index, bool restoring);
// The cell under the logical point becomes the selection.
void drag_over_gallery_grid(Game& game, float x, float y);
// The grid's press handler: true when the press belongs to the scene.
bool press_in_gallery_grid(Game& game, float x, float y);
// The release of a press that belonged to the scene.
void release_in_gallery_grid(Game& game, float x, float y);
// Opens the selected content's page when it is earned.
void view_selected_content(Game& game);

// The tap of BACK and VIEW CONTENT.
void on_gallery_button(Game& game, GalleryButton button);
// The call action 0.5 s after entry.
void enable_gallery_back(Game& game, NodeHandle node);
// The call action of a tap released on the large thumbnail.
void on_view_content_button(Game& game, NodeHandle node);

// The scene's own focus items: the earned icons in cell order, then the
// large thumbnail while viewing is enabled.
std::vector<FocusItem> gallery_focusables(Game& game);
// Whether the current press drags over the cells.
bool gallery_grid_dragging(Game& game);
bool gallery_back_enabled(Game& game);
bool gallery_view_enabled(Game& game);
bool gallery_cell_drag_enabled(Game& game);
// The earned cell whose icon the node is.
std::optional<std::int32_t> gallery_cell_of(Game& game, NodeHandle node);
std::int32_t selected_gallery_cell(Game& game);

}  // namespace q
