/*
 * Moves a launched flyer through the air one fixed step at a time and shows the result on the
 * nodes. start_flight must run first, since it resets the fields play_step relies on; after that
 * play_step drives the helpers in order: special mode, simulated time, gravity and ground, zoom,
 * pictures, cast, gauge and HUD. They share the PlayScene got from play_scene, so a kicked
 * velocity or slow steps left there by one shape what the following ones do. A game step has a
 * fixed length, but the simulated time inside it shrinks at speed and can drop to nothing while a
 * bounce is held.
 */
#include "game/play/flight.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "base/game_step.hpp"
#include "game/gallery_table.hpp"
#include "game/play/aerial_crash.hpp"
#include "game/play/backgrounds.hpp"
#include "game/play/cast.hpp"
#include "game/play/entry.hpp"
#include "game/play/fireworks.hpp"
#include "game/play/hud.hpp"
#include "game/play/nodes.hpp"
#include "game/play/states.hpp"
#include "game/play/tags.hpp"
#include "node/action_pass.hpp"
#include "text/bitmap_label.hpp"

namespace q::play {

namespace {

// Degrees to radians, as the flight has always turned them.
constexpr float kRadiansPerDegree = 0.01745328f;
// award_flags: speed 27.8, speed 83.3, height 100, height 332.6.
constexpr std::size_t kSpeedAward = 0;
constexpr std::size_t kTopSpeedAward = 1;
constexpr std::size_t kHeightAward = 2;
constexpr std::size_t kTopHeightAward = 3;
constexpr Color3 kOrange{255, 127, 0};
constexpr Color3 kGrey{127, 127, 127};

float length(Vec2 v) {
  return std::sqrt(v.x * v.x + v.y * v.y);
}

// A draw in [0, 1): the upper 31 bits of the state over 2^31.
float random_unit(Game& game) {
  return static_cast<float>(next_random(game) >> 33) * 4.656612873077393e-10f;
}

void set_scale(Game& game, NodeHandle node, float s) {
  edit(game, node, [s](Node& n) { n.scale = Vec2{s, s}; });
}

void set_rotation(Game& game, NodeHandle node, float r) {
  edit(game, node, [r](Node& n) { n.rotation = Vec2{r, r}; });
}

// The kick effects of misato's and touko's modes on the children of the
// flyer: nothing without the first child of the pair.
void run_kick_effect(Game& game, SpecialMode mode) {
  const NodeHandle flyer = play_scene(game).flyer_node;
  if (mode == SpecialMode::Misato) {
    const std::optional<NodeHandle> ring = child_tagged(game, flyer, kTagKickRing);
    if (!ring) return;
    // play_charge_burst uses the same ring and leaves it orange and at full size, so scale,
    // rotation and colour are all set again before the new run.
    edit(game, *ring, [](Node& n) {
      n.scale = Vec2{0.1f, 0.1f};
      n.rotation = Vec2{0.0f, 0.0f};
    });
    set_color(game.nodes, *ring, Color3{0, 200, 0});
    run_action(
        game.nodes, *ring,
        make_sequence(make_show(), make_delay(0.05f),
                      make_spawn(make_scale_to(0.3f, Vec2{1.0f, 1.0f}), make_rotate_to(0.3f, Vec2{359.0f, 359.0f})),
                      make_delay(0.25f), make_hide()));
    // Looked up only now, so a missing sign still leaves the ring's effect running.
    const std::optional<NodeHandle> mark = child_tagged(game, flyer, kTagDoubleSign);
    if (!mark) return;
    set_scale(game, *mark, 0.6f);
    run_action(game.nodes, *mark, make_sequence(make_show(), make_scale_to(0.5f, Vec2{1.0f, 1.0f}), make_hide()));
    return;
  }
  const std::optional<NodeHandle> fan = child_tagged(game, flyer, kTagLightFan);
  if (!fan) return;
  // Starts at full size and shrinks to half, the reverse of the fan in play_charge_burst.
  edit(game, *fan, [](Node& n) {
    n.scale = Vec2{1.0f, 1.0f};
    n.visible = true;
  });
  run_action(game.nodes, *fan, make_sequence(make_scale_to(0.5f, Vec2{0.5f, 0.5f}), make_hide()));
  const std::optional<NodeHandle> mark = child_tagged(game, flyer, kTagChargeSign);
  if (!mark) return;
  set_scale(game, *mark, 0.6f);
  run_action(game.nodes, *mark, make_sequence(make_show(), make_scale_to(0.5f, Vec2{1.0f, 1.0f}), make_hide()));
}

// A single-precision value from a product or quotient taken in double.
float narrow(double v) {
  return static_cast<float>(v);
}

// Stops kiri's looping sound when one plays.
void stop_cruise_voice(Game& game) {
  PlayScene& run = play_scene(game);
  // A voice of 0 means that none plays. Clearing the field after the stop turns a second call into
  // a no-op, which start_flight and the cruise's start both rely on.
  if (run.cruise_voice == 0) return;
  stop_voice(game.audio, run.cruise_voice);
  run.cruise_voice = 0;
}

// kiri's level flight: its look off and the flyer's picture back in place.
void hide_cruise_look(Game& game) {
  PlayScene& run = play_scene(game);
  // -1 switches off the wobble in place_flyer. The wobble can leave the body up to 60 off its
  // place, hence the reset of its position below.
  run.wobble_counter = -1;
  set_visible(game, run.wind_lines_node, false);
  set_visible(game, run.mode_gauge_label, false);
  set_position(game, run.flyer_body_node, Vec2{0.0f, 0.0f});
}

// Step 2 of the flight step: touko's charge released near the ground, kiri's
// level flight started or drained.
void special_mode_before_motion(Game& game) {
  PlayScene& run = play_scene(game);
  const float vx = run.velocity.x;
  const float vy = run.velocity.y;
  if (run.special_mode == SpecialMode::Touko) {
    // The charge goes off only when slow and falling close to the ground. 0.10204081 is 1 / 9.8,
    // so the height may be at most vy² / 9.8, twice the drop from rest that gives this speed: at
    // vy = -7 that is 5. Truncating slow_steps lets a leftover fraction below one count as
    // finished.
    if (vx < 2.0f && vy <= 0.0f && run.height < 5.0f && run.height <= vy * vy * 0.10204081f &&
        std::trunc(run.slow_steps) == 0.0f && run.aerial_crash_idle && !run.flat_flight) {
      // The whole gauge becomes the strength. Touko's mode is still on here, so below 60
      // apply_kick takes a tenth off and adds to the gauge: 50 kicks with 45 and leaves 60. That
      // is why the gauge is zeroed after the kick and not before.
      apply_kick(game, run.mode_gauge, 45.0f);
      play_scene(game).mode_gauge = 0.0f;
      // The burst stops the flyer's running actions, so it must come before end_special_mode,
      // whose tint to white would otherwise be cancelled. start_slow_motion comes after the kick
      // because it derives its step from the new speed.
      play_charge_burst(game);
      end_special_mode(game);
      start_slow_motion(game);
      play_scene(game).height += 0.2f;
    }
    return;
  }
  if (run.special_mode != SpecialMode::Kiri) return;
  // Entry into the level flight. The height is set to 2.3f, which is not above 2.3, so the
  // following step falls through to the draining below instead of entering again.
  if (static_cast<double>(run.height) > 2.3) {
    run.slow_steps = 0.0f;
    run.cruise = true;
    run.height = 2.3f;
    run.velocity = Vec2{55.0f, 0.0f};
    set_visible(game, run.wind_lines_node, true);
    set_visible(game, run.mode_gauge_label, true);
    run.wobble_counter = 0;
    // One looping sound at a time.
    stop_cruise_voice(game);
    play_scene(game).cruise_voice = play_sound(game.audio, asset_reader(game.assets), "seogg/se10.ogg", true, 1.0f);
    PlayScene& cruising = play_scene(game);
    // Records 0 as the number on display, so the next step writes the real gauge as soon as it
    // rounds to anything else.
    cruising.gauge_label_shown = true;
    cruising.gauge_label_value = 0.0f;
    return;
  }
  // Drains by the distance covered, 0.06 per unit: at 55 that is 3.3 a second, so a gauge of 33
  // lasts about ten seconds.
  run.mode_gauge += vx * -0.06f * kGameStep;
  const float shown = std::round(run.mode_gauge);
  // The label's text is rebuilt only when the rounded number changes, not on each step of the
  // drain.
  if (shown != run.gauge_label_value || !run.gauge_label_shown) {
    char text[16];
    std::snprintf(text, sizeof text, "%03d", static_cast<int>(shown));
    set_label_text(game.nodes, run.mode_gauge_label, text);
    run.gauge_label_value = shown;
    run.gauge_label_shown = true;
  }
  if (run.mode_gauge > 0.0f) return;
  run.mode_gauge = 0.0f;
  // Gives back the velocity kept in saved_velocity and turns gravity on again: vertical_motion
  // skips it while flat_flight is set, and step_time returns whole steps while cruise is set.
  run.velocity = run.saved_velocity;
  run.flat_flight = false;
  run.cruise = false;
  end_special_mode(game);
  hide_cruise_look(game);
  stop_cruise_voice(game);
  play_scene(game).speedometer_hidden = false;
}

// The simulated time of this step (step 5).
float step_time(PlayScene& run) {
  const float vx = run.velocity.x;
  const float vy = run.velocity.y;
  // Slow motion takes precedence over the cruise and free flight. slow_steps counts down in game
  // steps, since r is 1 while base_step equals kGameStep, the value start_flight gives it.
  if (run.slow_steps > 0.0f) {
    // The faster of the two directions, with the speed that gravity adds during one slow step
    // counted in the vertical one.
    const float m = std::max(vx, 9.8f * run.slow_step + std::fabs(vy));
    // A step length of 0 consumes one slow step per game step.
    const float r = run.base_step == 0.0f ? 1.0f : kGameStep / run.base_step;
    run.slow_steps -= r;
    // Limits the travel to 0.08 units a step as well as the time to slow_step. With slow_step 1,
    // as set by misato's kick, the first limit rules: at vx = 40 a step lasts 0.002 s. With
    // slow_step 0, as set by miki's bounce, no time passes at all.
    return r * std::min(0.08f / m, run.slow_step);
  }
  if (run.cruise) return kGameStep;
  return free_flight_step(vx, vy, run.height);
}

// A bounce's impact sound at the volume of the component, when audible.
void impact_sound(Game& game, const char* path, float component) {
  // Volume grows with speed and is full from 10 up. Below about 0.3 nothing plays, which keeps the
  // last tiny bounces silent.
  const double v = std::min(0.1 * static_cast<double>(component), 1.0);
  if (v >= 0.03) play_sound(game.audio, asset_reader(game.assets), path, false, static_cast<float>(v));
}

// Step 7: gravity and the ground. Returns whether the ground was touched.
bool vertical_motion(Game& game, float dt) {
  PlayScene& run = play_scene(game);
  // Level flight keeps its vertical speed and skips both gravity and the ground test.
  if (run.flat_flight) {
    run.height += run.velocity.y * dt;
    return false;
  }
  // The exact fall under constant gravity, v·t - 4.9·t². It needs the speed from the start of the
  // step, so the height must be updated before the velocity.
  run.height += (run.velocity.y - 4.9f * dt) * dt;
  run.velocity.y -= 9.8f * dt;
  if (!(run.height < 0.0f)) return false;
  // Kicks are counted between ground contacts; the achievements in apply_kick depend on this
  // reset.
  run.kick_count = 0;
  // The step ends below the ground, so the speed is worked back to the moment of contact: v² less
  // 19.6 times the depth. At a height of -0.1 and vy = -10 that is sqrt(100 - 1.96), about 9.9.
  // The clamp to 0 keeps the root defined when the depth outweighs the speed.
  const float vy_ground = std::sqrt(std::max(0.0f, 19.6f * run.height + run.velocity.y * run.velocity.y));
  if (run.special_mode == SpecialMode::Miki) {
    // Each bounce costs 6 of the gauge. The bounce that empties it still gets the boost below,
    // because the branch was chosen before the mode ended.
    run.mode_gauge -= 6.0f;
    if (run.mode_gauge <= 0.0f) {
      run.mode_gauge = 0.0f;
      end_special_mode(game);
    }
    play_sound(game.audio, asset_reader(game.assets), "seogg/se19.ogg", false, 1.0f);
    PlayScene& bouncing = play_scene(game);
    bouncing.squash_counter = 0;
    if (const std::optional<NodeHandle> boost = child_tagged(game, bouncing.flyer_node, kTagBoostSign)) {
      edit(game, *boost, [](Node& n) {
        n.visible = true;
        n.rotation = Vec2{-10.0f, -10.0f};
        n.skew.x = 10.0f;
        n.position = Vec2{-50.0f, 50.0f};
      });
    }
    set_position(game, bouncing.flyer_body_node, Vec2{0.0f, -20.0f});
    // Holds the flight for 45 game steps: with slow_step 0 step_time returns 0, which leaves room
    // for the squash of 40 steps in place_flyer.
    bouncing.slow_steps = 45.0f;
    bouncing.slow_step = 0.0f;
    // Miki's bounce gains a tenth in both directions, where an ordinary one keeps 0.8 of each.
    // vy_ground is not negative, so the flyer leaves upward.
    bouncing.velocity = Vec2{1.1f * bouncing.velocity.x, 1.1f * vy_ground};
  } else {
    run.velocity = Vec2{0.8f * run.velocity.x, 0.8f * vy_ground};
    const Vec2 v = run.velocity;
    impact_sound(game, "seogg/se07.ogg", v.x);
    impact_sound(game, "seogg/se14.ogg", v.y);
  }
  PlayScene& landed = play_scene(game);
  // Exactly 0, the value that the rest test in play_step compares with.
  landed.height = 0.0f;
  special_flag(landed, SpecialMode::Misato) = false;
  return true;
}

// Step 13: the flyer's place and picture, miki's squash and kiri's wobble.
void place_flyer(Game& game) {
  PlayScene& run = play_scene(game);
  // One world unit is 100 node units. Above 14 the flyer is hidden and the HUD's height marker,
  // shown from above 12.9, takes over; between the two both can be seen.
  if (run.height <= 14.0f) {
    const float y = 100.0f * run.height;
    const bool show = !run.flyer_hidden;
    edit(game, run.flyer_node, [y, show](Node& n) {
      // flyer_hidden only keeps the node from being shown again here; it does not hide a node that
      // is visible.
      n.position.y = y;
      if (show) n.visible = true;
    });
    set_rotation(game, run.flyer_body_node, run.spin);
  } else {
    set_visible(game, run.flyer_node, false);
  }
  // -1 means no squash. While one runs the function returns early, so the wobble and the wind
  // lines wait for its end.
  if (run.squash_counter != -1) {
    const std::optional<NodeHandle> boost = child_tagged(game, run.flyer_node, kTagBoostSign);
    if (run.squash_counter < 40) {
      const std::int32_t k = ++run.squash_counter;
      // 0.07853975 is π / 40, so 40 steps make half a sine wave: no change at the ends, and at k =
      // 20 a is 50, which makes the flyer 1.5 times as wide and half as high.
      const float a = 50.0f * std::sin(static_cast<float>(k) * 0.07853975f);
      const Vec2 scale{(100.0f + a) / 100.0f, (100.0f - a) / 100.0f};
      edit(game, run.flyer_node, [scale](Node& n) { n.scale = scale; });
      // The sign is a child of the flyer and would be stretched with it. Dividing by the flyer's
      // scale cancels that: 0.7 / 1.5 times 1.5 is 0.7 again.
      if (boost) edit(game, *boost, [scale](Node& n) { n.scale = Vec2{0.7f / scale.x, 0.7f / scale.y}; });
    } else {
      set_scale(game, run.flyer_node, 1.0f);
      set_position(game, run.flyer_body_node, Vec2{0.0f, 0.0f});
      if (boost) set_visible(game, *boost, false);
      run.squash_counter = -1;
    }
    return;
  }
  if (run.wobble_counter == -1) return;
  const std::int32_t k = ++run.wobble_counter;
  // 0.1570795 is π / 20, so the body swings 60 up and down once in 40 steps.
  const float wobble = 60.0f * std::sin(static_cast<float>(k) * 0.1570795f);
  edit(game, run.flyer_body_node, [wobble](Node& n) { n.position.y = wobble; });
  constexpr double kSpeeds[] = {6.6, 13.2, 19.8};
  constexpr float kEnds[] = {-65.9999962f, -131.9999924f, -197.9999924f};
  // Each line moves left at its own speed, and its end lies about ten steps away, as in 10 x 6.6 =
  // 66. It then starts again at x = 0 at a random height from -50 to 50, which takes one draw from
  // the game's generator.
  for (std::int32_t i = 0; i < 3; ++i) {
    const std::optional<NodeHandle> line = child_tagged(game, run.wind_lines_node, kTagFirstWindLine + i);
    if (!line) continue;
    const Node* n = game.nodes.resolve(*line);
    const float x = narrow(static_cast<double>(n->position.x) - kSpeeds[i]);
    if (x <= kEnds[i]) {
      const float y = 100.0f * random_unit(game) - 50.0f;
      set_position(game, *line, Vec2{0.0f, y});
    } else {
      edit(game, *line, [x](Node& node) { node.position.x = x; });
    }
  }
}

// Step 14: the heroine at the start line and youko's block where it stands.
void place_standing_members(Game& game) {
  PlayScene& run = play_scene(game);
  // Standing members move left as the distance grows, 100 node units per world unit, and are
  // hidden once 13.5 world units or more behind: (0 - 13.5) x 100 = -1350.
  const auto place = [&](const CastMember& member, float x) {
    edit(game, member.outer_node, [x](Node& n) {
      n.position.x = x;
      n.visible = x > -1350.0f;
    });
  };
  place(run.heroine, (run.heroine.x - run.distance) * 100.0f);
  place(run.youko_block, (run.youko_block.x + run.youko_block.screen_offset - run.distance) * 100.0f);
}

// Empties the list but keeps the node, so it can be filled again. A node with other content, or
// none, is left as it is.
void clear_approach_lines(Game& game) {
  edit(game, play_scene(game).approach_lines, [](Node& n) {
    if (auto* list = std::get_if<TriangleListContent>(&n.node_content)) list->triangles.clear();
  });
}

// Step 17: the aerial icon follows the gauge's state.
void show_crash_gauge_state(Game& game, std::uint32_t state) {
  PlayScene& run = play_scene(game);
  const auto s = static_cast<std::int32_t>(state);
  // The state drawn last is remembered, so the icon is recoloured and turned only on a change.
  // start_flight overwrites it with kCrashGaugeRedraw.
  if (s == run.crash_gauge_state) return;
  run.crash_gauge_state = s;
  Color3 colour{204, 204, 204};
  float rotation = 0.0f;
  if (s == 0) {
    colour = Color3{255, 102, 102};
    rotation = 10.0f;
  } else if (s == 2) {
    colour = Color3{102, 102, 255};
    rotation = -10.0f;
  }
  set_color(game.nodes, run.aerial_icon, colour);
  set_rotation(game, run.aerial_icon, rotation);
}

void hud_distance(Game& game) {
  PlayScene& run = play_scene(game);
  // Only the shown number stops at one million; the comparison with the best record below uses the
  // full distance.
  set_record_value(game, run.record_label, std::min(run.distance, 1000000.0f));
  // The label turns red once per flight, at the first refresh that reaches the best record;
  // start_flight clears the flag.
  if (run.distance >= run.best_record && !run.record_mark_shown) {
    run.record_mark_shown = true;
    set_label_pair_color(game, run.record_label, Color3{255, 0, 0});
  }
}

void hud_height(Game& game) {
  PlayScene& run = play_scene(game);
  if (!(run.height > 12.9f)) {
    set_visible(game, run.height_marker, false);
    return;
  }
  // The marker follows the flyer's world x alone and keeps the y given to it in
  // build_height_marker.
  const float x = node_to_world_transform(game.nodes, run.flyer_node).tx;
  edit(game, run.height_marker, [x](Node& n) {
    n.position.x = x;
    n.visible = true;
  });
  if (const Node* body = game.nodes.resolve(run.flyer_body_node)) {
    set_color(game.nodes, run.height_marker_icon, body->color);
  }
  set_label_text(game.nodes, run.height_label, fixed_field(run.height, 5, ":"));
  if (run.no_records) return;
  // The flag keeps later refreshes from unlocking the same achievement again. start_flight does
  // not clear award_flags, so it also holds over the following flights.
  if (run.height >= 100.0f && !run.award_flags[kHeightAward]) {
    run.award_flags[kHeightAward] = true;
    unlock_achievement(game, 24);
  }
  if (run.height >= 332.6f && !run.award_flags[kTopHeightAward]) {
    play_scene(game).award_flags[kTopHeightAward] = true;
    unlock_achievement(game, 25);
  }
}

void hud_specials(Game& game) {
  PlayScene& run = play_scene(game);
  const std::optional<NodeHandle> panel = child_tagged(game, run.specials_panel, kTagSpecialsHolder);
  if (!panel) return;
  // Faces by tag with the mode of their character's special flag.
  constexpr std::pair<std::int32_t, SpecialMode> kFaces[] = {{character_tag(kIdTouko), SpecialMode::Touko},
                                                             {character_tag(kIdKiri), SpecialMode::Kiri},
                                                             {character_tag(kIdMiki), SpecialMode::Miki},
                                                             {character_tag(kIdMisato), SpecialMode::Misato}};
  const std::optional<NodeHandle> block_sign = child_tagged(game, *panel, kTagSpecialsBlockSign);
  const std::optional<NodeHandle> versus_sign = child_tagged(game, *panel, kTagSpecialsVersusSign);
  // With youko_gate set the panel shows the block sign instead of the available specials. The
  // faces turn grey, except when cff_ready is set: then the versus sign appears and they keep the
  // colours they had.
  if (run.youko_gate) {
    if (block_sign) set_visible(game, *block_sign, true);
    if (versus_sign) set_visible(game, *versus_sign, run.cff_ready);
    if (run.cff_ready) return;
    for (const auto& [tag, mode] : kFaces) {
      if (const auto face = child_tagged(game, *panel, tag)) set_color(game.nodes, *face, kGrey);
    }
    return;
  }
  // Outside the gate a face is white while its character's flag is set and grey otherwise. The
  // flag of misato, for one, is cleared by a ground contact in vertical_motion.
  for (const auto& [tag, mode] : kFaces) {
    if (const auto face = child_tagged(game, *panel, tag)) {
      set_color(game.nodes, *face, special_flag(run, mode) ? kWhite : kGrey);
    }
  }
  if (block_sign) set_visible(game, *block_sign, false);
  if (versus_sign) set_visible(game, *versus_sign, false);
}

void hud_speed(Game& game) {
  PlayScene& run = play_scene(game);
  if (run.speedometer_hidden) return;
  const float vx = run.velocity.x;
  const float vy = run.velocity.y;
  float value = vx;
  // The horizontal mode shows vx and leaves the arrow's angle alone. The other two turn it, with
  // negative angles for climbing.
  if (run.speedometer_mode == SpeedometerMode::Vertical) {
    value = std::fabs(vy);
    set_rotation(game, run.speed_arrow, vy > 0.0f ? -90.0f : 90.0f);
  } else if (run.speedometer_mode == SpeedometerMode::AlongFlight) {
    value = length(run.velocity);
    // 180 x 0.31830988 is 180 / π, radians to degrees. Climbing at 45 degrees gives -45, in line
    // with the -90 of the vertical mode.
    set_rotation(game, run.speed_arrow, std::atan2(-vy, vx) * 180.0f * 0.31830988f);
  }
  set_label_text(game.nodes, run.speed_label, fixed_field(value, 6, ":/;"));
  if (run.no_records) return;
  // Both speed awards look at vx, whichever speed is on display. A hidden speedometer returns
  // earlier and so holds them back too.
  if (vx >= 27.8f && !run.award_flags[kSpeedAward]) {
    run.award_flags[kSpeedAward] = true;
    unlock_achievement(game, 22);
  }
  if (vx >= 83.3f && !play_scene(game).award_flags[kTopSpeedAward]) {
    play_scene(game).award_flags[kTopSpeedAward] = true;
    unlock_achievement(game, 23);
  }
}

}  // namespace

// The width counts the number only, not the suffix: 5.5 with width 6 and ":" gives "  5.50:". A
// longer number is not cut to the width, and the buffer holds the largest float with the short
// suffixes used here.
std::string fixed_field(float value, int width, const char* suffix) {
  char text[64];
  std::snprintf(text, sizeof text, "%*.2f%s", width, static_cast<double>(value), suffix);
  return text;
}

// Divides a travel limit c by the larger speed. The limit is 1.28 units up to a height of about
// 4.56 and then rises towards 3.58; at 8.2 it is 1.28 x 1.8 = 2.304. Both branches meet at k =
// -1.8. So vx = 128 near the ground gives 0.01 s instead of 1/60. The 0.16333334 is the speed
// gravity adds in a full step, and it keeps the divisor above 0.
float free_flight_step(float vx, float vy, float height) {
  const float m = std::max(vx, std::fabs(vy) + 0.16333334f);
  const float k = -8.2f / height;
  const float c = k > -1.8f ? 1.28f * (k + 2.8f) : 1.28f;
  return std::min(kGameStep, c / m);
}

// From 2.5 up the scale is 1 / (0.4 x height): 1 at 2.5, 0.5 at 5 and 0.25 from 10 on. A ground
// contact takes the other path whatever the height, where a scale below 1 jumps straight back to
// 1.
float flight_zoom(float height, bool touched_ground, float current_scale) {
  if (!touched_ground && height >= 2.5f) {
    return std::max(narrow(1.0 / (0.4 * static_cast<double>(height))), 0.25f);
  }
  return current_scale > 1.0f ? current_scale - 0.01f : 1.0f;
}

// Resets what the last flight left behind, then derives the launch from the chosen power and
// angle. Fields added to the flight need their reset here as well, or they carry over into the
// next one.
void start_flight(Game& game) {
  PlayScene& run = play_scene(game);
  set_visible(game, run.flyer_node, true);
  // A cruise left running by the flight before ends here.
  stop_cruise_voice(game);
  hide_cruise_look(game);
  run.last_spawned.reset();
  run.cast_queue.clear();
  run.gauge_label_shown = false;
  run.saved_velocity = Vec2{};
  run.velocity = Vec2{};
  run.distance = 0.0f;
  run.height = 0.0f;
  run.spin = 0.0f;
  run.launch_power = run.chosen_power;
  run.launch_angle = run.chosen_angle;
  run.slow_steps = 0.0f;
  run.slow_step = 0.0f;
  run.next_spawn_distance = 0.0f;
  run.hud_counter = 0;
  run.firework_counter = 0;
  run.tap_window = 0.0f;
  run.mode_gauge = 0.0f;
  run.crash_stat_bits = 0;
  run.block_count = 0;
  run.tomoki_sakuraba_hits = 0;
  run.special_bits = 0;
  run.pending_mode = SpecialMode::Misato;
  run.kick_count = 0;
  // Equal to the game step, so that step_time uses up one slow step per game step.
  run.base_step = kGameStep;
  run.cruise = false;
  run.flat_flight = false;
  run.special_flags = {};
  run.youko_gate = false;
  run.combo_pending = false;
  run.cff_ready = false;
  run.auto_tap = false;
  run.record_mark_shown = false;
  run.speedometer_hidden = false;

  const float a = run.launch_angle * kRadiansPerDegree;
  // Three tenths of the power become speed: power 100 at 45 degrees gives 30, so about 21.2 in
  // each direction.
  const double speed = static_cast<double>(run.launch_power) * 0.3;
  run.velocity =
      Vec2{narrow(speed * std::cos(static_cast<double>(a))), narrow(speed * std::sin(static_cast<double>(a)))};
  // A start above the ground keeps the rest test in play_step, which asks for a height of 0, from
  // ending a flight of no power on its first step.
  run.height = 0.75f;
  run.special_mode = SpecialMode::None;
  run.aerial_crash_idle = true;
  run.aerial_crash_ready = true;
  run.aerial_crash_available = false;
  run.crash_gauge_state = kCrashGaugeRedraw;
  run.crash_gauge = 100.0f;
  run.falling_crashes_left = 3;
  run.tap_result = TapResult::Waiting;
  run.cff_spent = true;

  // Both layers get the same anchor because play_step gives them the same zoom, which then works
  // around one common point, 0.3 across on the lower edge.
  for (const NodeHandle layer : {run.world_layer, run.near_background}) {
    edit(game, layer, [](Node& node) { node.anchor = Vec2{0.3f, 0.0f}; });
  }
  // Must follow the clearing of the queue and the flags above, so that the new queue is built on
  // the reset state.
  refill_cast_queue(game);
}

// The step length is chosen so that 60 of them cover one unit at the current speed: at 20 it is 1
// / 1200 s. Call it after a change of velocity. At a speed of 0 the quotient is infinite and
// base_step takes its place.
void start_slow_motion(Game& game) {
  PlayScene& run = play_scene(game);
  run.slow_steps = 60.0f;
  run.slow_step = std::min(1.0f / (60.0f * length(run.velocity)), run.base_step);
}

// The tint runs as an action on the flyer, so whatever stops the flyer's actions has to come
// before this call.
void end_special_mode(Game& game) {
  PlayScene& run = play_scene(game);
  run.special_mode = SpecialMode::None;
  run_action(game.nodes, run.flyer_node, make_tint_to(1.0f, kWhite));
}

// Lets the special mode alter the strength, then adds the kick to the velocity. The mode is copied
// first, so a kick that empties misato's gauge and ends the mode is still doubled.
void apply_kick(Game& game, float strength, float angle) {
  PlayScene& run = play_scene(game);
  float s = strength;
  const SpecialMode mode = run.special_mode;
  if (mode == SpecialMode::Misato) {
    run.mode_gauge -= 10.0f;
    if (run.mode_gauge <= 0.0f) {
      run.mode_gauge = 0.0f;
      end_special_mode(game);
    }
    PlayScene& kicked = play_scene(game);
    // With slow_step 1 the cap of 0.08 units in step_time sets the pace, so these 30 steps cover
    // at most 2.4 units across.
    kicked.slow_steps = 30.0f;
    kicked.slow_step = 1.0f;
    play_sound(game.audio, asset_reader(game.assets), "seogg/se01.ogg", false, 1.0f);
    s *= 2.0f;
    run_kick_effect(game, SpecialMode::Misato);
  } else if (mode == SpecialMode::Touko && run.mode_gauge < 60.0f) {
    // Touko's mode trades a tenth of the kick for charge: strength 30 adds 6 to the gauge and
    // kicks with 27. At a gauge of 60 the kick passes unchanged.
    run.mode_gauge = std::min(narrow(static_cast<double>(run.mode_gauge) + 0.2 * static_cast<double>(s)), 60.0f);
    play_sound(game.audio, asset_reader(game.assets), "seogg/se09.ogg", false, 1.0f);
    run_kick_effect(game, SpecialMode::Touko);
    s *= 0.9f;
  }
  PlayScene& kicked = play_scene(game);
  const std::uint32_t kicks = kicked.kick_count++;
  const float a = angle * kRadiansPerDegree;
  // The vertical speed is made positive first, so a kick during a fall turns the fall into a
  // climb: vy = -10 and strength 20 at 30 degrees give 10 + 10 = 20.
  kicked.velocity = Vec2{s * std::cos(a) + kicked.velocity.x, s * std::sin(a) + std::fabs(kicked.velocity.y)};
  if (kicked.no_records) return;
  // kicks is the count before this kick, so these are the fourth, sixth and tenth without touching
  // the ground. Testing for equality unlocks each just once in a series.
  if (kicks == 3) unlock_achievement(game, 26);
  if (kicks == 5) unlock_achievement(game, 27);
  if (kicks == 9) unlock_achievement(game, 28);
}

// Collects all six children before it changes any of them, so one missing child means no picture,
// no sound and no stopped actions.
void play_charge_burst(Game& game) {
  const NodeHandle flyer = play_scene(game).flyer_node;
  std::optional<NodeHandle> parts[6];
  const std::int32_t tags[6] = {kTagLightFan,    kTagKickRing,  kTagFirstSpark,
                                kTagSecondSpark, kTagSlashSign, kTagBoostSign};
  for (std::size_t i = 0; i < 6; ++i) {
    parts[i] = child_tagged(game, flyer, tags[i]);
    if (!parts[i]) return;
  }
  const auto [fan, ring, spark_a, spark_b, slash, boost] =
      std::array{*parts[0], *parts[1], *parts[2], *parts[3], *parts[4], *parts[5]};
  // Also stops a tint still running on the flyer; a caller that wants a new one has to start it
  // afterwards.
  stop_all_actions(game.nodes, flyer);

  edit(game, fan, [](Node& n) {
    n.scale = Vec2{0.5f, 0.5f};
    n.visible = true;
  });
  run_action(game.nodes, fan, make_sequence(make_scale_to(0.5f, Vec2{1.0f, 1.0f}), make_hide()));

  edit(game, ring, [](Node& n) {
    n.position = Vec2{0.0f, -10.0f};
    n.visible = true;
    n.scale = Vec2{0.05f, 0.05f};
    n.rotation = Vec2{0.0f, 0.0f};
  });
  set_color(game.nodes, ring, kOrange);
  // Timed with the other parts: the ring and the slash wait 0.4 and both end at 1.4, while the
  // boost sign ends at 1.2.
  run_action(game.nodes, ring,
             make_sequence(make_delay(0.4f), make_show(), make_scale_to(0.2f, Vec2{1.0f, 1.0f}), make_delay(0.8f),
                           make_hide()));

  for (const auto& [spark, delay] : {std::pair{spark_a, 0.0f}, std::pair{spark_b, 0.2f}}) {
    set_color(game.nodes, spark, kOrange);
    set_scale(game, spark, 0.05f);
    std::vector<Action> steps;
    // The first spark starts at once, so its sequence has no delay in it; the second follows 0.2
    // later.
    if (delay > 0.0f) steps.push_back(make_delay(delay));
    steps.push_back(make_show());
    steps.push_back(make_scale_to(0.4f, Vec2{0.4f, 0.4f}));
    steps.push_back(make_hide());
    run_action(game.nodes, spark, make_sequence(std::move(steps)));
  }

  edit(game, slash, [](Node& n) {
    n.scale = Vec2{0.1f, 0.1f};
    n.rotation = Vec2{135.0f, 135.0f};
    n.position = Vec2{20.0f, 10.0f};
  });
  // One stroke of the slash: the scale is a target, while turn and move are relative and add up.
  // The three strokes take the sign from 135 to -5 degrees and from (20, 10) to (-85, -15).
  const auto cut = [](float duration, float scale, float turn, Vec2 move) {
    return make_spawn(make_scale_to(duration, Vec2{scale, scale}), make_rotate_by(duration, turn),
                      make_move_by(duration, move));
  };
  run_action(game.nodes, slash,
             make_sequence(make_show(), make_delay(0.4f), cut(0.2f, 0.4f, -75.0f, Vec2{0.0f, 33.0f}),
                           cut(0.15f, 0.65f, -65.0f, Vec2{-67.0f, -16.0f}),
                           cut(0.65f, 1.0f, 0.0f, Vec2{-38.0f, -42.0f}), make_hide()));

  edit(game, boost, [](Node& n) {
    n.visible = true;
    n.scale = Vec2{0.05f, 0.05f};
    n.position = Vec2{0.0f, 0.0f};
  });
  run_action(game.nodes, boost,
             make_sequence(make_show(), make_delay(0.4f), make_scale_to(0.2f, Vec2{1.0f, 1.0f}),
                           make_move_by(0.5f, Vec2{76.0f, 76.0f}), make_delay(0.1f), make_hide()));
  play_sound(game.audio, asset_reader(game.assets), "seogg/se141413.ogg", false, 1.0f);
}

// The order matters: the special mode may replace the velocity and the slow steps, step_time turns
// these into dt, and the pictures and the cast then use the distance and height that follow from
// it.
void play_step(Game& game) {
  PlayScene& run = play_scene(game);
  run.play_timer += kGameStep;
  special_mode_before_motion(game);

  PlayScene& flight = play_scene(game);
  // At rest only on the ground with both speeds spent. The return skips the rest of the step, and
  // with no_records set the state does not change to the result.
  if (flight.height == 0.0f && static_cast<double>(flight.velocity.y) < 0.0001 &&
      static_cast<double>(flight.velocity.x) < 0.0001) {
    flight.velocity = Vec2{0.0f, 0.0f};
    if (!flight.no_records) {
      set_play_state(game, PlayState{PlayStateKind::Result, flight.distance, flight.launch_angle, flight.launch_power});
    }
    return;
  }
  // Caps the speed before step_time, so that the time and the distance below are worked out from
  // the same vx.
  flight.velocity.x = std::min(flight.velocity.x, 128.0f);
  const float dt = step_time(flight);
  // Uses the speed from before a bounce; vertical_motion changes vx only afterwards.
  flight.distance += flight.velocity.x * dt;
  const bool touched = vertical_motion(game, dt);

  PlayScene& moved = play_scene(game);
  // The world layer's own scale is the memory of the zoom, and 1 stands in if the layer is gone.
  // Both layers get the result, so they stay in step.
  const Node* world = game.nodes.resolve(moved.world_layer);
  const float zoom = flight_zoom(moved.height, touched, world ? world->scale.x : 1.0f);
  set_scale(game, moved.world_layer, zoom);
  set_scale(game, moved.near_background, zoom);

  // 30 degrees per unit travelled, at most 30 a step: 20 units a second over 1/60 s turn it by 10.
  // fmod keeps the sign, so a negative angle is lifted back into the range from 0 to 360.
  moved.spin = std::fmod(moved.spin + std::min(dt * moved.velocity.x * 30.0f, 30.0f), 360.0f);
  if (moved.spin < 0.0f) moved.spin += 360.0f;

  if (moved.tap_window > 0.0f && moved.tap_result == TapResult::Waiting) {
    // Counts game time and not dt, so slow motion does not lengthen the window. It runs only while
    // the result is Waiting, so a tap that was already judged cannot expire.
    moved.tap_window -= kGameStep;
    if (moved.tap_window <= 0.0f) {
      moved.tap_window = 0.0f;
      moved.tap_result = TapResult::Expired;
    }
  }
  spawn_cast_member(game);
  scroll_play_backgrounds(game, play_scene(game).distance, play_scene(game).height);
  place_flyer(game);
  place_standing_members(game);

  PlayScene& after = play_scene(game);
  // The counter swaps between 0 and 1, which clears the approach lines on every second step.
  if (after.approach_counter > 0) {
    after.approach_counter = 0;
    clear_approach_lines(game);
  } else {
    ++after.approach_counter;
  }
  // The size, distance and height are read anew for each member, so a change made while one is
  // stepped is seen by the next.
  for (std::size_t i = 0; i < play_scene(game).cast.size(); ++i) {
    cast_step(game, i, play_scene(game).distance, play_scene(game).height);
    requeue_passed_member(game, i);
  }
  const PlayScene& gauged = play_scene(game);
  show_crash_gauge_state(game, update_crash_gauge(game, gauged.height <= 10.0f, gauged.velocity.y < 0.0f, kGameStep));

  PlayScene& hud = play_scene(game);
  // The HUD is refreshed on every fifth step, and the award checks inside it run at that pace too.
  if (++hud.hud_counter > 4) {
    hud.hud_counter = 0;
    hud_distance(game);
    hud_height(game);
    hud_specials(game);
    hud_speed(game);
  }
  PlayScene& last = play_scene(game);
  // Half a second between tries, each with a chance of about one in five. The counter moves only
  // while the show is on.
  if (last.fireworks_show && ++last.firework_counter >= 30) {
    last.firework_counter = 0;
    if (random_unit(game) >= 0.8f) launch_firework(game);
  }
}

}  // namespace q::play
