#pragma once
// The gallery: the grid of earned and locked contents (gallery/grid.hpp) and
// the pages that show one content full screen, an animation's page over a
// run (gallery/page.hpp).
//
// This header is what the scene shell and the run call of the gallery. Every
// operation but the builds requires the grid, or a page, to be shown (see
// the two headers).
#include <cstdint>
#include <optional>
#include <vector>

#include "game/game.hpp"

namespace q {

// ---- The grid ----

// The gallery branch of switch_scene: builds the grid under the root and
// makes the GalleryScene current.
void build_gallery_scene(Game& game, NodeHandle root);
// One game step: the seasonal background scrolls.
void step_gallery_scene(Game& game);
// The grid's press handler: true when the press belongs to the scene.
bool press_in_gallery_grid(Game& game, float x, float y);
// The cell under the logical point becomes the selection.
void drag_over_gallery_grid(Game& game, float x, float y);
// The release of a press that belonged to the scene.
void release_in_gallery_grid(Game& game, float x, float y);
// Whether the current press drags over the cells.
bool gallery_grid_dragging(Game& game);
// The scene's own focus items: the earned icons in cell order, then the
// large thumbnail while viewing is enabled.
std::vector<FocusItem> gallery_focusables(Game& game);
// Makes an earned cell the selection (a locked cell changes nothing); a
// restored selection keeps the scale its caller set. The index must be 0..35.
void select_gallery_cell(Game& game, std::int32_t index, bool restoring);
// Opens the selected content's page when it is earned.
void view_selected_content(Game& game);
bool gallery_back_enabled(Game& game);
// The back key on the grid: back to the title's menu once enabled.
void gallery_grid_back(Game& game);
bool gallery_view_enabled(Game& game);
bool gallery_cell_drag_enabled(Game& game);
// The earned cell whose icon the node is.
std::optional<std::int32_t> gallery_cell_of(Game& game, NodeHandle node);
std::int32_t selected_gallery_cell(Game& game);

// ---- The pages ----

// The gallery-page branch of switch_scene: builds the page of the content
// with that id (nothing when the table has none).
void build_gallery_page(Game& game, NodeHandle root, std::int32_t content_id);
// One game step of the page shown.
void update_gallery_page(Game& game);
// The page shown (as the scene or over a run); none when there is none.
GalleryPageScene* shown_gallery_page(Game& game);
void press_in_gallery_page(Game& game, float x, float y);
// A move during a press on the page.
void mark_page_drag(Game& game, GalleryPageScene& page, float x, float y);
void release_in_gallery_page(Game& game, float x, float y);
// The banner while it and its ancestors are visible, else nothing.
std::vector<NodeHandle> gallery_page_focusables(Game& game);
// Requests the next (or previous) earned content's page.
void turn_gallery_page(Game& game, bool forward);
// The back action: to the grid, remembering the content, once enabled.
void gallery_page_back(Game& game);
// Opens the composer's web page: the banner's tap, and the activate key on
// the focused banner.
void open_maker_link(Game& game, NodeHandle node);

}  // namespace q
