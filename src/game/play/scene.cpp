/*
 * Creates the run's scene, waits for its assets and then drives it step by step. Entering installs
 * a scene whose handles name a placeholder and starts the loader in the Loading state.
 * update_play_scene watches the loader, builds the real nodes once, and from then on follows the
 * tutorial, demonstration or normal path. A normal run opens with a zoom, and a delayed callback
 * moves it to Start. The scene must be installed before anything here calls play_scene.
 */
#include "game/play/scene.hpp"

#include "game/gallery/entry.hpp"
#include "game/play/cast.hpp"
#include "game/play/construction.hpp"
#include "game/play/demonstration.hpp"
#include "game/play/entry.hpp"
#include "game/play/fireworks.hpp"
#include "game/play/flight.hpp"
#include "game/play/hud.hpp"
#include "game/play/launch_meter.hpp"
#include "game/play/nodes.hpp"
#include "game/play/speed_lines.hpp"
#include "game/play/states.hpp"
#include "game/play/tags.hpp"
#include "game/play/tutorial.hpp"
#include "game/scene_services.hpp"
#include "node/action_pass.hpp"

namespace q::play {

namespace {

// Every node handle of the scene but play_root names the placeholder.
void point_handles_at(PlayScene& run, NodeHandle placeholder) {
  // One shared empty node stands in for all of these until the scene is built, so no handle is
  // left unset during loading.
  run.placeholder_node = placeholder;
  for (NodeHandle* h : {&run.flyer_node,     &run.flyer_body_node,   &run.wind_lines_node,   &run.mode_gauge_label,
                        &run.world_layer,    &run.near_background,   &run.far_background,    &run.effect_layer,
                        &run.launch_meter,   &run.record_label,      &run.best_record_label, &run.speed_group,
                        &run.speed_label,    &run.speed_arrow,       &run.height_marker,     &run.height_marker_icon,
                        &run.height_label,   &run.special_prompt,    &run.specials_panel,    &run.approach_indicator,
                        &run.approach_lines, &run.pause_button_menu, &run.pause_panel,       &run.pause_menu,
                        &run.aerial_icon,    &run.crash_gauge_group, &run.crash_gauge_label}) {
    *h = placeholder;
  }
}

}  // namespace

void enter_play_scene(Game& game, NodeHandle root, std::optional<std::string> demonstration) {
  load_sprite_sheet(*game.assets, "gamesheet.plist");
  load_sprite_sheet(*game.assets, "backgrounds.plist");
  const float w = game.logical_size[0];
  const float h = game.logical_size[1];

  const NodeHandle play_root = empty_node(game, Size2{w, h}, true);
  attach(game, root, play_root, kTagPlayRoot, 0);
  const NodeHandle placeholder = empty_node(game);

  auto run = std::make_unique<PlayScene>();
  run->play_root = play_root;
  point_handles_at(*run, placeholder);
  run->heroine = new_cast_member(placeholder, placeholder, 0, 105, w);
  run->youko_block = new_cast_member(placeholder, placeholder, 0, 105, w);
  run->demonstration_name = std::move(demonstration);
  // Ownership passes to the game here and the local pointer is empty afterwards, so the steps
  // below go through game instead.
  set_scene(game, std::move(run));

  restart_loader(game, false);
  apply_game_volume_settings(game);
  set_play_state(game, PlayState{PlayStateKind::Loading});
}

void leave_play_scene(Game& game) {
  const PlayScene& run = play_scene(game);
  if (run.cruise_voice) stop_voice(game.audio, run.cruise_voice);
}

NodeHandle run_root(Game& game) {
  return play_scene(game).play_root;
}

bool run_has_tutorial(Game& game) {
  return play_scene(game).tutorial.has_value();
}

SceneTouchRoute run_release_route(Game& game) {
  const PlayScene& run = play_scene(game);
  // The tutorial is tested first, so its releases never reach the other routes. In Start a release
  // counts only once a press has set release_gate; otherwise it goes nowhere.
  if (run.tutorial) return SceneTouchRoute::Tutorial;
  if (run.play_state.kind == PlayStateKind::Start && run.release_gate) return SceneTouchRoute::LaunchMeter;
  if (run.play_state.kind == PlayStateKind::Flight) return SceneTouchRoute::Flight;
  return SceneTouchRoute::None;
}

void init_tutorial(Game& game, bool came_from_options) {
  PlayScene& scene = play_scene(game);
  Tutorial t;
  t.menu = scene.play_root;
  t.skip_button = scene.play_root;
  t.from_options = came_from_options;
  // Replaces any earlier record. From now on update_play_scene takes the tutorial branch, so this
  // belongs before loading completes.
  scene.tutorial = t;
}

void update_play_scene(Game& game) {
  PlayScene& run = play_scene(game);
  // The opening enters Start only 0.5 s after the build, so the state alone cannot prevent a
  // second build; scene_built does.
  const bool loading_done =
      run.play_state.kind == PlayStateKind::Loading && game.loader.progress == 1.0f && !run.scene_built;
  if (!run.tutorial) {
    if (loading_done) {
      run.scene_built = true;
      if (!run.demonstration_name) {
        start_new_game(game);
      } else {
        build_play_scene(game);
        start_demonstration_run(game);
      }
    } else if (run.play_state.kind == PlayStateKind::Flight) {
      if (!run.demonstration) {
        play_step(game);
      } else {
        update_demonstration_flight(game);
      }
    }
    if (game.scene.page_over_run) update_gallery_page(game);
  } else {
    if (loading_done) {
      run.scene_built = true;
      build_play_scene(game);
      start_tutorial(game);
    }
    // Both run on every update, even during loading, and the message box goes first.
    step_message_box(game);
    step_tutorial(game);
  }
  // Read afresh, so the effects already run in the update that built the scene.
  if (play_scene(game).scene_built) {
    update_speed_lines(game);
    update_fireworks(game);
  }
}

void start_new_game(Game& game) {
  build_play_scene(game);
  PlayScene& run = play_scene(game);
  const float best = stored_float(game.save_store, "best_record");
  set_record_value(game, run.best_record_label, best);
  set_record_value(game, run.record_label, 0.00001f);
  start_zoom_intro(game);
  std::vector<Action> opening;
  // The delay outlasts the 0.4 s zoom running on the same node by 0.1 s, so the launch meter
  // starts only after the view has settled.
  opening.push_back(make_delay(0.5f));
  opening.push_back(make_call(game_callback(enter_start_state)));
  run_action(game.nodes, run.play_root, make_sequence(std::move(opening)));
  run.best_record = best;
  if (const std::optional<NodeHandle> arrow = child_tagged(game, run.world_layer, kTagTargetArrow)) {
    // With no offset, each 0.4 s jump ends where it began, so endless repetition does not make the
    // arrow drift.
    run_action(game.nodes, *arrow, make_repeat_forever(make_jump_by(0.4f, Vec2{0.0f, 0.0f}, -6.0f, 1)));
  }
}

void start_zoom_intro(Game& game) {
  PlayScene& run = play_scene(game);
  const std::optional<NodeHandle> target = child_tagged(game, run.world_layer, kTagTargetLabel);
  // Without the label there is no point to zoom in on, and play_root keeps its anchor and scale.
  if (!target) return;
  const float w = game.logical_size[0];
  const float label_width = content_size(game, *target).width;
  float g = 4.0f;
  if (const std::optional<NodeHandle> first_glyph = child_tagged(game, *target, kTagFirstGlyph)) {
    g = content_size(game, *first_glyph).width + 4.0f;
  }
  edit(game, run.play_root, [&](Node& n) {
    // The anchor is a fraction of play_root's size, and scaling holds that point still. With w
    // 480, a label 100 wide and a first glyph of 12, g is 16 and x is (273.6 - 50 + 16) / 480,
    // about 0.5.
    n.anchor = Vec2{(0.57f * w - label_width * 0.5f + g) / w, 0.65f};
    n.scale = Vec2{20.0f, 20.0f};
  });
  run_action(game.nodes, run.play_root, make_ease(make_scale_to(0.4f, Vec2{1.0f, 1.0f}), EaseKind::Out, 4.0f));
}

void enter_start_state(Game& game, NodeHandle) {
  // Clears release_gate before Start is entered, since press_in_play accepts a press only in Start
  // with the gate clear.
  start_launch_meter(game);
  set_visible(game, play_scene(game).launch_meter, true);
  set_play_state(game, PlayState{PlayStateKind::Start});
  const PlayScene& run = play_scene(game);
  set_visible(game, run.record_label, true);
  set_visible(game, run.best_record_label, true);
}

std::vector<NodeHandle> children_by_tag_range(Game& game, NodeHandle parent, std::int32_t first, std::int32_t last) {
  (void)play_scene(game);
  std::vector<NodeHandle> found;
  if (!game.nodes.alive(parent)) return found;
  // The wider counter lets last be the largest 32-bit value without overflowing. Results are
  // packed: if tags 1 to 4 lack 2, index 1 holds tag 3, so callers that index by position must
  // check the size.
  for (std::int64_t tag = first; tag <= last; ++tag) {
    if (const std::optional<NodeHandle> child = child_tagged(game, parent, static_cast<std::int32_t>(tag))) {
      found.push_back(*child);
    }
  }
  return found;
}

}  // namespace q::play

namespace q {

// Kept in a source file that sees the full PlayScene, because deleting an incomplete type would
// not run its destructor properly. A null pointer is harmless.
void SceneDeleter::operator()(play::PlayScene* scene) const {
  delete scene;
}

}  // namespace q
