/*
 * Moves a run in and out of its pause and lays out the one panel that serves as both pause and
 * result menu. Pausing parks the play state in saved_play_state and puts Pause in its place;
 * resuming, restarting and quitting take it back through restore_saved_state. The menu layout
 * reads both states to choose its items, so the state must be saved before show_pause_menu runs.
 */
#include "game/play/pause.hpp"

#include <variant>
#include <vector>

#include "game/play/entry.hpp"
#include "game/play/nodes.hpp"
#include "game/play/scene.hpp"
#include "game/play/states.hpp"
#include "game/play/tags.hpp"
#include "game/scene_switch.hpp"
#include "node/action_pass.hpp"

namespace q::play {

namespace {

constexpr Color3 kGreyedItem{127, 127, 127};

// Enables or disables a menu item; a Button already in that state keeps its
// colour, any other item is recoloured.
void set_item_enabled(Game& game, NodeHandle item, bool enabled) {
  Node* n = game.nodes.resolve(item);
  if (!n) return;
  if (auto* button = std::get_if<ButtonContent>(&n->node_content)) {
    if (button->enabled == enabled) return;
    button->enabled = enabled;
  }
  const Color3 colour = enabled ? kWhite : kGreyedItem;
  n->color = colour;
  n->displayed_color = colour;
  // With cascading on, the shown colour also depends on the parent, so it is worked out again from
  // the parent's displayed colour, or from white if the parent is gone or does not cascade.
  if (!n->cascade_color) return;
  Color3 parent_colour = kWhite;
  if (const Node* p = game.nodes.resolve(n->parent); p && p->cascade_color) parent_colour = p->displayed_color;
  update_displayed_color(game.nodes, item, parent_colour);
}

// The state the pause saved, back in place.
void restore_saved_state(Game& game) {
  PlayScene& run = play_scene(game);
  // None marks an empty save. Clearing the save below makes a second call harmless: it leaves
  // play_state as it is.
  if (run.saved_play_state.kind == PlayStateKind::None) return;
  run.play_state = run.saved_play_state;
  run.saved_play_state = PlayState{PlayStateKind::None};
}

// Music and effects stopped and the panel hidden; a paused run unpaused.
void leave_run_menu(Game& game) {
  stop_music(game.audio);
  stop_effects(game.audio);
  set_visible(game, play_scene(game).pause_panel, false);
  // A menu opened on the result has no pause to undo, so play_state and game.paused are left alone
  // then.
  if (play_scene(game).play_state.kind == PlayStateKind::Pause) {
    restore_saved_state(game);
    game.paused = false;
  }
}

}  // namespace

void pause_game(Game& game) {
  PlayScene& run = play_scene(game);
  // Refusing every other state also stops a second call during a pause from overwriting the save
  // with Pause itself.
  if (run.play_state.kind != PlayStateKind::Start && run.play_state.kind != PlayStateKind::Flight) return;
  run.saved_play_state = run.play_state;
  run.play_state = PlayState{PlayStateKind::Pause};
  enter_play_state(game, run.play_state);
  game.paused = true;
  show_pause_menu(game);
}

void resume_game(Game& game) {
  set_visible(game, play_scene(game).pause_panel, false);
  restore_saved_state(game);
  game.paused = false;
  // Tested after the restore, because until then the state reads Pause. A run paused in Start
  // resumes without this music call.
  if (play_scene(game).play_state.kind == PlayStateKind::Flight) resume_music(game.audio);
}

void toggle_run_pause(Game& game) {
  const PlayScene& run = play_scene(game);
  if (run.tutorial) return;
  if (run.play_state.kind == PlayStateKind::Pause)
    resume_game(game);
  else if (run.play_state.kind == PlayStateKind::Start || run.play_state.kind == PlayStateKind::Flight)
    pause_game(game);
}

void show_pause_menu(Game& game) {
  const PlayScene& run = play_scene(game);
  const float y0 = game.logical_size[1] - 27.0f;
  const std::vector<NodeHandle> items = children_by_tag_range(game, run.pause_menu, kTagPauseResume, kTagPauseMoreGame);
  // Missing tags are skipped by the lookup, so with fewer than four items the indices below would
  // name the wrong ones.
  if (items.size() < 4) return;
  for (std::size_t j = 0; j < items.size(); ++j) {
    // Each opening resets all items first, since an earlier one may have greyed or hidden some.
    // Rows are 40 apart: at a height of 320 they sit at y 293, 253, 213 and 173.
    set_item_enabled(game, items[j], true);
    edit(game, items[j], [&](Node& n) {
      n.visible = true;
      n.position = Vec2{75.0f, y0 - 40.0f * static_cast<float>(j)};
    });
  }
  set_item_enabled(game, items[3], false);
  set_visible(game, items[3], false);
  const NodeHandle panel = play_scene(game).pause_panel;
  if (play_scene(game).saved_play_state.kind == PlayStateKind::Start) {
    set_item_enabled(game, items[1], false);
  } else if (play_scene(game).play_state.kind == PlayStateKind::Result) {
    set_item_enabled(game, items[0], false);
    set_visible(game, items[0], false);
    if (const Node* p = game.nodes.resolve(panel)) {
      // The resting place is computed before the panel is shifted: from y 100 it jumps to 300,
      // then moves to 140 in 0.5 s.
      const Vec2 rest{p->position.x, p->position.y + 40.0f};
      edit(game, panel, [](Node& n) { n.position.y += 200.0f; });
      run_action(game.nodes, panel, make_move_to(0.5f, rest));
    }
  }
  set_visible(game, panel, true);
}

void on_pause_again(Game& game, NodeHandle) {
  (void)play_scene(game);
  stop_music(game.audio);
  stop_effects(game.audio);
  // Played after stop_effects, which would otherwise cut this sound off too.
  play_effect_once(game.audio, asset_reader(game.assets), "seogg/se03.ogg");
  set_visible(game, play_scene(game).pause_panel, false);
  if (play_scene(game).play_state.kind == PlayStateKind::Pause) {
    restore_saved_state(game);
    game.paused = false;
  }
  request_scene(game, shutter_request(SceneTarget{Scene::Interlude}, 0.5f, 0.5f, 0.0f, 1.0f, 0.0f));
}

void on_pause_quit(Game& game, NodeHandle) {
  (void)play_scene(game);
  leave_run_menu(game);
  request_scene(game, shutter_request(title_target(TitleEntry::AfterRun), 0.5f, 0.0f, 0.5f, 0.0f, 1.0f));
}

}  // namespace q::play
