#pragma once
// The options scene: its build and buttons (options/scene.hpp), the skin list
// (options/skins.hpp), the volume sliders (options/sliders.hpp) and the
// touches and focus on them (options/input.cpp).
//
// This header is what the scene shell calls of the options: the build, the
// step, the loader's hook, the touches on the skin list, its pictures and the
// volume sliders, the scene's focus items and what the focus does with them,
// and the back action.
#include <vector>

#include "game/game.hpp"

namespace q {

// The options branch of switch_scene: builds the scene under the root and
// makes the OptionScene current.
void build_option_scene(Game& game, NodeHandle root);
// One game step: the background, the skin list's coasting, the lock.
void step_option_scene(Game& game);
// The loader's hook after each of its steps while the options are current:
// at full progress the lock ends.
void option_loading_step(Game& game);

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
// an item that is no slider takes nothing.
void step_option_slider(Game& game, NodeHandle item, bool right);
// The activate key on a skin picture chooses its skin at once.
void activate_option_item(Game& game, NodeHandle item);

// Escape or pad B without a modal Menu: back to the title's menu once the
// back action is enabled. It stores no volumes.
void option_back_action(Game& game);

}  // namespace q
