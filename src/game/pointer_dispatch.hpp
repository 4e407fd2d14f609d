#pragma once
// The one pointer of the game, in logical units: a press goes to the first
// Button under it among the registered Menus (or the modal Menu alone),
// slides between the Buttons of that Menu while it moves and taps the one it
// is released on; a press that hits no Button goes to the current scene's
// own handlers, chosen by the scene kind and the run's state.
//
// Callbacks may change the node tree, the callback tables, the menu list and
// the modal Menu while a dispatch runs: handles are resolved again after
// every callback, and each callback is held alive during its call.
#include "game/game.hpp"

namespace q {

void on_pointer_press(Game& game, float x, float y);
void on_pointer_move(Game& game, float x, float y);
void on_pointer_release(Game& game, float x, float y);

// Sets the Button's pressed state (when it is a live Button) and calls its
// pressed-changed callback in any case.
void set_button_pressed(Game& game, NodeHandle button, bool pressed);

// Which scene handler a touch that no Button took goes to.
enum class SceneTouchRoute : std::uint8_t {
  None,
  // The run's own handlers: the press, the tutorial's drag and release, the
  // launch meter's release and the tap in flight.
  Play,
  Tutorial,
  LaunchMeter,
  Flight,
  // The gallery page shown (as the scene or over a run).
  GalleryPage,
  Options,
  GalleryGrid,
};

// The route of a press, a drag and a release in the current scene state.
SceneTouchRoute scene_press_route(Game& game);
SceneTouchRoute scene_drag_route(Game& game);
SceneTouchRoute scene_release_route(Game& game);

}  // namespace q
