/*
 * Carries a scene change from its request to the end of its transition. A request waits in one
 * slot until take_up_scene_request either switches at once or moves it to pending_switch, which
 * perform_pending_switch consumes during a draw, where the old scene can still be pictured. Both
 * paths end in switch_scene, which clears the shared input and focus state before building the new
 * tree. The overlay then draws from the captured pictures and frees them once game.transition is
 * empty.
 */
#include "game/scene_switch.hpp"

#include <algorithm>

#include "armature/armature_draw.hpp"
#include "base/fatal.hpp"
#include "game/gallery/entry.hpp"
#include "game/options/entry.hpp"
#include "game/play/entry.hpp"
#include "game/title/entry.hpp"
#include "node/action_pass.hpp"
#include "node/node_draw.hpp"
#include "node/sprite_builders.hpp"
#include "render/frame.hpp"

namespace q {

Node screen_node(const Game& game) {
  Node n;
  n.node_content = EmptyContent{};
  n.position = {0.0f, 0.0f};
  n.anchor = {0.5f, 0.5f};
  n.content_size = {game.logical_size[0], game.logical_size[1]};
  n.ignore_anchor = true;
  n.visible = true;
  return n;
}

namespace {

void release_captures(Game& game) {
  release_screen_capture(game.sprite_batch, game.old_capture);
  release_screen_capture(game.sprite_batch, game.new_capture);
}

// The corners are fractions of the screen and serve as texture coordinates too, so the shown part
// of the picture stays where it was. On a screen 800 wide, lx = 0.25 starts at x = 200 and samples
// from 0.25.
void quad_of_capture(Game& game, const ScreenCapture& capture, float lx, float ly, float hx, float hy, float c) {
  const float w = game.logical_size[0];
  const float h = game.logical_size[1];
  const QuadPoints corners{Vec2{lx * w, ly * h}, Vec2{hx * w, ly * h}, Vec2{lx * w, hy * h}, Vec2{hx * w, hy * h}};
  const QuadPoints uvs{Vec2{lx, ly}, Vec2{hx, ly}, Vec2{lx, hy}, Vec2{hx, hy}};
  const Rgba colour{c, c, c, c};
  // A capture without a texture would draw white; it draws nothing instead.
  if (capture.texture.id == 0) return;
  queue_quad(game.sprite_batch, capture.texture, corners, uvs, {colour, colour, colour, colour});
}

void shutter_axis(float centre, float close, float g, float& low, float& high) {
  const float half = (g * close + (1.0f - close)) * 0.5f;
  low = centre - half;
  high = centre + half;
  if (low < 0.0f) {
    high += -low;
    low = 0.0f;
  }
  if (high > 1.0f) {
    low -= high - 1.0f;
    high = 1.0f;
  }
}

void enter_interlude(Game& game) {
  load_sprite_sheet(*game.assets, "gamesheet.plist");
  const NodeHandle picture = sprite_from_frame(game.nodes, *game.assets, "seeyou.png");
  // Held by its lower-right corner, the picture ends 5 units before the right edge whatever its
  // width.
  if (Node* n = game.nodes.resolve(picture)) {
    n->anchor = {1.0f, 0.0f};
    n->position = {game.logical_size[0] - 5.0f, 0.0f};
  }
  add_child(game.nodes, *game.root, picture, -1, 0);
  std::vector<Action> steps;
  steps.push_back(make_delay(1.2f));
  steps.push_back(make_call(game_callback(end_interlude)));
  run_action(game.nodes, *game.root, make_sequence(std::move(steps)));
}

}  // namespace

void request_scene(Game& game, const SceneRequest& request) {
  game.scene_request = request;
}

SceneRequest cut_request(SceneTarget target) {
  SceneRequest r;
  r.target = target;
  r.kind = TransitionKind::Cut;
  return r;
}

SceneRequest fade_request(SceneTarget target, float duration) {
  SceneRequest r;
  r.target = target;
  r.kind = TransitionKind::Fade;
  r.duration = duration;
  return r;
}

SceneRequest shutter_request(SceneTarget target, float duration, float centre_x, float centre_y, float close_x,
                             float close_y) {
  return SceneRequest{target, TransitionKind::Shutter, duration, centre_x, centre_y, close_x, close_y};
}

void take_up_scene_request(Game& game) {
  if (!game.scene_request) return;
  const SceneRequest request = *game.scene_request;
  game.scene_request.reset();
  if (request.kind == TransitionKind::Cut) {
    switch_scene(game, request.target);
  } else {
    game.pending_switch = request;
  }
}

void switch_scene(Game& game, SceneTarget target) {
  if (game.root) {
    const NodeHandle old_root = *game.root;
    game.root.reset();
    remove_node_tree(game.nodes, old_root);
  }
  // These resets must come before the builders below, or they would wipe whatever the new scene
  // registers.
  game.menu_list.clear();
  game.button_callbacks.tap.clear();
  game.button_callbacks.press.clear();
  game.modal_menu.reset();
  game.event_callbacks.clear();
  game.pointer_state = PointerState::Idle;
  game.press_to_scene = false;
  game.paused = false;
  game.focus = FocusItem{};
  game.focus_highlight.reset();
  // The run is left while its record still exists; the assignment below destroys it, along with a
  // page held over it.
  if (scene_kind(game) == Scene::Run) play::leave_play_scene(game);
  game.scene = SceneBox{};
  game.root = insert_node(game.nodes, screen_node(game));

  switch (target.scene) {
    case Scene::Title:
      enter_title_scene(game, target.variant);
      break;
    case Scene::Run:
      play::enter_play_scene(game, *game.root, std::nullopt);
      stop_music(game.audio);
      break;
    case Scene::RunWithTutorial:
      play::enter_play_scene(game, *game.root, std::nullopt);
      stop_music(game.audio);
      // init_tutorial works on the run just entered, so the box must hold one by now.
      if (scene_kind(game) != Scene::Run) {
        fatal_error("internal error: entered unreachable code: la partie n'est pas la scène en cours");
      }
      play::init_tutorial(game, target.flag);
      break;
    case Scene::Options:
      build_option_scene(game, *game.root);
      break;
    case Scene::Gallery:
      build_gallery_scene(game, *game.root);
      break;
    case Scene::GalleryPage:
      build_gallery_page(game, *game.root, target.variant);
      break;
    case Scene::Interlude:
      enter_interlude(game);
      break;
    default:
      break;
  }
}

void perform_pending_switch(Game& game) {
  draw_scene_tree(game);
  // A transition may still be running. Its pictures are freed before old_capture is overwritten,
  // and an empty new_capture makes the next Fade picture the new scene afresh.
  release_captures(game);
  game.old_capture = capture_viewport_texture(game.sprite_batch);
  flush_batch(game.sprite_batch);
  clear_frame(game.sprite_batch);
  const SceneRequest pending = *game.pending_switch;
  game.pending_switch.reset();
  switch_scene(game, pending.target);
  game.transition = Transition{
      pending.kind, pending.duration, pending.centre_x, pending.centre_y, pending.close_x, pending.close_y, 0.0f};
}

void draw_scene_tree(Game& game) {
  if (!game.root || !game.nodes.alive(*game.root)) return;
  DrawContext context{game.nodes, *game.assets, game.sprite_batch, game.texture_cache, draw_armature_node};
  draw_node_tree(context, *game.root, AffineTransform{});
}

void draw_transition_overlay(Game& game) {
  if (!game.transition) {
    release_captures(game);
    return;
  }
  if (!game.old_capture) return;
  const Transition& t = *game.transition;
  // g falls from 1 to 0: 0.25 of the duration leaves 0.75. The argument order matters for 0 / 0,
  // since std::max returns its first argument, 0, when the second is not a number.
  const float g = std::min(1.0f, std::max(0.0f, 1.0f - t.elapsed / t.duration));
  if (t.kind == TransitionKind::Fade) {
    // The new scene is pictured once, on the first overlay draw, and that still picture is reused
    // for the rest of the fade. The old one lies over it, weighted by g.
    if (!game.new_capture) game.new_capture = capture_viewport_texture(game.sprite_batch);
    flush_batch(game.sprite_batch);
    clear_frame(game.sprite_batch);
    quad_of_capture(game, *game.new_capture, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f);
    quad_of_capture(game, *game.old_capture, 0.0f, 0.0f, 1.0f, 1.0f, g);
  } else if (t.kind == TransitionKind::Shutter) {
    float lx, hx, ly, hy;
    shutter_axis(t.centre_x, t.close_x, g, lx, hx);
    shutter_axis(t.centre_y, t.close_y, g, ly, hy);
    // Only the old picture's window is drawn, so the live tree shows around it.
    quad_of_capture(game, *game.old_capture, lx, ly, hx, hy, 1.0f);
  }
}

void end_interlude(Game& game, NodeHandle) {
  // Called from an action on the root, this only files a request; switching here would remove the
  // tree whose action is still running.
  request_scene(game, cut_request(SceneTarget{Scene::Run}));
}

}  // namespace q
