#pragma once
// The gallery grid: the 6 x 6 panel of earned and locked contents with the
// large thumbnail, the info box and the caption of the selected one, its
// pointer, focus and back handling, and the requests of the content pages.
//
// The shell builds and steps the grid and routes touches and the focus to it
// through gallery/entry.hpp. Every operation here requires the gallery to be
// the current scene; otherwise the process ends with "la galerie n'est pas
// la scène en cours".
#include <cstdint>
#include <optional>
#include <vector>

#include "game/gallery/state.hpp"
#include "game/game.hpp"

namespace q {

// The tap ids of the grid's two buttons.
enum class GalleryButton : std::int32_t { Back = 1, ViewContent = 2 };

// The tap of BACK and VIEW CONTENT.
void on_gallery_button(Game& game, GalleryButton button);
// The call action 0.5 s after entry.
void enable_gallery_back(Game& game, NodeHandle node);
// The call action of a tap released on the large thumbnail.
void on_view_content_button(Game& game, NodeHandle node);

}  // namespace q
