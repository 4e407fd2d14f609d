/*
 * Runs a crash the player triggers by tapping in flight, and the gauge that limits it.
 * tap_in_flight spends the availability and hands over to perform_aerial_crash, which starts the
 * pictures and sounds and queues two delayed calls on the play root: the hit, then the re-arming.
 * update_crash_gauge decides aerial_crash_available from the gauge, the falling crashes left and
 * aerial_crash_ready. That last flag ties the steps together: the tap clears it and
 * rearm_aerial_crash sets it again, so the gauge cannot offer a second crash in between.
 */
#include "game/play/aerial_crash.hpp"

// Sections: the tap in flight, the gauge, the crash with its hit and
// re-arming, the HUD's effect.
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "game/gallery_table.hpp"
#include "game/play/cast.hpp"
#include "game/play/entry.hpp"
#include "game/play/fireworks.hpp"
#include "game/play/nodes.hpp"
#include "game/play/states.hpp"
#include "game/play/tags.hpp"
#include "node/action_pass.hpp"
#include "text/bitmap_label.hpp"

namespace q::play {

namespace {

constexpr Color3 kGaugeGrey{102, 102, 102};

bool in_flight(const PlayScene& run) {
  return run.play_state.kind == PlayStateKind::Flight;
}

Action effect_call(std::string_view path) {
  // The path is copied into the closure because the action runs later, when the viewed characters
  // may be gone.
  return make_call(game_callback(
      [path = std::string(path)](Game& g, NodeHandle) { play_effect_once(g.audio, asset_reader(g.assets), path); }));
}

// The HUD's slide out to the left and back, after the first part.
Action slide_out_and_back(Action first) {
  // Both moves are relative and cancel out, so every node given this sequence returns to its own
  // place, 1.4 s after the first part ends.
  return make_sequence(std::move(first), make_move_by(0.2f, Vec2{-120.0f, 0.0f}), make_delay(1.0f),
                       make_move_by(0.2f, Vec2{120.0f, 0.0f}));
}

}  // namespace

// The state is 0 for a falling crash on offer, 1 for falling without one, 2 for a full gauge and 3
// for one still filling. Out of range the gauge keeps its fill and the crash is withdrawn.
std::uint32_t update_crash_gauge(Game& game, bool in_range, bool falling, float step) {
  PlayScene& run = play_scene(game);
  const std::uint32_t r = falling ? 1 : 3;
  if (!in_range) {
    run.aerial_crash_available = false;
    return r;
  }
  const std::int32_t old_whole = whole_part(run.crash_gauge);
  // Steps adding up to 1.5 bring an empty gauge to about 50. The cap makes a full gauge exactly
  // 100, which the equality test further down relies on.
  run.crash_gauge = std::fmin(run.crash_gauge + step * 33.333336f, 100.0f);
  const std::int32_t new_whole = whole_part(run.crash_gauge);
  if (new_whole != old_whole) {
    char text[16];
    std::snprintf(text, sizeof text, "%3d:", static_cast<int>(new_whole));
    set_label_text(game.nodes, run.crash_gauge_label, text);
    if (new_whole >= 100) {
      set_color_passed_down(game, run.crash_gauge_label, run.hud_color);
      set_color_passed_down(game, child_or_null(game, run.crash_gauge_group, kTagBlueCrashDagger),
                            Color3{102, 102, 255});
    } else {
      set_color_passed_down(game, run.crash_gauge_label, kGaugeGrey);
    }
  }
  PlayScene& after = play_scene(game);
  bool available = false;
  std::uint32_t state = r;
  if (!after.aerial_crash_ready) {
    available = false;
  } else if (falling) {
    // A falling crash costs one of the counted daggers and ignores the gauge.
    available = after.falling_crashes_left > 0;
    state = available ? 0 : 1;
  } else if (after.crash_gauge == 100.0f) {
    available = true;
    state = 2;
  } else {
    state = 3;
  }
  after.aerial_crash_available = available;
  return state;
}

// The caller has already spent the crash. The pose and sounds need the flight state, but both
// delayed calls are queued in any case and test the state themselves when they run.
void perform_aerial_crash(Game& game, bool falling) {
  PlayScene& run = play_scene(game);
  if (in_flight(run)) {
    run.aerial_crash_idle = false;
    // These values hold until aerial_crash_hit replaces them 0.833 s later.
    run.slow_steps = 1000.0f;
    run.slow_step = 0.0f;
    run.heroine.x = run.distance;
    const NodeHandle body = run.heroine.armature_node;
    set_position(game, body, Vec2{0.0f, 0.0f});
    Armature* armature = armature_of(game, body);
    if (armature) {
      if (BoneState* bone = bone_named(*armature, "tavisa")) bone->rotation = 0.0f;
    }
    // One unit of height is 100 node units, so a height of 3 puts the body at y 225.
    const float y = run.height * 100.0f - 75.0f;
    edit(game, body, [y](Node& n) {
      n.position = Vec2{-50.0f, y};
      n.anchor = Vec2{0.5f, 0.5f};
    });
    if (armature) play_animation(*armature, falling ? "aerial_crash_u" : "aerial_crash_d", -1);
    play_aerial_crash_effect(game, falling, play_scene(game).falling_crashes_left);
    run_action(game.nodes, play_scene(game).heroine.outer_node,
               make_sequence(make_delay(0.3f), effect_call(falling ? "voiceogg/tavisa02.ogg" : "voiceogg/tavisa05.ogg"),
                             effect_call("seogg/se09.ogg"), make_delay(0.33f), effect_call("seogg/se01.ogg"),
                             make_delay(0.66f), effect_call("seogg/se09.ogg")));
  }
  const NodeHandle root = play_scene(game).play_root;
  run_action(
      game.nodes, root,
      make_sequence(make_delay(0.833f), make_call(game_callback([](Game& g, NodeHandle) { aerial_crash_hit(g); }))));
  run_action(
      game.nodes, root,
      make_sequence(make_delay(2.0f), make_call(game_callback([](Game& g, NodeHandle) { rearm_aerial_crash(g); }))));
}

void aerial_crash_hit(Game& game) {
  PlayScene& run = play_scene(game);
  if (!in_flight(run)) return;
  Vec2& v = run.velocity;
  // The kick adds 10 along nine tenths of the flight angle, then the vertical part changes sign. A
  // velocity of (10, -10) has the angle -0.785, a is -0.707, and the result is about (17.6, 16.5):
  // a falling heroine is thrown upwards and a rising one downwards.
  const auto a = static_cast<float>(0.9 * static_cast<double>(std::atan2(v.y, v.x)));
  v.x = v.x + 10.0f * std::cos(a);
  const std::uint32_t k = run.kick_count;
  run.kick_count = k + 1;
  v.y = -(v.y + 10.0f * std::sin(a));
  if (!run.no_records) {
    // k is the count before this kick, so the tests match when the count becomes 4, 6 and 10.
    if (k == 3) unlock_achievement(game, 26);
    if (k == 5) unlock_achievement(game, 27);
    if (k == 9) unlock_achievement(game, 28);
  }
  PlayScene& after = play_scene(game);
  after.slow_steps = 50.0f;
  const float speed = std::sqrt(after.velocity.x * after.velocity.x + after.velocity.y * after.velocity.y);
  // Limits the way covered in one slowed step to 1/50 of a unit: at speed 25, q is 0.0008. At
  // speed 0 the division gives infinity and base_step is taken.
  const float q = 1.0f / (50.0f * speed);
  after.slow_step = after.base_step < q ? after.base_step : q;
}

void rearm_aerial_crash(Game& game) {
  PlayScene& run = play_scene(game);
  if (!run.tutorial) {
    if (in_flight(run) && !run.demonstration) {
      run.aerial_crash_idle = true;
      run.aerial_crash_ready = true;
    }
  } else if (run.tutorial->step == 6) {
    // In the tutorial the crash is re-armed in step 6 alone, whatever the play state, and counted
    // there.
    run.aerial_crash_idle = true;
    run.aerial_crash_ready = true;
    run.tutorial->crash_count += 1;
  }
}

void play_aerial_crash_effect(Game& game, bool falling, std::int32_t left) {
  const PlayScene& run = play_scene(game);
  for (std::int32_t i = 0; i < 4; ++i) {
    const std::optional<NodeHandle> dagger = child_tagged(game, run.crash_gauge_group, kTagFirstCrashDagger + i);
    if (!dagger) continue;
    Action first = [&] {
      // left is the count after the tap took one. Going from 3 to 2 makes dagger 2 swell and fade.
      // With 3 left no red dagger matches; dagger 3 turns grey for a crash paid from the gauge.
      if (i != 3 && i == left) {
        std::vector<Action> both;
        both.push_back(make_scale_to(0.66f, Vec2{2.0f, 2.0f}));
        both.push_back(make_fade_to(0.66f, 0));
        return make_spawn(std::move(both));
      }
      if (i == 3 && !falling) return make_tint_to(0.66f, Color3{204, 204, 204});
      return make_delay(0.66f);
    }();
    run_action(game.nodes, *dagger, slide_out_and_back(std::move(first)));
  }
  run_action(game.nodes, run.crash_gauge_label, slide_out_and_back(make_delay(0.66f)));
  run_action(game.nodes, run.aerial_icon, slide_out_and_back(make_delay(0.66f)));
  const std::optional<NodeHandle> picture = child_tagged(game, run.effect_layer, kTagAerialCrashSign);
  if (!picture) return;
  const float w = game.logical_size[0];
  const float h = game.logical_size[1];
  // The sign's last run ended hidden, in mid-screen and squashed to no height, so place,
  // visibility and scale are reset before it slides in.
  edit(game, *picture, [h](Node& n) {
    n.position = Vec2{-n.content_size.width, h * 0.5f};
    n.visible = false;
    n.scale = Vec2{1.0f, 1.0f};
  });
  set_color_passed_down(game, *picture, falling ? Color3{255, 51, 51} : Color3{51, 51, 255});
  run_action(game.nodes, *picture,
             make_sequence(make_delay(0.5f), make_show(), make_move_to(0.3f, Vec2{w * 0.5f, h * 0.5f}),
                           make_delay(0.4f), make_scale_to(0.33f, Vec2{2.0f, 0.0f}), make_hide()));
}

void show_crash_gauge(Game& game) {
  const PlayScene& run = play_scene(game);
  for (std::int32_t tag = kTagFirstCrashDagger; tag < kTagBlueCrashDagger; ++tag) {
    const std::optional<NodeHandle> dagger = child_tagged(game, run.crash_gauge_group, tag);
    if (!dagger) continue;
    set_opacity(game.nodes, *dagger, 255);
    if (const Node* n = game.nodes.resolve(*dagger)) {
      // The list is copied so that the loop does not depend on the node while the children are
      // updated.
      const std::vector<NodeHandle> children = n->children;
      for (const NodeHandle c : children) update_displayed_opacity(game.nodes, c, 255);
    }
    set_visible(game, *dagger, true);
  }
}

void tap_in_flight(Game& game) {
  PlayScene& run = play_scene(game);
  if (run.fireworks_show) launch_firework(game);
  PlayScene& tapped = play_scene(game);
  // An open tap window swallows the tap, so answering a prompt does not also start a crash. The
  // value -1 closes the window.
  if (tapped.tap_window > 0.0f) {
    tapped.tap_result = TapResult::Tapped;
    tapped.tap_window = -1.0f;
    return;
  }
  if (!tapped.aerial_crash_available) return;
  tapped.aerial_crash_available = false;
  const bool falling = tapped.velocity.y < 0.0f;
  if (falling) {
    tapped.falling_crashes_left -= 1;
  } else {
    tapped.crash_gauge = 0.0f;
    update_crash_gauge(game, tapped.height <= 10.0f, false, 0.0f);
    // The update above saw the gauge already at 0, hence no change of the whole part and no new
    // text. The label and its grey are therefore set here.
    set_label_text(game.nodes, tapped.crash_gauge_label, "  0:");
    set_color_passed_down(game, tapped.crash_gauge_label, Color3{102, 102, 102});
  }
  play_scene(game).aerial_crash_ready = false;
  perform_aerial_crash(game, falling);
}

}  // namespace q::play
