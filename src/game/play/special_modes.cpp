/*
 * Turns the cast's animation events into the check, start and end of a special mode. The block's
 * check event makes check_cff refuse or freeze the flight and open a tap window; on_cast_special
 * notes the pending mode and plays the block's special animation, whose unpause event calls
 * start_special_mode. The steps share the PlayScene: the block's state decides which of its events
 * count, and pending_mode carries the choice across the animation.
 */
#include "game/play/special_modes.hpp"

#include <cmath>
#include <utility>
#include <vector>

#include "game/gallery_table.hpp"
#include "game/play/cast.hpp"
#include "game/play/cast_reactions.hpp"
#include "game/play/flight.hpp"
#include "game/play/nodes.hpp"
#include "game/play/tags.hpp"
#include "node/action_pass.hpp"
#include "text/bitmap_label.hpp"

namespace q::play {

namespace {

// Both actions get the same duration, so the turn and the scaling end together before the next
// step of a sequence begins.
Action turn_and_shrink(float duration, Vec2 rotation, float scale) {
  std::vector<Action> list;
  list.push_back(make_rotate_to(duration, rotation));
  list.push_back(make_scale_to(duration, Vec2{scale, scale}));
  return make_spawn(std::move(list));
}

SpecialMode mode_of(std::uint32_t id) {
  switch (id) {
    case kIdTouko:
      return SpecialMode::Touko;
    case kIdKiri:
      return SpecialMode::Kiri;
    case kIdMiki:
      return SpecialMode::Miki;
    case kIdMisato:
      return SpecialMode::Misato;
    default:
      return SpecialMode::None;
  }
}

// No mode takes miki's tint.
Color3 mode_tint(SpecialMode mode) {
  switch (mode) {
    case SpecialMode::Misato:
      return Color3{128, 255, 128};
    case SpecialMode::Touko:
      return Color3{255, 128, 128};
    case SpecialMode::Kiri:
      return Color3{128, 128, 255};
    default:
      return Color3{255, 255, 128};
  }
}

// Misato's normal movement has ended: the flight ends where it is.
void end_flight_at_misato(Game& game, std::size_t index) {
  PlayScene& run = play_scene(game);
  run.slow_steps = 0.0f;
  run.slow_step = 0.0f;
  run.velocity = Vec2{};
  run.height = 0.0f;
  if (run.special_mode == SpecialMode::Touko) {
    set_opacity(game.nodes, run.flyer_body_node, 255);
    play_member_movement(game, index, "cffb", false, false);
    play_cast_sound(game, "voiceogg/misato02.ogg");
  } else {
    play_cast_sound(game, "voiceogg/misato01.ogg");
    // A distance of exactly 12 still counts; a run with no_records set does not unlock it.
    const PlayScene& after = play_scene(game);
    if (after.distance <= 12.0f && !after.no_records) unlock_achievement(game, 20);
  }
}

void play_rings(Game& game) {
  const NodeHandle flyer = play_scene(game).flyer_node;
  for (const std::int32_t tag : {kTagFirstCffRing, kTagSecondCffRing, kTagThirdCffRing}) {
    const std::optional<NodeHandle> ring = child_tagged(game, flyer, tag);
    if (!ring) continue;
    // An earlier run leaves the ring turned and shrunk to 0.43, so both are reset first. All three
    // rings show at once but start turning after 0, 0.2 and 0.4 s and hide after 1.0, 1.2 and 1.4
    // s.
    edit(game, *ring, [](Node& n) {
      n.scale = Vec2{1.0f, 1.0f};
      n.rotation = Vec2{0.0f, 0.0f};
    });
    Action a = [&] {
      switch (tag) {
        case kTagFirstCffRing:
          return make_sequence(make_show(), play_captured_sound(game, "seogg/se09x3.ogg"),
                               turn_and_shrink(0.5f, Vec2{180.0f, 0.0f}, 0.72f),
                               turn_and_shrink(0.5f, Vec2{90.0f, 90.0f}, 0.43f), make_hide());
        case kTagSecondCffRing:
          return make_sequence(make_show(), make_delay(0.2f), turn_and_shrink(1.0f, Vec2{0.0f, 180.0f}, 0.43f),
                               make_hide());
        default:
          return make_sequence(make_show(), make_delay(0.4f), turn_and_shrink(1.0f, Vec2{180.0f, 180.0f}, 0.43f),
                               make_hide());
      }
    }();
    run_action(game.nodes, *ring, std::move(a));
  }
}

void show_mode_title(Game& game) {
  const PlayScene& run = play_scene(game);
  // The title's tag is the first title tag plus the mode's number, so Kiri (2) takes the third.
  // Without such a child the flash and the sign are skipped too.
  const std::optional<NodeHandle> title =
      child_tagged(game, run.effect_layer, kTagFirstModeTitle + static_cast<std::int32_t>(run.special_mode));
  if (!title) return;
  if (const std::optional<NodeHandle> flash = child_tagged(game, run.effect_layer, kTagModeFlash)) {
    set_opacity(game.nodes, *flash, 255);
    run_action(game.nodes, *flash, make_sequence(make_show(), make_delay(0.8f), make_fade_out(0.4f), make_hide()));
  }
  if (const std::optional<NodeHandle> cff = child_tagged(game, run.effect_layer, kTagCffSign)) {
    set_opacity(game.nodes, *cff, 255);
    // Restores what the last fade and growth changed. The sign grows for 0.5 s and fades for 1 s,
    // which matches the 1.5 given to the title.
    edit(game, *cff, [](Node& n) { n.scale = Vec2{0.5f, 0.5f}; });
    run_action(game.nodes, *cff,
               make_sequence(make_show(), make_scale_to(0.5f, Vec2{1.0f, 1.0f}), make_fade_out(1.0f), make_hide()));
  }
  slide_title_across(game, *title, 1.5f);
}

}  // namespace

void on_cast_event(Game& game, CastEventOwner owner, NodeHandle, const ArmatureEvent& event) {
  PlayScene& run = play_scene(game);
  CastMember& r = owner ? cast_member(game, *owner) : run.youko_block;
  if (event.kind == ArmatureEventKind::MovementCompleted) {
    if (owner && event.movement == "normal" && r.slot == kSlotMisato && r.completion_armed) {
      end_flight_at_misato(game, *owner);
    }
    return;
  }
  if (event.kind != ArmatureEventKind::FrameEvent || !r.frame_events_armed) return;
  // A member reacts only to its unpause event. The block's events also depend on its state: the
  // check counts while it is Blocked, the start only after on_cast_special has set Crash, so an
  // event from an animation out of turn does nothing.
  if (owner) {
    if (event.name == "special_unpause") on_member_unpause(game, *owner);
  } else if (event.name == "special_check_cff" && r.state == CastState::Blocked) {
    check_cff(game);
  } else if (event.name == "special_unpause" && r.state == CastState::Crash) {
    start_special_mode(game);
  }
}

void check_cff(Game& game) {
  PlayScene& run = play_scene(game);
  CastMember& block = run.youko_block;
  // While cff_spent is unset the chance is granted even without cff_ready. After that cff_ready is
  // required, plus either no_records or a block standing at an exact multiple of 100: 300 passes,
  // 300.5 does not.
  const bool granted =
      (std::fmod(block.x, 100.0f) == 0.0f && run.cff_ready) || (run.no_records && run.cff_ready) || !run.cff_spent;
  if (!granted) {
    play_cast_sound(game, "voiceogg/youko01.ogg");
    return;
  }
  run.cff_spent = true;
  freeze_flight(run);
  set_armature_paused(game, block.armature_node, true);
  run.prompt_voice = play_cast_sound(game, "seogg/se18.ogg");
  if (!block.blocked_member) return;
  CastMember& girl = cast_member(game, *block.blocked_member);
  girl.state = CastState::CffChance;
  girl.awaiting_tap = true;
  set_visible(game, run.special_prompt, true);
  // With auto_tap the chance counts as tapped at once and show_special_prompt is not called;
  // otherwise the result waits for the player.
  if (!run.auto_tap) {
    show_special_prompt(game);
    play_scene(game).tap_result = TapResult::Waiting;
  } else {
    run.tap_result = TapResult::Tapped;
  }
  play_scene(game).tap_window = 1.0f;
}

// The index is captured by value because the call may run after this function has returned.
Action make_special_call(Game& game, std::size_t index) {
  return cast_call(game, [index](Game& g) { on_cast_special(g, index); });
}

void on_cast_special(Game& game, std::size_t index) {
  CastMember& m = cast_member(game, index);
  m.special_running = true;
  m.step = 0;
  m.key_velocity = Vec2{};
  m.key_spin = 0.0f;
  m.key_jump = Vec2{};
  place_youko_block(game, index);
  PlayScene& run = play_scene(game);
  run.pending_mode = mode_of(m.id);
  CastMember& block = run.youko_block;
  // Armed before the animation starts, since on_cast_event drops the block's frame events, its
  // unpause among them, while frame_events_armed is false.
  block.completion_armed = true;
  block.frame_events_armed = true;
  play_once_from(game, block.armature_node, "special", 5);
  if (!run.no_records) {
    unlock_achievement(game, 18);
    // None is 99, and shifting a 32-bit value that far is undefined, so it must be left out.
    // Misato, Touko, Kiri and Miki set 1, 2, 4 and 8: with 13 stored, Touko makes 15 and unlocks
    // 19, and later specials find 15 already there.
    if (run.pending_mode != SpecialMode::None) {
      const std::uint32_t before = run.special_bits;
      run.special_bits |= 1u << static_cast<std::uint32_t>(run.pending_mode);
      if (before != 15 && run.special_bits == 15) unlock_achievement(game, 19);
    }
  }
  play_cast_sound(game, "seogg/se09.ogg");
  play_cast_sound(game, "voiceogg/youko01.ogg");
  play_cast_sound(game, "voiceogg/tavisa04.ogg");
  freeze_flight(run);
  run.youko_block.state = CastState::Crash;
  special_flag(run, SpecialMode::Misato) = true;
  run.youko_gate = false;
}

void cff_missed(Game& game, std::size_t) {
  PlayScene& run = play_scene(game);
  // Once the special has moved the block to Crash, a late miss must not restart the frozen flight.
  if (run.youko_block.state != CastState::Blocked) return;
  play_cast_sound(game, "voiceogg/youko01.ogg");
  if (run.cff_ready) {
    run.slow_steps = 20.0f;
    run.slow_step = 0.0f;
    set_armature_paused(game, run.youko_block.armature_node, false);
  }
}

void start_special_mode(Game& game) {
  play_scene(game).youko_block.kick = Vec2{15.0f, 45.0f};
  apply_kick(game, 15.0f, 45.0f);
  PlayScene& run = play_scene(game);
  run.slow_steps = 70.0f;
  // Measured after the kick and before Kiri replaces the velocity. Seventy steps of q at this
  // speed cover 0.8 world units: at speed 40, q is about 0.000286. The slow step is capped at
  // base_step, which also serves speed 0, where the division gives infinity.
  const float speed = std::sqrt(run.velocity.x * run.velocity.x + run.velocity.y * run.velocity.y);
  const float q = 0.8f / (70.0f * speed);
  run.slow_step = run.base_step < q ? run.base_step : q;
  // Read before the gauge grows, as what is left adds to the new mode: 12 left becomes 32 for Kiri
  // and 42 for the others. Touko over a running Misato shows both signs below, Touko over Touko
  // only the recharge sign.
  const float g = run.mode_gauge;
  const bool changed = g > 0.0f && run.special_mode != run.pending_mode;
  run.special_mode = run.pending_mode;
  Color3 tint;
  if (run.special_mode == SpecialMode::Kiri) {
    // The speed after the kick is kept before the fixed one overwrites it.
    run.saved_velocity = run.velocity;
    run.flat_flight = true;
    run.velocity = Vec2{10.0f, 20.0f};
    run.mode_gauge = g + 20.0f;
    run.speedometer_hidden = true;
    set_label_text(game.nodes, run.speed_label, kHiddenSpeedText);
    tint = Color3{128, 128, 255};
  } else {
    run.mode_gauge = g + 30.0f;
    tint = mode_tint(run.special_mode);
  }
  stop_all_actions(game.nodes, run.flyer_node);
  run_action(game.nodes, run.flyer_body_node, make_tint_to(1.5f, tint));
  const auto flash_child = [&](std::int32_t tag) {
    if (const std::optional<NodeHandle> c = child_tagged(game, run.flyer_node, tag)) {
      set_visible(game, *c, true);
      run_action(game.nodes, *c, make_sequence(make_delay(1.5f), make_hide()));
    }
  };
  if (g > 0.0f) flash_child(kTagRechargeSign);
  if (changed) flash_child(kTagConvertSign);
  play_rings(game);
  show_mode_title(game);
  play_cast_sound(game, "seogg/se01.ogg");
  play_cast_sound(game, "voiceogg/tavisa01.ogg");
}

}  // namespace q::play
