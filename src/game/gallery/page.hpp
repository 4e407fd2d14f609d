#pragma once
// The gallery pages: one earned content shown full screen (a picture, a
// piece of music with its composer banner, voice lines, or an animation
// shown over a run), the overlay controls that slide away and come back on a
// single tap, page turning by swipe and by the Left and Right keys, and
// saving a picture into the user's Pictures folder.
//
// The shell builds and steps a page and routes touches and the focus to it
// through gallery/entry.hpp. Every operation finds the page as the current
// scene or as the page open over a run; with neither the process ends with
// "aucune page de la galerie n'est affichée".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/gallery/state.hpp"
#include "game/game.hpp"

namespace q {

// The overlay controls: BACK (and SAVE), the hint bar, the page counter and
// the timer that slides them out.
void add_gallery_page_controls(Game& game, bool with_save);

// Tap callbacks and the call action of the controls.
void close_gallery_page(Game& game, NodeHandle node);
void play_page_music(Game& game, NodeHandle node);
void play_page_voice(Game& game, std::int32_t n);
void save_page_picture(Game& game, NodeHandle node);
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
