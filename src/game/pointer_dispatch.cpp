/*
 * Carries one touch from press to release along one of two paths chosen at the press. A Button hit
 * is kept in pointer_state, pressed_menu and pressed_button, and later moves slide it within that
 * Menu. A press that hits no Button may set press_to_scene, and the moves and the release then go
 * to scene handlers only. The scene route is worked out again at each event, so it follows the
 * scene state of that moment. A release on a Button first runs a last move, then unpresses and
 * taps.
 */
#include "game/pointer_dispatch.hpp"

#include <optional>
#include <variant>

#include "game/buttons.hpp"
#include "game/gallery/entry.hpp"
#include "game/options/entry.hpp"
#include "game/play/entry.hpp"
#include "ui/pointer_targets.hpp"

namespace q {

namespace {

// Presses, focus moves and the back action wait for transitions and switches.
bool switching(const Game& game) {
  // on_pointer_move and on_pointer_release do not ask this, so a touch begun before a transition
  // can still end during it.
  return game.transition.has_value() || game.pending_switch.has_value();
}

// The Menus a press may reach: the modal Menu alone while its node exists
// (a modal Menu that is gone is forgotten), else the registered ones.
std::optional<NodeHandle> live_modal_menu(Game& game) {
  if (!game.modal_menu) return std::nullopt;
  if (game.nodes.alive(*game.modal_menu)) return game.modal_menu;
  // Without this reset the dead handle would count as a modal Menu and on_pointer_press would keep
  // every press from the scene.
  game.modal_menu.reset();
  return std::nullopt;
}

// The first eligible Button at the point: Menus in registration order, then
// children in order. No callback runs during the scan, so the lists are read
// in place.
std::optional<std::pair<NodeHandle, NodeHandle>> press_target(Game& game, std::optional<NodeHandle> modal, Vec2 p) {
  const auto try_menu = [&](NodeHandle menu) -> std::optional<std::pair<NodeHandle, NodeHandle>> {
    if (!menu_is_eligible(game.nodes, menu)) return std::nullopt;
    if (const auto button = button_at(game.nodes, menu, p)) return std::pair{menu, *button};
    return std::nullopt;
  };
  // A modal Menu that is not eligible gives no target, and the registered Menus are still not
  // tried.
  if (modal) return try_menu(*modal);
  for (const NodeHandle menu : game.menu_list) {
    if (auto hit = try_menu(menu)) return hit;
  }
  return std::nullopt;
}

}  // namespace

SceneTouchRoute scene_press_route(Game& game) {
  switch (shown_scene(game)) {
    case Scene::Run:
      // The page is tested before the run, so a run under an open page gets no press, drag or
      // release.
      return game.scene.page_over_run ? SceneTouchRoute::GalleryPage : SceneTouchRoute::Play;
    case Scene::GalleryPage:
      return SceneTouchRoute::GalleryPage;
    case Scene::Options:
      return SceneTouchRoute::Options;
    case Scene::Gallery:
      return SceneTouchRoute::GalleryGrid;
    default:
      return SceneTouchRoute::None;
  }
}

SceneTouchRoute scene_drag_route(Game& game) {
  switch (shown_scene(game)) {
    case Scene::Run:
      if (game.scene.page_over_run) return SceneTouchRoute::GalleryPage;
      return play::run_has_tutorial(game) ? SceneTouchRoute::Tutorial : SceneTouchRoute::None;
    case Scene::GalleryPage:
      return SceneTouchRoute::GalleryPage;
    case Scene::Options:
      return SceneTouchRoute::Options;
    case Scene::Gallery:
      // Drags wait until the grid reports that it is dragging, while a release goes to the grid in
      // either case.
      return gallery_grid_dragging(game) ? SceneTouchRoute::GalleryGrid : SceneTouchRoute::None;
    default:
      return SceneTouchRoute::None;
  }
}

SceneTouchRoute scene_release_route(Game& game) {
  switch (shown_scene(game)) {
    case Scene::Run:
      if (game.scene.page_over_run) return SceneTouchRoute::GalleryPage;
      // Asked at the release, not remembered from the press, because the press itself can move the
      // run into another state.
      return play::run_release_route(game);
    case Scene::GalleryPage:
      return SceneTouchRoute::GalleryPage;
    case Scene::Options:
      return SceneTouchRoute::Options;
    case Scene::Gallery:
      return SceneTouchRoute::GalleryGrid;
    default:
      return SceneTouchRoute::None;
  }
}

void set_button_pressed(Game& game, NodeHandle button, bool pressed) {
  // A dead handle or a node without ButtonContent skips only the flag. The node pointer is not
  // used after the callback, which may change the tree.
  if (Node* n = game.nodes.resolve(button)) {
    if (auto* content = std::get_if<ButtonContent>(&n->node_content)) content->pressed = pressed;
  }
  call_press_callback(game, button, pressed);
}

void on_pointer_press(Game& game, float x, float y) {
  // While a Button touch is held, even slid off into MenuTouch, a second press is ignored.
  if (game.pointer_state != PointerState::Idle || switching(game)) return;
  const std::optional<NodeHandle> modal = live_modal_menu(game);
  if (const auto hit = press_target(game, modal, Vec2{x, y})) {
    const auto [menu, button] = *hit;
    // The callback runs while pointer_state is still Idle; the touch is recorded after it from the
    // copied handles.
    set_button_pressed(game, button, true);
    game.pressed_menu = menu;
    game.pointer_state = PointerState::ButtonPressed;
    game.pressed_button = button;
    return;
  }
  // A press beside the modal Menu's Buttons ends here with pointer_state Idle, so its moves and
  // release do nothing.
  if (modal) return;
  switch (scene_press_route(game)) {
    case SceneTouchRoute::Play:
      game.press_to_scene = true;
      play::press_in_play(game, x, y);
      break;
    case SceneTouchRoute::GalleryPage:
      press_in_gallery_page(game, x, y);
      game.press_to_scene = true;
      break;
    case SceneTouchRoute::Options:
      // The handler's answer decides: after false, the moves and the release of this touch no
      // longer reach the scene.
      game.press_to_scene = press_in_option_scene(game, x, y);
      break;
    case SceneTouchRoute::GalleryGrid:
      game.press_to_scene = press_in_gallery_grid(game, x, y);
      break;
    default:
      break;
  }
}

void on_pointer_move(Game& game, float x, float y) {
  if (game.press_to_scene) {
    switch (scene_drag_route(game)) {
      case SceneTouchRoute::GalleryPage:
        if (GalleryPageScene* page = shown_gallery_page(game)) mark_page_drag(game, *page, x, y);
        break;
      case SceneTouchRoute::Tutorial:
        play::mark_tutorial_drag(game, x, y);
        break;
      case SceneTouchRoute::GalleryGrid:
        drag_over_gallery_grid(game, x, y);
        break;
      case SceneTouchRoute::Options:
        drag_in_option_scene(game, x, y);
        break;
      default:
        break;
    }
    // Returns even when no route matched, so a touch that began in the scene cannot press a Button
    // by sliding onto it.
    return;
  }
  if (game.pointer_state == PointerState::Idle) return;
  // Only the Menu pressed first is searched; sliding over another Menu's Button counts as being
  // off all Buttons.
  const std::optional<NodeHandle> hit = button_at(game.nodes, game.pressed_menu, Vec2{x, y});
  if (hit) {
    if (game.pointer_state == PointerState::ButtonPressed && *hit == game.pressed_button) return;
    // The old Button is let go before the new one is pressed. Sliding from A straight to B calls A
    // false, then B true; through a gap, A gets false on leaving, and from MenuTouch only B true
    // follows.
    if (game.pointer_state == PointerState::ButtonPressed) set_button_pressed(game, game.pressed_button, false);
    set_button_pressed(game, *hit, true);
    game.pointer_state = PointerState::ButtonPressed;
    game.pressed_button = *hit;
    return;
  }
  if (game.pointer_state == PointerState::ButtonPressed) {
    set_button_pressed(game, game.pressed_button, false);
    game.pointer_state = PointerState::MenuTouch;
  }
}

void on_pointer_release(Game& game, float x, float y) {
  const bool to_scene = game.press_to_scene;
  // Cleared before the handler runs, whatever the route, so the next touch starts without it.
  game.press_to_scene = false;
  if (to_scene) {
    switch (scene_release_route(game)) {
      case SceneTouchRoute::GalleryPage:
        release_in_gallery_page(game, x, y);
        break;
      case SceneTouchRoute::Tutorial:
        play::release_in_tutorial(game);
        break;
      case SceneTouchRoute::LaunchMeter:
        play::release_launch_meter(game);
        break;
      case SceneTouchRoute::Flight:
        play::tap_in_flight(game);
        break;
      case SceneTouchRoute::Options:
        release_in_option_scene(game, x, y);
        break;
      case SceneTouchRoute::GalleryGrid:
        release_in_gallery_grid(game, x, y);
        break;
      default:
        break;
    }
    return;
  }
  // Settles the Button at the release point, which may differ from the last move's. Off all
  // Buttons the state becomes MenuTouch and no tap follows.
  on_pointer_move(game, x, y);
  const bool on_button = game.pointer_state == PointerState::ButtonPressed;
  game.pointer_state = PointerState::Idle;
  if (!on_button) return;
  // Copied, and the pointer set to Idle, before the callbacks, which may change the game's state.
  // The unpress comes first, then the tap.
  const NodeHandle button = game.pressed_button;
  set_button_pressed(game, button, false);
  call_tap_callback(game, button);
}

}  // namespace q
