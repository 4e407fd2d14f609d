#pragma once
// What the pointer dispatch and the focus navigation call of the options:
// touches on the skin list, its pictures and the volume sliders, the scene's
// focus items and what the focus does with them.
#include <vector>

#include "game/game.hpp"

namespace q {

// A touch that hit no Button: true when a skin picture, the skin list's
// window or an enabled slider took it.
bool press_in_option_scene(Game& game, float x, float y);
// The pointer moved during a touch the scene took.
void drag_in_option_scene(Game& game, float x, float y);
// The touch the scene took ended.
void release_in_option_scene(Game& game, float x, float y);

// None while the scene is locked; else every skin picture but the current
// skin's (activated), then every enabled slider (adjusted).
std::vector<FocusItem> option_focusables(Game& game);
// The focus reached the item: a skin picture scrolls into view.
void follow_option_focus(Game& game, NodeHandle item);
// Left or right on a focused slider steps it by a tenth and previews it;
// false when the item is no slider.
bool step_option_slider(Game& game, NodeHandle item, bool right);
// The activate key on a skin picture chooses its skin at once.
void activate_option_item(Game& game, NodeHandle item);

}  // namespace q
