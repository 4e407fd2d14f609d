/*
 * Decides what a hit on a member of the cast does to the flight, the sounds and the scene. A hit
 * goes to normal_hit, to youko_intercept, or through take_tap_result to a delayed crash call. The
 * crash call starts a special in on_cast_crash, which hides the flyer, keeps the velocity in
 * saved_velocity and lets the member carry the flyer along keyframes. on_member_unpause later ends
 * a special or a combo by showing the flyer again and choosing the launch from the member's slot
 * and state, so that state must stay unchanged in between. The play scene holds the shared state:
 * velocity, slow motion and the special flags.
 */
#include "game/play/cast_reactions.hpp"

// Sections: slow motion, the normal hits, youko's block, the special prompt
// and tap result, the crash specials and their release, the combo, the
// crash statistics, the heroine's start.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "game/armature_pass.hpp"
#include "game/gallery_table.hpp"
#include "game/play/cast.hpp"
#include "game/play/flight.hpp"
#include "game/play/nodes.hpp"
#include "game/play/special_modes.hpp"
#include "game/play/tags.hpp"
#include "node/action_pass.hpp"
#include "text/bitmap_label.hpp"

namespace q::play {

namespace {

float speed_of(Vec2 v) {
  return std::sqrt(v.x * v.x + v.y * v.y);
}

// The flag and the label text are set together. The release in on_member_unpause clears the flag
// for combos and for the misato and touko crashes, but not for a kiri or miki crash.
void hide_speedometer(Game& game) {
  PlayScene& run = play_scene(game);
  run.speedometer_hidden = true;
  set_label_text(game.nodes, run.speed_label, kHiddenSpeedText);
}

// Node visibility and run.flyer_hidden must change as a pair; on_member_unpause reverses both.
void hide_flyer(Game& game) {
  PlayScene& run = play_scene(game);
  set_visible(game, run.flyer_node, false);
  run.flyer_hidden = true;
}

void count_tomoki_sakuraba_hit(Game& game) {
  PlayScene& run = play_scene(game);
  run.tomoki_sakuraba_hits += 1;
  // The test is for exactly 10, so the unlock is requested on the tenth hit and not again on the
  // eleventh. Hits still count while records are off, but a tenth hit made then unlocks nothing.
  if (run.tomoki_sakuraba_hits == 10 && !run.no_records) unlock_achievement(game, 21);
}

// Rewinds the timed sequence to step 0 and clears the keyframe motion, so that nothing from an
// earlier run of the same member carries over into the new one.
void reset_special(CastMember& m) {
  m.special_running = true;
  m.step = 0;
  m.key_velocity = Vec2{};
  m.key_spin = 0.0f;
  m.key_jump = Vec2{};
}

// Turns the flight to a new angle without changing its speed, shows the matching arrow bone, and
// gives the member three random spin speeds for its own sequence.
void sakuraba_hit(Game& game, std::size_t index) {
  PlayScene& run = play_scene(game);
  const Vec2 v = run.velocity;
  // The flight angle in degrees, without its sign, is shifted by 45, wrapped at 90 and squeezed
  // into the range 10 to 80. Level flight gives 45 x 0.778 + 10 = 45 degrees; a flight at 30
  // degrees gives 75 x 0.778 + 10, about 68; one at 60 wraps to 15 and gives about 22.
  const float t = std::fmod(std::fabs(std::atan2(v.y, v.x)) * 57.295826f + 45.0f, 90.0f) * 0.7777778f + 10.0f;
  const float speed = speed_of(v);
  const float radians = t * 0.01745328f;
  // Cosine and sine are both positive between 10 and 80 degrees, so the flyer leaves forward and
  // upward even when it came in falling or moving backward.
  run.velocity = Vec2{speed * std::cos(radians), speed * std::sin(radians)};
  play_member_movement(game, index, "normal", true, false);
  if (Armature* armature = armature_of(game, cast_member(game, index).armature_node)) {
    BoneState* up = bone_named(*armature, "angle_up");
    BoneState* down = bone_named(*armature, "angle_down");
    // Both arrows are made transparent first, because an earlier hit may have left the other one
    // showing. Below 45 degrees the down arrow appears, from 45 upward the up arrow; a missing
    // bone is skipped.
    if (up) up->tint.a = 0;
    if (down) down->tint.a = 0;
    if (BoneState* shown = t < 45.0f ? down : up) shown->tint.a = 255;
  }
  play_cast_sound(game, "seogg/se14.ogg");
  begin_slow_motion(game, 50.0f, 1.0f);
  // The shift leaves the top 31 bits of a 64-bit draw. Scaled below, they give spin speeds of
  // about 200 to 266.6, 33.3 to 233.3 and 66.6 to 133.2. The order of the three draws matters for
  // a repeatable random sequence.
  const auto r1 = static_cast<float>(next_random(game) >> 33);
  const auto r2 = static_cast<float>(next_random(game) >> 33);
  const auto r3 = static_cast<float>(next_random(game) >> 33);
  CastMember& m = cast_member(game, index);
  m.spin_speeds[0] = r1 * 3.1013041e-8f + 200.0f;
  m.spin_speeds[1] = r2 * 9.3132257e-8f + 33.3f;
  m.spin_speeds[2] = r3 * 3.1013041e-8f + 66.6f;
  reset_special(m);
  count_tomoki_sakuraba_hit(game);
  play_member_voice(game, index, "voiceogg/sakuraba02.ogg", "voiceogg/sakuraba01.ogg");
}

void kiri_miki_hit(Game& game, std::size_t index) {
  const bool kiri = cast_member(game, index).slot == kSlotKiri;
  // Kiri's kick is written to the record before it is read back. Miki's is taken from her record
  // as it stands, so changing the stored kick elsewhere changes this hit too.
  if (kiri) cast_member(game, index).kick = Vec2{10.0f, 45.0f};
  const Vec2 kick = cast_member(game, index).kick;
  apply_kick(game, kick.x, kick.y);
  play_member_movement(game, index, "normal", true, false);
  // Comes after apply_kick, so the slow step is worked out from the velocity the kick leaves
  // behind.
  begin_slow_motion(game, 50.0f, 1.0f);
  PlayScene& run = play_scene(game);
  special_flag(run, SpecialMode::Touko) = false;
  special_flag(run, SpecialMode::Misato) = true;
  play_cast_sound(game, kiri ? "voiceogg/kiri05.ogg" : "voiceogg/miki05.ogg");
  play_cast_sound(game, "seogg/se01.ogg");
}

// The flash of misato's release.
void misato_flash(Game& game) {
  const PlayScene& run = play_scene(game);
  const std::optional<NodeHandle> flash = child_tagged(game, run.effect_layer, kTagHitFlash);
  const std::optional<NodeHandle> lines = child_tagged(game, run.effect_layer, kTagSpeedLines);
  // Both nodes must exist or neither effect is played.
  if (!flash || !lines) return;
  run_action(game.nodes, *lines, make_sequence(make_show(), make_delay(0.66f), make_hide()));
  // The sequence below ends faded out at three times the size, so opacity and scale are put back
  // before it can play again.
  set_opacity(game.nodes, *flash, 255);
  edit(game, *flash, [](Node& n) { n.scale = Vec2{1.0f, 1.0f}; });
  run_action(game.nodes, *flash,
             make_sequence(make_show(), make_delay(0.66f), make_hide(), make_show(),
                           make_scale_to(0.33f, Vec2{3.0f, 3.0f}), make_fade_out(0.1f), make_hide()));
}

// Armature callback installed by start_heroine_crash. At the crash frame it reveals the flyer,
// clears the aiming figures away and starts the hit effects. Other events of the same armature are
// ignored.
void on_heroine_event(Game& game, NodeHandle node, const ArmatureEvent& event) {
  if (event.kind != ArmatureEventKind::FrameEvent || event.name != "eventCrash") return;
  PlayScene& run = play_scene(game);
  if (Armature* armature = armature_of(game, node)) {
    if (BoneState* bone = bone_named(*armature, "tavisa")) {
      // Bone rotation is in radians and runs opposite to the chosen angle in degrees: a start
      // angle of 45 gives about -0.785.
      bone->rotation = static_cast<float>(-static_cast<double>(run.heroine.start_angle) * 3.141592653589793 / 180.0);
    }
  }
  set_visible(game, run.flyer_node, true);
  for (const std::int32_t tag : {kTagStandFigure, kTagTargetLabel, kTagTargetArrow})
    set_visible(game, child_or_null(game, run.world_layer, tag), false);
  if (const std::optional<NodeHandle> lines = child_tagged(game, run.effect_layer, kTagSpeedLines)) {
    run_action(game.nodes, *lines, make_sequence(make_show(), make_delay(0.66f), make_hide()));
  }
  if (const std::optional<NodeHandle> flash = child_tagged(game, run.effect_layer, kTagHitFlash)) {
    set_opacity(game.nodes, *flash, 255);
    edit(game, *flash, [](Node& n) { n.scale = Vec2{1.0f, 1.0f}; });
    run_action(game.nodes, *flash,
               make_sequence(make_show(), make_delay(0.66f), make_hide(), make_show(),
                             make_scale_to(0.33f, Vec2{3.0f, 3.0f}), make_fade_out(0.22f), make_hide()));
  }
  if (const std::optional<NodeHandle> crash = child_tagged(game, run.effect_layer, kTagCrashSign)) {
    // The sign grows from nothing, so scale and opacity are reset first; a previous run leaves it
    // at full size and faded out.
    edit(game, *crash, [](Node& n) { n.scale = Vec2{0.0f, 0.0f}; });
    set_opacity(game.nodes, *crash, 255);
    run_action(game.nodes, *crash,
               make_sequence(make_show(), make_scale_to(0.44f, Vec2{1.0f, 1.0f}), make_delay(0.44f),
                             make_fade_out(0.2f), make_hide()));
  }
  play_cast_sound(game, "seogg/se17.ogg");
}

}  // namespace

// ---- Slow motion ----

void begin_slow_motion(Game& game, float steps, float factor) {
  PlayScene& run = play_scene(game);
  run.slow_steps = steps;
  const float q = factor / (steps * speed_of(run.velocity));
  // The normal step is the upper limit, so a slow flyer is never sped up. At speed 0 the quotient
  // is infinite and the normal step is used, which avoids a stalled or invalid step.
  run.slow_step = run.base_step < q ? run.base_step : q;
}

// A zero step stops the flight while the velocity keeps its value. The 1000 steps are a long hold,
// which a later begin_slow_motion replaces.
void freeze_flight(PlayScene& run) {
  run.slow_steps = 1000.0f;
  run.slow_step = 0.0f;
}

// ---- Normal hits ----

void normal_hit(Game& game, std::size_t index) {
  PlayScene& run = play_scene(game);
  CastMember& m = cast_member(game, index);
  switch (m.slot) {
    case kSlotYouko: {
      play_member_movement(game, index, "normal", true, false);
      begin_slow_motion(game, 55.0f, 1.0f);
      // Opens the gate for youko's block; youko_block_member closes it again once a block has been
      // made. The hit also withdraws the touko special and cff_ready.
      run.youko_gate = true;
      special_flag(run, SpecialMode::Touko) = false;
      run.cff_ready = false;
      // The sounds fall at 0, 0.3 and 0.6 seconds. They are captured sounds so that a cast
      // restricted in the meantime silences the rest.
      run_action(game.nodes, m.outer_node,
                 make_sequence(play_captured_sound(game, "seogg/se15.ogg"), make_delay(0.3f),
                               play_captured_sound(game, "voiceogg/youko03.ogg"), make_delay(0.3f),
                               play_captured_sound(game, "seogg/se06.ogg")));
      break;
    }
    case kSlotTomoki:
      // Takes 30 percent off the speed and turns a fall into a climb: (20, -10) becomes (14, 7).
      run.velocity = Vec2{0.7f * run.velocity.x, 0.7f * std::fabs(run.velocity.y)};
      play_cast_sound(game, "seogg/se14.ogg");
      begin_slow_motion(game, 50.0f, 1.0f);
      play_member_movement(game, index, "normal", true, false);
      count_tomoki_sakuraba_hit(game);
      play_member_voice(game, index, "voiceogg/tomoki02.ogg", "voiceogg/tomoki01.ogg");
      break;
    case kSlotSakuraba:
      sakuraba_hit(game, index);
      break;
    case kSlotMisato:
      // Hides the body by opacity and leaves the flyer node's visibility alone, while the flight
      // stands still with its velocity kept.
      set_opacity(game.nodes, run.flyer_body_node, 0);
      freeze_flight(run);
      play_member_movement(game, index, "normal", true, false);
      play_cast_sound(game, "seogg/se15.ogg");
      break;
    case kSlotKiri:
    case kSlotMiki:
      kiri_miki_hit(game, index);
      break;
    case kSlotTouko:
      play_member_movement(game, index, "normal", true, false);
      cast_member(game, index).kick = Vec2{11.0f, 20.0f};
      // Called before the kick, so the slow step here follows from the speed at impact, unlike in
      // kiri_miki_hit.
      begin_slow_motion(game, 50.0f, 1.0f);
      apply_kick(game, 11.0f, 20.0f);
      special_flag(play_scene(game), SpecialMode::Touko) = true;
      special_flag(play_scene(game), SpecialMode::Misato) = true;
      play_cast_sound(game, "voiceogg/touko02.ogg");
      play_cast_sound(game, "seogg/se01.ogg");
      break;
    default:
      break;
  }
}

// ---- Youko's block ----

void youko_intercept(Game& game, std::size_t index) {
  switch (cast_member(game, index).slot) {
    case kSlotTomoki:
      play_cast_sound(game, "voiceogg/youko02.ogg");
      youko_block_member(game, index);
      // Must be set before normal_hit, since the reaction chooses between the two voices while it
      // runs.
      cast_member(game, index).alt_voice = true;
      normal_hit(game, index);
      break;
    case kSlotSakuraba:
      youko_block_member(game, index);
      play_cast_sound(game, "voiceogg/youko02.ogg");
      cast_member(game, index).state = CastState::Normal;
      cast_member(game, index).alt_voice = true;
      normal_hit(game, index);
      break;
    default:
      youko_block_member(game, index);
      break;
  }
}

// Puts the block at the member's place both in the world and on screen, so the two positions agree
// from the first step. A missing outer node gives screen x 0.
void place_youko_block(Game& game, std::size_t index) {
  PlayScene& run = play_scene(game);
  const CastMember& m = cast_member(game, index);
  run.youko_block.x = m.x;
  run.youko_block.placed = true;
  const Node* outer = game.nodes.resolve(m.outer_node);
  const float x = outer ? outer->position.x : 0.0f;
  edit(game, run.youko_block.outer_node, [x](Node& n) {
    n.position.x = x;
    n.visible = true;
  });
}

void youko_block_member(Game& game, std::size_t index) {
  place_youko_block(game, index);
  PlayScene& run = play_scene(game);
  CastMember& block = run.youko_block;
  block.blocked_member = index;
  block.state = CastState::Blocked;
  play_cast_sound(game, "seogg/se15.ogg");
  const std::uint32_t id = cast_member(game, index).id;
  // These two get the "cancel" movement, which neither counts as a block nor arms frame events.
  // Other ids count towards the achievement, requested from the fifth block on unless records are
  // off.
  if (id == kIdSakuraba || id == kIdTomoki) {
    block.completion_armed = true;
    play_once_from(game, block.armature_node, "cancel", 0);
  } else {
    if (!run.no_records) {
      run.block_count += 1;
      if (run.block_count >= 5) unlock_achievement(game, 16);
    }
    block.completion_armed = true;
    block.frame_events_armed = true;
    play_once_from(game, block.armature_node, "block", 0);
  }
  begin_slow_motion(game, 30.0f, 1.0f);
  play_scene(game).youko_gate = false;
}

// ---- Special prompt and tap window ----

void show_special_prompt(Game& game) {
  const PlayScene& run = play_scene(game);
  set_visible(game, child_or_null(game, run.special_prompt, kTagPromptMissSign), false);
  if (const std::optional<NodeHandle> press = child_tagged(game, run.special_prompt, kTagPromptPressSign)) {
    set_visible(game, *press, true);
    run_action(game.nodes, *press, make_blink(1.0f, 3));
  }
  const NodeHandle icon = child_or_null(game, run.special_prompt, kTagPromptIcon);
  if (run.special_shine) {
    set_visible(game, child_or_null(game, icon, kTagPromptShine), false);
  } else {
    // special_prompt_success leaves this icon enlarged and faded out, so size and opacity are
    // restored before it is offered again.
    set_opacity(game.nodes, icon, 255);
    edit(game, icon, [](Node& n) {
      n.scale = Vec2{1.0f, 1.0f};
      n.visible = true;
    });
  }
}

void special_prompt_success(Game& game) {
  const PlayScene& run = play_scene(game);
  set_visible(game, child_or_null(game, run.special_prompt, kTagPromptMissSign), false);
  set_visible(game, child_or_null(game, run.special_prompt, kTagPromptPressSign), false);
  const NodeHandle icon = child_or_null(game, run.special_prompt, kTagPromptIcon);
  if (run.special_shine) {
    if (const std::optional<NodeHandle> shine = child_tagged(game, icon, kTagPromptShine)) {
      const float width = content_size(game, icon).width;
      edit(game, *shine, [width](Node& n) {
        // The shine starts half a width left of its origin and travels one full width: an icon 200
        // wide moves it from -100 to 100 in 0.7 seconds, before the prompt is hidden at 1.0.
        n.position.x = -width / 2.0f;
        n.visible = true;
      });
      run_action(game.nodes, *shine, make_move_by(0.7f, Vec2{width, 0.0f}));
    }
  } else {
    run_action(game.nodes, icon, make_spawn(make_scale_to(1.0f, Vec2{1.2f, 1.2f}), make_fade_out(1.0f)));
  }
  run_action(game.nodes, run.special_prompt, make_sequence(make_delay(1.0f), make_hide()));
}

void special_prompt_missed(Game& game) {
  const PlayScene& run = play_scene(game);
  set_visible(game, child_or_null(game, run.special_prompt, kTagPromptPressSign), false);
  set_visible(game, child_or_null(game, run.special_prompt, kTagPromptMissSign), true);
  const NodeHandle icon = child_or_null(game, run.special_prompt, kTagPromptIcon);
  set_visible(game, child_or_null(game, icon, kTagPromptShine), false);
  run_action(game.nodes, run.special_prompt, make_sequence(make_delay(0.8f), make_hide()));
}

// Settles the tap window of a waiting member. While the result is neither tapped nor expired it
// changes nothing, so it can be asked repeatedly; once settled, awaiting_tap is cleared.
void take_tap_result(Game& game, std::size_t index) {
  PlayScene& run = play_scene(game);
  CastMember& m = cast_member(game, index);
  if (run.tap_result == TapResult::Tapped) {
    stop_voice(game.audio, run.prompt_voice);
    play_effect_once(game.audio, asset_reader(game.assets), "seogg/se08.ogg");
    special_prompt_success(game);
    m.awaiting_tap = false;
    // The state is set now, though the special starts a second later, when the success effect is
    // over. A crash needs the state Crash at its release. The cff path needs both cff_ready and
    // CffChance; otherwise a tap leads to a crash.
    Action call = [&] {
      if (run.cff_ready && m.state == CastState::CffChance) {
        m.state = CastState::Blocked;
        return make_special_call(game, index);
      }
      m.state = CastState::Crash;
      return make_crash_call(game, index);
    }();
    run_action(game.nodes, m.outer_node, make_sequence(make_delay(1.0f), std::move(call)));
  } else if (run.tap_result == TapResult::Expired) {
    // A missed tap takes effect at once, without the one second delay of a success.
    special_prompt_missed(game);
    m.awaiting_tap = false;
    if (run.cff_ready && m.state == CastState::CffChance) {
      m.state = CastState::Blocked;
      cff_missed(game, index);
    } else {
      m.state = CastState::Normal;
      normal_hit(game, index);
    }
  }
}

// ---- Crash specials ----

Action make_crash_call(Game& game, std::size_t index) {
  // Captures the index and not a reference, so the member is looked up when the call runs.
  return cast_call(game, [index](Game& g) { on_cast_crash(g, index); });
}

// Starts the special of misato, kiri, miki or touko; other slots return before anything is
// changed. The velocity is saved before it is altered, because the release may need it.
void on_cast_crash(Game& game, std::size_t index) {
  PlayScene& run = play_scene(game);
  CastMember& m = cast_member(game, index);
  const std::uint8_t slot = m.slot;
  if (slot != kSlotMisato && slot != kSlotKiri && slot != kSlotMiki && slot != kSlotTouko) return;
  reset_special(m);
  // The member's lead over the flyer in world units; the formulas below multiply it by 100 to get
  // screen distances.
  const float w = m.x - run.distance;
  switch (slot) {
    case kSlotMisato: {
      hide_flyer(game);
      freeze_flight(run);
      // Must precede the clearing of the velocity, or the release would restore a standstill.
      run.saved_velocity = run.velocity;
      run.velocity = Vec2{};
      run.flat_flight = true;
      run.height = 0.5f;
      if (!m.bones.empty()) {
        if (Armature* armature = armature_of(game, m.armature_node)) {
          if (BoneState* bone = bone_at_index(*armature, m.bones[0])) {
            const Node* body = game.nodes.resolve(run.flyer_body_node);
            const Color3 c = body ? body->color : Color3{255, 255, 255};
            // The bone stands in for the hidden flyer, so it takes the body's colour but keeps its
            // own alpha. Without a body node it becomes white.
            bone->tint = Color4{c.r, c.g, c.b, bone->tint.a};
          }
        }
      }
      hide_speedometer(game);
      play_member_movement(game, index, "special", true, true);
      count_crash_stat(game, "stat_misato_crash", 15, 10, 1);
      play_cast_sound(game, "voiceogg/touko01.ogg");
      // Sounds fall at 0.25, 0.95, 1.2, 1.85, 2.05 and 2.45 seconds after the start. The delays
      // add up, so changing one moves those after it.
      run_action(game.nodes, m.outer_node,
                 make_sequence(make_delay(0.25f), play_captured_sound(game, "seogg/se01.ogg"), make_delay(0.7f),
                               play_captured_sound(game, "voiceogg/kiri02.ogg"), make_delay(0.25f),
                               play_captured_sound(game, "seogg/se01.ogg"), make_delay(0.65f),
                               play_captured_sound(game, "voiceogg/miki03.ogg"), make_delay(0.2f),
                               play_captured_sound(game, "seogg/se01.ogg"), make_delay(0.4f),
                               play_captured_sound(game, "voiceogg/touko06.ogg")));
      break;
    }
    case kSlotKiri: {
      hide_flyer(game);
      attach_flyer_to_member(game, index);
      run.saved_velocity = run.velocity;
      run.velocity.y = 0.0f;
      run.flat_flight = true;
      run.combo_pending = true;
      // Spreads the gap plus 430 over 70 steps: a lead of 2 units gives 630 / 70 = 9. The keyframe
      // below adds the flyer's width c to the same distance, so the bone gains that width over the
      // flight.
      run.velocity.x = (100.0f * w + 430.0f) / 70.0f;
      run.slow_steps = 50.0f;
      run.slow_step = 0.01f;
      const float c = content_size(game, run.flyer_node).width;
      m.keyframes = {{0, CastKeyframe{Vec2{(100.0f * w + 430.0f + c) / 70.0f, 0.0f}, 2.5f, Vec2{}}}};
      play_member_movement(game, index, "special", true, true);
      count_crash_stat(game, "stat_kiri_crash", 14, 10, 4);
      play_cast_sound(game, "voiceogg/kiri03.ogg");
      play_cast_sound(game, "seogg/se05.ogg");
      special_flag(run, SpecialMode::Touko) = false;
      special_flag(run, SpecialMode::Misato) = true;
      hide_speedometer(game);
      break;
    }
    case kSlotMiki: {
      hide_flyer(game);
      attach_flyer_to_member(game, index);
      run.saved_velocity = run.velocity;
      run.velocity.y = 0.0f;
      run.flat_flight = true;
      run.combo_pending = true;
      const float d = (100.0f * w + 150.0f) / 60.0f;
      run.velocity.x = d;
      run.slow_steps = 50.0f;
      run.slow_step = 0.01f;
      // The bone rises 28 steps x 14.285714 = 400, then falls 20 steps x 20 = 400, so it is back
      // at its starting height at step 48 and goes on level. The horizontal part equals the
      // flight's own velocity.
      m.keyframes = {{0, CastKeyframe{Vec2{d, 14.285714f}, 7.5f, Vec2{}}},
                     {28, CastKeyframe{Vec2{d, -20.0f}, 7.5f, Vec2{}}},
                     {48, CastKeyframe{Vec2{d, 0.0f}, 7.5f, Vec2{}}}};
      play_member_movement(game, index, "special", true, true);
      count_crash_stat(game, "stat_miki_crash", 13, 5, 8);
      special_flag(run, SpecialMode::Touko) = false;
      special_flag(run, SpecialMode::Misato) = true;
      hide_speedometer(game);
      play_cast_sound(game, "voiceogg/miki01.ogg");
      play_cast_sound(game, "seogg/se05.ogg");
      break;
    }
    // Touko, the one slot left after the check at the top. The flight is frozen here, so the bone
    // alone covers the distance.
    default: {
      hide_flyer(game);
      run.height = 1.0f;
      attach_flyer_to_member(game, index);
      run.flat_flight = true;
      run.saved_velocity = run.velocity;
      run.combo_pending = false;
      freeze_flight(run);
      // The factor is 1 / 124, matching the empty keyframe at 124 that ends the motion. A lead of
      // 1 unit gives 283.3 / 124, about 2.28 per step.
      const float d = (100.0f * w + 183.3f) * 0.00806452f;
      m.keyframes = {{0, CastKeyframe{Vec2{d, -0.5375825f}, 2.5f, Vec2{}}}, {124, CastKeyframe{}}};
      play_member_movement(game, index, "special", true, true);
      hide_speedometer(game);
      count_crash_stat(game, "stat_touko_crash", 12, 5, 2);
      play_cast_sound(game, "voiceogg/touko07se.ogg");
      special_flag(run, SpecialMode::Touko) = true;
      special_flag(run, SpecialMode::Misato) = true;
      break;
    }
  }
}

// Releases the flyer from the member. The flyer is shown for the four special slots in any state,
// but a launch follows just for Combo with kiri or miki and for Crash.
void on_member_unpause(Game& game, std::size_t index) {
  PlayScene& run = play_scene(game);
  CastMember& m = cast_member(game, index);
  const std::uint8_t slot = m.slot;
  if (slot != kSlotMisato && slot != kSlotKiri && slot != kSlotMiki && slot != kSlotTouko) return;
  set_visible(game, run.flyer_node, true);
  run.flyer_hidden = false;
  float e = 0.0f;
  if (!m.bones.empty()) {
    if (Armature* armature = armature_of(game, m.armature_node)) {
      // The bone's rotation in degrees becomes the flyer's spin, so it leaves at the angle at
      // which it was carried. Without a bone the angle is 0.
      if (const BoneState* bone = bone_at_index(*armature, m.bones[0])) e = bone->rotation * 57.29578f;
    }
  }
  const bool kiri = slot == kSlotKiri;
  if (m.state == CastState::Combo && (kiri || slot == kSlotMiki)) {
    // start_combo saves no velocity of its own, so this is the one last kept, such as by
    // on_cast_crash before the combo. The kick is added on top of it.
    run.velocity = run.saved_velocity;
    m.kick = kiri ? Vec2{25.0f, 60.0f} : Vec2{24.0f, 45.0f};
    apply_kick(game, m.kick.x, m.kick.y);
    PlayScene& after = play_scene(game);
    after.flat_flight = false;
    after.spin = e;
    begin_slow_motion(game, 10.0f, 1.0f);
    play_scene(game).speedometer_hidden = false;
  } else if (m.state == CastState::Crash && (kiri || slot == kSlotMiki)) {
    play_cast_sound(game, "seogg/se01.ogg");
    run.flat_flight = false;
    // A kiri or miki crash drops the saved velocity for a fast, nearly level launch, and caps the
    // height at 1.7 or 1.8. That leaves the flight low for a combo.
    run.velocity = Vec2{30.0f, 1.0f};
    run.spin = e;
    run.height = std::fmin(run.height, kiri ? 1.7f : 1.8f);
    begin_slow_motion(game, kiri ? 20.0f : 10.0f, 1.0f);
    cast_member(game, index).special_running = false;
  } else if (m.state == CastState::Crash && slot == kSlotMisato) {
    play_cast_sound(game, "voiceogg/misato03.ogg");
    play_cast_sound(game, "seogg/se131317.ogg");
    run.flat_flight = false;
    run.velocity = run.saved_velocity;
    run.spin = e;
    // The saved velocity has to be back by now, since it was zero during the special. A factor of
    // 0.5 makes the 40 slow steps cover half the usual distance.
    begin_slow_motion(game, 40.0f, 0.5f);
    m.kick = Vec2{35.0f, 45.0f};
    apply_kick(game, 35.0f, 45.0f);
    cast_member(game, index).special_running = false;
    play_scene(game).speedometer_hidden = false;
    misato_flash(game);
  } else if (m.state == CastState::Crash && slot == kSlotTouko) {
    run.velocity = run.saved_velocity;
    m.kick = Vec2{25.0f, 30.0f};
    apply_kick(game, 25.0f, 30.0f);
    PlayScene& after = play_scene(game);
    after.flat_flight = false;
    begin_slow_motion(game, 40.0f, 1.0f);
    cast_member(game, index).special_running = false;
    play_scene(game).speedometer_hidden = false;
    play_cast_sound(game, "seogg/se16.ogg");
    const NodeHandle outer = cast_member(game, index).outer_node;
    run_action(game.nodes, outer, make_sequence(make_delay(0.2f), play_captured_sound(game, "voiceogg/touko04.ogg")));
  }
}

// ---- Combo ----

void start_combo(Game& game, std::size_t index) {
  PlayScene& run = play_scene(game);
  CastMember& m = cast_member(game, index);
  if (m.slot != kSlotKiri && m.slot != kSlotMiki) return;
  const bool kiri = m.slot == kSlotKiri;
  const float o = kiri ? 67.0f : 83.0f;
  const float h = kiri ? 2.05f : 2.15f;
  const float w = m.x - run.distance;
  hide_flyer(game);
  attach_flyer_to_member(game, index);
  if (const std::optional<NodeHandle> flash = child_tagged(game, run.effect_layer, kTagComboFlash)) {
    set_visible(game, *flash, true);
    set_opacity(game.nodes, *flash, 255);
    run_action(game.nodes, *flash, make_sequence(make_show(), make_delay(1.2f), make_fade_out(0.3f), make_hide()));
  }
  if (const std::optional<NodeHandle> title = child_tagged(game, run.effect_layer, kTagComboTitle)) {
    slide_title_across(game, *title, 0.6666f);
  }
  // Brings the bone to offset o and height h within 48 steps, where the hold keyframe takes over.
  // For kiri with a lead of 1.73 and a height of 0.85 this is 240 / 48 = 5 across and 120 / 48 =
  // 2.5 up.
  const CastKeyframe approach{Vec2{(o + 100.0f * w) / 48.0f, (h - run.height) * 100.0f / 48.0f}, 7.5f, Vec2{}};
  const CastKeyframe hold = kiri ? CastKeyframe{Vec2{2.529412f, -0.735294f}, 3.0f, Vec2{20.0f, 20.0f}}
                                 : CastKeyframe{Vec2{0.991891f, -0.675676f}, 1.5f, Vec2{20.0f, 20.0f}};
  m.keyframes = {{0, approach}, {48, hold}};
  play_member_movement(game, index, "combo", true, true);
  play_cast_sound(game, kiri ? "voiceogg/kiri01.ogg" : "voiceogg/miki04.ogg");
  run_action(game.nodes, m.outer_node,
             make_sequence(make_delay(0.2f), play_captured_sound(game, "seogg/se13.ogg"), make_delay(0.4f),
                           play_captured_sound(game, kiri ? "voiceogg/miki02.ogg" : "voiceogg/kiri04.ogg")));
  special_flag(run, SpecialMode::Touko) = false;
  special_flag(run, SpecialMode::Misato) = true;
}

// ---- Crash statistics ----

void count_crash_stat(Game& game, std::string_view key, std::int32_t achievement, std::int32_t threshold,
                      std::uint32_t bit) {
  PlayScene& run = play_scene(game);
  if (run.no_records) return;
  // The +1 is made in 64 bits after the clamp: a stored 2147483647 gives
  // 2147483648, not a wrapped count that would lose the statistic.
  const std::optional<double> stored = save_number(game.save_store, key);
  // A statistic not stored yet starts at 1. With a threshold of 10, a stored 9 becomes 10 and
  // unlocks; later counts request the same unlock again.
  const std::int64_t n = stored ? std::int64_t{save_number_to_i32(*stored)} + 1 : 1;
  set_setting(game.save_store, key, SaveValue::of_number(static_cast<double>(n)));
  if (n >= threshold) unlock_achievement(game, achievement);
  const std::uint32_t before = run.crash_stat_bits;
  run.crash_stat_bits |= bit;
  // The callers use the bits 1, 2, 4 and 8, so 15 means that all four specials were seen in this
  // run. Comparing with the earlier value requests the unlock once, at the special that completes
  // the set.
  if (before != 15 && run.crash_stat_bits == 15) unlock_achievement(game, 17);
}

// ---- The heroine's start ----

}  // namespace q::play

namespace q::play {

// Plays the opening crash: the record is armed as a placed member, the armature starts, and
// on_heroine_event does the rest at the crash frame.
void start_heroine_crash(Game& game) {
  PlayScene& run = play_scene(game);
  CastMember& h = run.heroine;
  h.x = 0.0f;
  h.placed = true;
  h.passed = false;
  h.armed = true;
  h.active = true;
  h.state = CastState::Pending;
  // The hit box is laid around x 0 and reaches half a unit past the margin on both sides: a margin
  // of 0.5 gives -1 to 1, and a height of 0.5 gives a top of 1.
  h.hit_x0 = -h.hit_margin - 0.5f;
  h.hit_x1 = h.hit_margin + 0.5f;
  h.hit_y1 = h.hit_height + 0.5f;
  edit(game, h.armature_node, [](Node& n) {
    n.position = Vec2{0.0f, 30.0f};
    n.anchor = Vec2{0.5f, 0.5f};
  });
  if (Armature* armature = armature_of(game, h.armature_node)) {
    if (BoneState* bone = bone_named(*armature, "tavisa")) bone->rotation = 0.0f;
    play_animation(*armature, "start_crash", -1);
  }
  set_armature_event_callback(game, h.armature_node, on_heroine_event);
  PlayScene& again = play_scene(game);
  set_visible(game, again.heroine.outer_node, true);
  // Kept for on_heroine_event, which turns the bone to this angle at the crash frame.
  again.heroine.start_angle = again.chosen_angle;
  run_action(game.nodes, again.heroine.outer_node,
             make_sequence(make_delay(0.5f), make_move_by(0.5f, Vec2{-100.0f, -30.0f})));
  // With the anchor in the corner, the meter shrinks towards that corner and not its middle. It
  // begins after 1 second, just as the heroine's move ends.
  edit(game, again.launch_meter, [](Node& n) { n.anchor = Vec2{0.0f, 0.0f}; });
  run_action(game.nodes, again.launch_meter,
             make_sequence(make_delay(1.0f), make_scale_to(0.5f, Vec2{0.0f, 0.0f}), make_hide()));
  play_cast_sound(game, "voiceogg/tavisa03.ogg");
  // Returns x to the start value of a new record, while the hit box keeps the bounds worked out
  // above.
  play_scene(game).heroine.x = -1.0f;
}

}  // namespace q::play
