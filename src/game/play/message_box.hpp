#pragma once
// The tutorial's speech box: its nodes, its two layouts, the typewriter that
// reveals a text one character (or one markup code) per game step, and the
// tutorial's operations on the box it holds.
//
// Markup inside a text: "$" starts a three-character code that is consumed
// without being shown: "$t1" centres the lines, "$t2" centres them both ways
// at size 24, "$t3" sets size 14, "$f<n>" shows face n. Other codes vanish.
#include <cstdint>
#include <string_view>

#include "game/game.hpp"
#include "game/play/state.hpp"

namespace q::play {

// Builds the box's nodes (the container tagged kTagMessageBox on the play root) and
// returns its record, laid out at height 125 with the face shown.
MessageBox make_message_box(Game& game);
// The face Sprite "mikiface<n>.png" at (10, 10), anchor (0, 0); unattached.
NodeHandle make_message_box_face(Game& game, std::int32_t n);
// Sizes the box to 400 x height and places the panel, face, dagger and label.
void layout_message_box(Game& game, MessageBox& box, float height, bool face_shown);
// A new text: split into trimmed non-empty lines, the typewriter restarted,
// the alignment and size back to their defaults, the dagger hidden.
void set_message_box_text(Game& game, MessageBox& box, std::string_view text);
// The container grows from scale 0 to 1 in 0.2 s.
void pop_in_message_box(Game& game, NodeHandle container);
// One typewriter step; nothing once the text is complete.
void type_message_box(Game& game, MessageBox& box);

// The tutorial's box: these do nothing while the tutorial has no box.
// Lays the box out, then puts the container at y = y_fraction x the logical
// height (x stays).
void place_tutorial_message_box(Game& game, float height, bool face_shown, float y_fraction);
void show_tutorial_message_box(Game& game, bool visible);
// The localized text of the key (the key itself when the table lacks it).
void set_tutorial_text(Game& game, std::string_view key);

}  // namespace q::play
