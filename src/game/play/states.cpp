/*
 * Moves a run between its play states and does the work that entering each one needs.
 * set_play_state stops what the old state left waiting, stores the new state and hands it to
 * enter_play_state. Two steps come later, as actions on play_root: on_ready_finished, which leads
 * from the ready sequence into the flight, and the awarding of achievements, which relies on
 * enter_result having stored the new total first.
 */
#include "game/play/states.hpp"

#include <cmath>
#include <limits>
#include <vector>

#include "game/gallery_table.hpp"
#include "game/play/cast_reactions.hpp"
#include "game/play/entry.hpp"
#include "game/play/fireworks.hpp"
#include "game/play/flight.hpp"
#include "game/play/hud.hpp"
#include "game/play/nodes.hpp"
#include "game/play/pause.hpp"
#include "game/play/skin.hpp"
#include "game/play/tags.hpp"
#include "game/play/tutorial.hpp"
#include "node/action_pass.hpp"
#include "ui/menu_nodes.hpp"

namespace q::play {

namespace {

// Converting a double outside the int range is undefined, so the ends are clamped first: 3e9 gives
// 2147483647 and NaN gives 0.
std::int32_t saturate(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483647 - 1;
  return static_cast<std::int32_t>(v);
}

// The special result of a launch almost straight up at nearly full power.
void show_special_result(Game& game) {
  const float w = game.logical_size[0];
  const float h = game.logical_size[1];
  const Skin skin = read_run_skin(game.save_store);
  if (skin == Skin::FireworkShow) {
    if (!play_scene(game).fireworks_show) return;
    (void)next_random(game);
    const float life = play_scene(game).fireworks_show->firework_life + 1.0f;
    const auto ring_size = static_cast<std::int32_t>(play_scene(game).fireworks_show->max_fireworks);
    Firework f = new_firework(game, Vec2{w * 0.5f, h * 0.5f + 100.0f}, 3.0f, life, 8, ring_size);
    // Ten snapshots, twice the default, give this burst a longer trail.
    f.trail_length = 10;
    f.palette = {ColorF{1.0f, 1.0f, 0.2f, 1.0f}, ColorF{1.0f, 0.8f, 0.0f, 1.0f}, ColorF{1.0f, 0.8f, 0.0f, 1.0f},
                 ColorF{1.0f, 0.8f, 0.0f, 1.0f}, ColorF{1.0f, 0.4f, 0.0f, 1.0f}, ColorF{1.0f, 0.4f, 0.0f, 1.0f},
                 ColorF{1.0f, 0.1f, 0.0f, 1.0f}};
    FireworksShow& show = *play_scene(game).fireworks_show;
    show.fireworks.push_back(std::move(f));
    set_visible(game, show.firework_triangles, true);
    return;
  }
  const NodeHandle sprite = frame_sprite(game, skin == Skin::LastSummer ? "tinu.png" : "ufo.png");
  edit(game, sprite, [w, h](Node& n) {
    n.rotation = Vec2{160.0f, 160.0f};
    n.position = Vec2{w * 0.5f + 50.0f, h + 50.0f};
  });
  attach(game, play_scene(game).play_root, sprite, kTagSpecialResultSprite, 0);
  std::vector<Action> fall;
  // Both run together: in 1.5 s the sprite turns from 160 to 175 degrees while it drops from 50
  // units above the screen to y 0 and bounces there.
  fall.push_back(make_rotate_by(1.5f, 15.0f));
  fall.push_back(make_ease(make_move_to(1.5f, Vec2{w * 0.5f + 50.0f, 0.0f}), EaseKind::BounceOut, 1.0f));
  run_action(game.nodes, sprite, make_spawn(std::move(fall)));
  play_effect_once(game.audio, asset_reader(game.assets), "seogg/se09.ogg");
}

// The result: the records stored, the labels, the result menu and, 0.1 s
// later, the achievements. A distance or total that is not finite is never
// stored: the save file could not be read back with it.
void enter_result(Game& game, const PlayState& state) {
  const float w = game.logical_size[0];
  const float h = game.logical_size[1];
  const float d = state.distance;
  stop_music(game.audio);
  float best = stored_float(game.save_store, "best_record");
  // NaN fails this comparison and leaves the best as it was; an infinite distance is shown as the
  // best but not stored.
  if (d > best) {
    if (std::isfinite(d)) set_setting(game.save_store, "best_record", SaveValue::of_number(d));
    best = d;
  }
  PlayScene& run = play_scene(game);
  set_record_value(game, run.record_label, d);
  set_record_value(game, run.best_record_label, best);
  // Measured after the new text is set, since the label's width depends on it.
  const float width = content_size(game, run.record_label).width;
  edit(game, run.record_label, [&](Node& n) {
    n.anchor = Vec2{1.1f, 0.5f};
    n.position = Vec2{w - width, h - 50.0f};
  });
  std::vector<Action> settle;
  settle.push_back(make_move_to(0.5f, Vec2{w * 0.5f - width * 0.5f, h * 0.5f}));
  settle.push_back(make_scale_to(0.5f, Vec2{1.0f, 1.0f}));
  run_action(game.nodes, run.record_label, make_spawn(std::move(settle)));
  show_pause_menu(game);

  const float total = stored_float(game.save_store, "stat_total_distance") + d;
  if (std::isfinite(total)) set_setting(game.save_store, "stat_total_distance", SaveValue::of_number(total));

  // The menu stays disabled until award_result_achievements enables it again, so no button acts
  // before the awards are made. This has to follow show_pause_menu.
  set_menu_enabled(game.nodes, play_scene(game).pause_menu, false);
  const float a = state.angle;
  const float p = state.power;
  std::vector<Action> award;
  award.push_back(make_delay(0.1f));
  award.push_back(make_call(game_callback([d, a, p](Game& g, NodeHandle) { award_result_achievements(g, d, a, p); })));
  // Stopping play_root's actions within the 0.1 s would cancel the awards and leave the menu
  // disabled.
  run_action(game.nodes, play_scene(game).play_root, make_sequence(std::move(award)));
  set_visible(game, play_scene(game).pause_button_menu, false);
  if (a >= 89.0f && p >= 90.0f && d <= 5.0f) show_special_result(game);
}

}  // namespace

void set_play_state(Game& game, PlayState state) {
  PlayScene& run = play_scene(game);
  // A tutorial never has a result: a practice flight that comes to rest
  // stays in flight, so it adds nothing to the records and writes no save.
  if (state.kind == PlayStateKind::Result && run.tutorial) return;
  // A pending on_ready_finished would otherwise fire in a later state. When that callback itself
  // makes this call, the sequence stopped here is the one running it.
  if (run.play_state.kind == PlayStateKind::Ready) {
    stop_play_root_actions(game);
    resume_music(game.audio);
  } else if (run.play_state.kind == PlayStateKind::Start) {
    stop_play_root_actions(game);
  }
  // Stored before the entry work, so code called from there already sees the new state.
  play_scene(game).play_state = state;
  enter_play_state(game, state);
}

void enter_play_state(Game& game, PlayState state) {
  PlayScene& run = play_scene(game);
  switch (state.kind) {
    case PlayStateKind::Start:
      set_label_pair_color(game, run.record_label, run.hud_color);
      break;
    case PlayStateKind::Ready:
      enter_ready_state(game);
      break;
    case PlayStateKind::Flight: {
      start_flight(game);
      PlayScene& flying = play_scene(game);
      flying.no_records = false;
      // Rounding leaves some room: a power of 99.5 and an angle of 44.6 or 45.4 still count.
      if (rounded_whole(flying.launch_power) == 100 && rounded_whole(flying.launch_angle) == 45) {
        unlock_achievement(game, 7);
      }
      play_music(game.audio, asset_reader(game.assets), "bgmogg/bgm1.ogg", 24.049f);
      break;
    }
    case PlayStateKind::Pause:
      pause_music(game.audio);
      stop_effects(game.audio);
      break;
    case PlayStateKind::Result:
      enter_result(game, state);
      break;
    default:
      break;
  }
}

void stop_play_root_actions(Game& game) {
  stop_all_actions(game.nodes, play_scene(game).play_root);
}

void start_ready_sequence(Game& game) {
  const float w = game.logical_size[0];
  PlayScene& run = play_scene(game);
  // The flyer starts 50 units right of the middle and ends 50 left of it, sliding from 0.5 to 1.0
  // s; on_ready_finished follows at 1.5 s. The slide runs on the flyer's own node, so
  // stop_play_root_actions does not end it.
  edit(game, run.flyer_node, [w](Node& n) { n.position = Vec2{w * 0.5f + 50.0f, n.content_size.height * 0.5f}; });
  run.heroine.x = 0.0f;
  set_position(game, run.heroine.outer_node, Vec2{0.0f, 0.0f});
  start_heroine_crash(game);
  std::vector<Action> ready;
  ready.push_back(make_delay(1.5f));
  ready.push_back(make_call(game_callback(on_ready_finished)));
  run_action(game.nodes, play_scene(game).play_root, make_sequence(std::move(ready)));
  std::vector<Action> slide;
  slide.push_back(make_delay(0.5f));
  slide.push_back(make_move_by(0.5f, Vec2{-100.0f, 0.0f}));
  run_action(game.nodes, play_scene(game).flyer_node, make_sequence(std::move(slide)));
}

void enter_ready_state(Game& game) {
  start_ready_sequence(game);
  unlock_achievement(game, 0);
}

void on_ready_finished(Game& game, NodeHandle) {
  PlayScene& run = play_scene(game);
  if (run.tutorial) {
    run.tutorial->step_timer = 0.0f;
    run.tutorial->time_limit = 1.5f;
    tutorial_set_step(game, 4);
  } else if (run.demonstration) {
    // Set directly and not through set_play_state, so this path skips start_flight, the flight
    // music and the clearing of no_records.
    run.play_state.kind = PlayStateKind::Flight;
    apply_kick(game, 20.0f, 45.0f);
  } else {
    set_play_state(game, PlayState{PlayStateKind::Flight});
    set_visible(game, play_scene(game).approach_indicator, true);
  }
}

void award_result_achievements(Game& game, float d, float a, float p) {
  (void)play_scene(game);
  constexpr std::pair<float, std::int32_t> kDistances[] = {
      {1500.0f, 1}, {3000.0f, 2}, {7500.0f, 3}, {15000.0f, 4}, {42195.0f, 5}};
  // Each threshold is tested by itself, so a first flight of 8000 unlocks 1, 2 and 3 together.
  for (const auto& [distance, id] : kDistances) {
    if (d >= distance) unlock_achievement(game, id);
  }
  const float total = stored_float(game.save_store, "stat_total_distance");
  // The totals are looked at only after a flight of about 100 or more: 99 gives a whole part of 0.
  // The total read above already includes this flight.
  if (whole_part(0.01f * d) >= 1) {
    constexpr std::pair<float, std::int32_t> kTotals[] = {
        {10000.0f, 8}, {100000.0f, 9}, {500000.0f, 10}, {1000000.0f, 11}};
    for (const auto& [threshold, id] : kTotals) {
      if (total >= threshold) unlock_achievement(game, id);
    }
  }
  if (d <= 5.0f && a >= 89.0f && p >= 90.0f) unlock_achievement(game, 6);
  set_menu_enabled(game.nodes, play_scene(game).pause_menu, true);
}

float narrow_to_float(double v) {
  constexpr double kMax = std::numeric_limits<float>::max();
  // 2^128 - 2^103: from here on a number rounds to infinity.
  constexpr double kInfinityFrom = 3.4028235677973366e38;
  // Casting a double beyond the float range is undefined, so larger values are rounded by hand:
  // 3.4028235e38 becomes the largest float and 1e39 infinity, with the sign put back at the end.
  // NaN passes through the cast as NaN.
  if (std::isnan(v) || std::fabs(v) <= kMax) return static_cast<float>(v);
  const float limit =
      std::fabs(v) < kInfinityFrom ? std::numeric_limits<float>::max() : std::numeric_limits<float>::infinity();
  return v < 0.0 ? -limit : limit;
}

float stored_float(const SaveStore& store, std::string_view key) {
  const std::optional<double> v = save_number(store, key);
  // A key without a number counts as 0, so the first positive distance is a new best.
  return v ? narrow_to_float(*v) : 0.0f;
}

std::int32_t whole_part(float value) {
  return saturate(std::trunc(static_cast<double>(value)));
}

std::int32_t rounded_whole(float value) {
  // Halves go away from zero: 44.5 gives 45 and -2.5 gives -3.
  return saturate(std::round(static_cast<double>(value)));
}

}  // namespace q::play
