#pragma once
// The gallery pages: one earned content shown full screen (a picture, a
// piece of music with its composer banner, voice lines, or an animation
// shown over a run), the overlay controls that slide away and come back on a
// single tap, page turning by swipe and by the Left and Right keys, and
// saving a picture into the user's Pictures folder.
//
// Every operation finds the page as the current scene or as the page open
// over a run; with neither the process ends with "aucune page de la galerie
// n'est affichée".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/game.hpp"

namespace q {

// The gallery-page branch of switch_scene: builds the page of the content
// with that id (nothing when the table has none).
void build_gallery_page(Game& game, NodeHandle root, std::int32_t content_id);
// The overlay controls: BACK (and SAVE), the hint bar, the page counter and
// the timer that slides them out.
void add_gallery_page_controls(Game& game, bool with_save);
// One game step of the page shown.
void update_gallery_page(Game& game);

// The page shown; none when there is none.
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

// Tap callbacks and the call action of the controls.
void close_gallery_page(Game& game, NodeHandle node);
void play_page_music(Game& game, NodeHandle node);
void play_page_voice(Game& game, std::int32_t n);
void save_page_picture(Game& game, NodeHandle node);
void open_maker_link(Game& game, NodeHandle node);
void slide_page_controls_out(Game& game, NodeHandle node);

// The file name a picture is saved under: the last path component of the
// package name (after the last "/" or "\"); none when that is empty, "." or
// "..", holds a control byte or is longer than 255 bytes.
std::optional<std::string> picture_file_name(std::string_view package_name);

// The save of SAVE without its notice: the content's picture (its "hd/"
// variant preferred) written into "Quistral Android" of the user's Pictures
// folder; false when any step fails.
bool save_picture_to_pictures_folder(Game& game, const GalleryContent& content);

// The page counter's text: id + 1 as two digits at least, then "/31".
std::string page_counter_text(std::int32_t content_id);

}  // namespace q
