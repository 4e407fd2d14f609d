/*
 * Touches and focus actions on the option scene's skin pictures, scrolling skin list and volume
 * sliders are handled here. A press records in scene.press what it took: a picture, the list's
 * window or a slider. Later moves and the release act on that record rather than testing the point
 * afresh for a new target. The focus functions work without that record: they find the picture or
 * slider by its node handle and then change the same scene state.
 */
#include "game/options/entry.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <variant>

#include "game/options/skins.hpp"
#include "game/options/sliders.hpp"
#include "node/action_pass.hpp"
#include "ui/pointer_targets.hpp"

namespace q {

namespace {

// 28/9 in single precision: how far a touch on the list moves before it drags.
constexpr float kDragStartDistance = 3.1111112f;
constexpr Color3 kGrabbedThumb{166, 166, 166};

// The handle is checked for life first, then the whole ancestor chain for visibility, so a hidden
// parent also blocks the hit.
bool shown_and_hit(const NodeArena& arena, NodeHandle node, Vec2 point) {
  return arena.alive(node) && visible_with_ancestors(arena, node) && hit_test_node(arena, node, point);
}

// The position in skin_pictures doubles as the skin's number, so the order of that list matters.
std::optional<std::size_t> picture_index(const OptionScene& scene, NodeHandle item) {
  const auto it = std::find(scene.skin_pictures.begin(), scene.skin_pictures.end(), item);
  if (it == scene.skin_pictures.end()) return std::nullopt;
  return static_cast<std::size_t>(it - scene.skin_pictures.begin());
}

std::optional<std::size_t> slider_index(const OptionScene& scene, NodeHandle item) {
  for (std::size_t i = 0; i < scene.sliders.size(); ++i) {
    if (scene.sliders[i].root_node == item) return i;
  }
  return std::nullopt;
}

bool is_current_skin(const OptionScene& scene, std::size_t index) {
  return static_cast<std::int64_t>(index) == scene.current_skin;
}

float thumb_x(const Game& game, const VolumeSlider& slider) {
  const Node* thumb = game.nodes.resolve(slider.thumb_node);
  return thumb ? thumb->position.x : 0.0f;
}

void drag_skin_list(Game& game, OptionScene& scene, Vec2 point, float delta) {
  // The last point is updated even outside the window, so re-entering it moves the list by one
  // step's distance and not by the whole detour.
  scene.press = ListDragPress{point, true};
  if (!hit_test_node(game.nodes, scene.skin_clip, point)) return;
  scene.coast_speed = delta;
  const Node* list = game.nodes.resolve(scene.skin_list);
  set_skin_list_x(game, (list ? list->position.x : 0.0f) + delta);
}

}  // namespace

// Pictures come before the window, so a touch on both goes to the picture. The first match takes
// the touch, and false leaves it to the caller.
bool press_in_option_scene(Game& game, float x, float y) {
  OptionScene& scene = option_scene(game);
  NodeArena& arena = game.nodes;
  const Vec2 point{x, y};
  for (std::size_t i = 0; i < scene.skin_pictures.size(); ++i) {
    // The current skin cannot be chosen again; a touch on it falls through to the window and can
    // start a drag.
    if (is_current_skin(scene, i)) continue;
    const NodeHandle picture = scene.skin_pictures[i];
    if (!shown_and_hit(arena, picture, point)) continue;
    run_action(arena, picture, make_scale_to(0.2f, Vec2{0.9f, 0.9f}));
    scene.press = SkinPress{i};
    return true;
  }
  if (shown_and_hit(arena, scene.skin_clip, point)) {
    // Touching the list stops its coasting at once, even if no drag follows.
    scene.coasting = false;
    scene.coast_speed = 0.0f;
    scene.press = ListDragPress{point, false};
    return true;
  }
  for (std::size_t i = 0; i < scene.sliders.size(); ++i) {
    VolumeSlider& slider = scene.sliders[i];
    if (!slider.enabled || !arena.alive(slider.root_node) || !visible_with_ancestors(arena, slider.root_node)) continue;
    if (!slider_hit(game, slider, x, y)) continue;
    slider.grabbed = true;
    set_color(arena, slider.thumb_node, kGrabbedThumb);
    // The value jumps to the touched point; the thumb need not be hit itself.
    set_slider_value(game, i, slider_fraction(slider_value_at(game, i, x, y), slider.track_width));
    scene.press = SliderPress{i};
    return true;
  }
  return false;
}

void drag_in_option_scene(Game& game, float x, float y) {
  OptionScene& scene = option_scene(game);
  const Vec2 point{x, y};
  if (const auto* press = std::get_if<SliderPress>(&scene.press)) {
    const std::size_t i = press->slider;
    set_slider_value(game, i, slider_fraction(slider_value_at(game, i, x, y), scene.sliders[i].track_width));
  } else if (const auto* drag = std::get_if<ListDragPress>(&scene.press)) {
    if (drag->dragging) {
      // The distance is worked out before the call, which replaces the record that drag points to;
      // drag must not be used after it.
      drag_skin_list(game, scene, point, x - drag->last.x);
      return;
    }
    const float dx = x - drag->last.x;
    const float dy = y - drag->last.y;
    // The distance is measured from the press point, which stays put until the drag starts: (2, 2)
    // gives 2.83 and waits, (3, 1) gives 3.16 and starts. The first delta is 0, so the list does
    // not jump.
    if (std::sqrt(dx * dx + dy * dy) >= kDragStartDistance) drag_skin_list(game, scene, point, 0.0f);
  }
}

void release_in_option_scene(Game& game, float x, float y) {
  OptionScene& scene = option_scene(game);
  // The record is emptied before acting, so the scene is ready for the next press on every return
  // path.
  const OptionPress press = std::exchange(scene.press, OptionPress{});
  if (const auto* grab = std::get_if<SliderPress>(&press)) {
    const std::size_t i = grab->slider;
    if (i >= scene.sliders.size() || !scene.sliders[i].grabbed) return;
    VolumeSlider& slider = scene.sliders[i];
    // The final value comes from where the thumb stands, not from the release point.
    set_slider_value(game, i, slider_fraction(thumb_x(game, slider), slider.track_width));
    set_color(game.nodes, slider.thumb_node, Color3{255, 255, 255});
    slider.grabbed = false;
    preview_effect_volume(game, slider.slider_id, slider.value);
  } else if (const auto* skin = std::get_if<SkinPress>(&press)) {
    if (skin->picture >= scene.skin_pictures.size()) return;
    const NodeHandle picture = scene.skin_pictures[skin->picture];
    // The shrinking from the press may still be running, so it is stopped before the scale is set
    // back to full size.
    stop_all_actions(game.nodes, picture);
    if (Node* n = game.nodes.resolve(picture)) n->scale = Vec2{1.0f, 1.0f};
    // Sliding off the picture before letting go cancels the choice.
    if (!hit_test_node(game.nodes, picture, Vec2{x, y})) return;
    std::vector<Action> steps;
    steps.push_back(make_delay(0.1f));
    steps.push_back(make_call(on_skin_button(static_cast<std::int32_t>(skin->picture))));
    run_action(game.nodes, picture, make_sequence(std::move(steps)));
  } else if (const auto* drag = std::get_if<ListDragPress>(&press)) {
    // A tap that never became a drag leaves the list at rest.
    if (drag->dragging) scene.coasting = true;
  }
}

std::vector<FocusItem> option_focusables(Game& game) {
  const OptionScene& scene = option_scene(game);
  std::vector<FocusItem> items;
  if (scene.loading) return items;
  for (std::size_t i = 0; i < scene.skin_pictures.size(); ++i) {
    if (!is_current_skin(scene, i)) items.push_back(FocusItem{FocusKind::SceneItemActivated, scene.skin_pictures[i]});
  }
  for (const VolumeSlider& slider : scene.sliders) {
    if (slider.enabled) items.push_back(FocusItem{FocusKind::SceneItemAdjusted, slider.root_node});
  }
  return items;
}

void follow_option_focus(Game& game, NodeHandle item) {
  const OptionScene& scene = option_scene(game);
  if (const auto i = picture_index(scene, item)) scroll_skin_list(game, skin_focus_x(scene, *i));
}

void step_option_slider(Game& game, NodeHandle item, bool right) {
  OptionScene& scene = option_scene(game);
  const std::optional<std::size_t> i = slider_index(scene, item);
  if (!i) return;
  // The preview below reads the value back from the slider, so it uses what set_slider_value
  // stored and not this sum.
  set_slider_value(game, *i, scene.sliders[*i].value + (right ? 0.1f : -0.1f));
  preview_effect_volume(game, scene.sliders[*i].slider_id, scene.sliders[*i].value);
}

void activate_option_item(Game& game, NodeHandle item) {
  // There is no delay or shrinking here, unlike a touch on the picture.
  if (const auto i = picture_index(option_scene(game), item)) select_skin(game, static_cast<std::int32_t>(*i));
}

}  // namespace q
