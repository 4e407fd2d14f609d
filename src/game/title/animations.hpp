#pragma once
// The title's motion and its small node builders: the loading letters' hop
// and flight out, the menu letters' fly-in, the title label and menu button,
// the sprite turned into a progress sprite, the menu button lookup and the
// shine and frames behind the menu.
//
// The hop, the flight out and the fly-in are per-step formulas over the
// records of the TitleScene, in single precision. Every random value is one
// draw of the Game's generator, so the order of the calls is part of the
// behaviour.
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "game/game.hpp"
#include "game/title/state.hpp"

namespace q {

// A unit draw: the generator's next state shifted right by 40, times 2^-24.
float unit_draw(Game& game);

// The record of a loading glyph; takes four unit draws.
LoadingGlyph make_loading_glyph(Game& game, NodeHandle glyph);

// One step of the loading display over the glyph records. Once a hop cycle
// ends with loading complete the title's state becomes LoadingDone.
void step_loading_bounce(Game& game);
// One step of the letters' flight out; true once it is over (the first
// record out of time, or at once when there are no records).
bool step_loading_fly_out(Game& game);

// Appends a fly-in record (two unit draws each) for every glyph of the label,
// which is the node itself or, for a button with children, its first child.
// Nothing for a missing node, a node that is no bitmap label or an empty text.
void start_letters_fly_in(Game& game, NodeHandle node, bool is_button, float dx, float dy);
// One step of the fly-in: false when the title is not current or once the
// intro is over, true otherwise (an empty list included).
bool step_title_intro(Game& game);
// Marks the intro done and enables the menu (the layer's child tagged 100).
void finish_title_intro(Game& game);

// An orange "impact48t.fnt" label, right-aligned, whose glyph of the tag is
// red; unattached. Works whatever scene is current.
NodeHandle add_title_label(Game& game, std::string_view text, std::int32_t glyph_tag);
// A Button around a black "arialblack64short.fnt" label, its lower-left
// corner at (30, y), with the tap callback registered; unattached.
NodeHandle add_title_menu_button(Game& game, std::string_view text, float y, GameCallback tap);
// Removes the node with its subtree and answers an unattached replacement:
// a ProgressSprite of the same picture, revealed from its horizontal middle
// line, for a Sprite; an empty node for anything else.
NodeHandle recreate_node(Game& game, NodeHandle node);
// The title's menu and its button of the tag; none when either is missing.
std::optional<std::pair<NodeHandle, NodeHandle>> find_title_button(Game& game, std::int32_t tag);
// The breathing shine band, the four neon frames of the menu rows (popping
// open unless `full_size`) and the frame behind the best distance.
void add_title_shine(Game& game, bool full_size);

}  // namespace q
