#pragma once
// Menus, buttons and popups of the Game: the node builders of ui/ with the
// Menu registered in `menu_list` and the Button's behaviour in the callback
// tables, the modal Menu, and calling a Button's callbacks.
#include <cstdint>
#include <string_view>

#include "game/game.hpp"

namespace q {

// A Menu node of the logical screen, appended to `menu_list`; unattached.
NodeHandle make_menu(Game& game);

// A Button around the content node with the tap callback registered under
// its handle (replacing an earlier one); unattached. The Button is made and
// the callback registered even when the content node is gone.
NodeHandle make_button(Game& game, NodeHandle content, float width, float height, std::int32_t tag, GameCallback tap);

// The framed bitmap-font button with its yellow-text press feedback.
NodeHandle make_menu_button(Game& game, std::string_view text, float width, float height, std::int32_t tag,
                            GameCallback tap);

// The thin embossed TrueType button, 40 units high, with its dimming press
// feedback.
NodeHandle make_emboss_button(Game& game, std::string_view text, float width, std::int32_t tag, GameCallback tap);

// The translucent notice panel with its white text; unattached.
NodeHandle make_round_label(Game& game, std::string_view text);

// The picture at the middle of the screen, attached to the parent (tag 11).
void add_centered_sprite(Game& game, NodeHandle parent, std::string_view image_name);

// Shrinks the popup over 0.3 s, releases the modal Menu when it is the
// popup's child, then removes the popup.
void dismiss_popup(NodeArena& arena, NodeHandle popup);

// Clears the modal Menu when its node exists and its parent is `node`.
void forget_modal_menu(Game& game, NodeHandle node);

// The registered pressed-changed callback of the framed button: it captures
// the label it colours.
PressCallback button_press_feedback(NodeHandle label);
void emboss_press_feedback(Game& game, NodeHandle button, bool pressed);

// Calls the Button's tap callback, holding it alive during the call (which
// may replace or clear the tables); false when none is registered.
bool call_tap_callback(Game& game, NodeHandle button);
// Calls the Button's pressed-changed callback the same way.
bool call_press_callback(Game& game, NodeHandle button, bool pressed);

}  // namespace q
