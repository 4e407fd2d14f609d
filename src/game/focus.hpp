#pragma once
// Keyboard and pad focus: the items that can take it (Buttons of the
// eligible Menus, then the scene's own items), moving it by direction,
// activating it, the back action, the pulsing highlight and its upkeep in
// every game step.
#include <optional>
#include <vector>

#include "game/game.hpp"
#include "ui/focus_geometry.hpp"

namespace q {

// The focusable items in order: Buttons of the modal Menu alone, or of every
// registered Menu; then (without a modal Menu) the scene's items. Items of
// hidden nodes are left out; items whose node is gone stay.
std::vector<FocusItem> focusable_items(Game& game);

// The focus while it is still focusable; otherwise the focus is cleared and
// none is returned.
FocusItem current_focus(Game& game);

// Moves the focus without any test; a focused Button is kept pressed.
void set_focus(Game& game, FocusItem item);

// Places the highlight around the item's node (made on first use in a
// scene), or hides it without an item. Nothing without a root node.
void place_focus_highlight(Game& game, std::optional<NodeHandle> item);

// The arrows and the pad's directions; a focused volume slider takes left
// and right as its adjustment.
void move_focus(Game& game, FocusDirection direction);

// The activate key's or pad A's release.
void on_activate(Game& game);

// Escape or pad B.
void on_back(Game& game);

// Once per game step: the focus checked again and the highlight following it.
void refresh_focus(Game& game);

}  // namespace q
