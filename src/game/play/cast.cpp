/*
 * Drives the characters the flyer meets: it queues them in random order, spawns them ahead, moves
 * them past and starts their reactions. spawn_cast_member takes an index from cast_queue and
 * places that member, cast_step moves it and chooses a reaction or marks it passed, and
 * requeue_passed_member puts it back once it has left the screen. Members are addressed by index
 * into the run's cast, and the queue holds such indices. Sounds and calls delayed through
 * cast_call carry the cast_epoch of their creation, so restrict_cast_queue can cancel them by
 * raising it.
 */
#include "game/play/cast.hpp"

// Sections: a member's record, the shared helpers (sounds, calls,
// armatures), the queue and spawning, the member's step with its timed sequences and touko's blades,
// re-queueing and the restricted cast.
#include <cmath>
#include <utility>

#include "armature/armature_node.hpp"
#include "base/fatal.hpp"
#include "base/game_step.hpp"
#include "game/play/cast_reactions.hpp"
#include "game/play/flight.hpp"
#include "game/play/nodes.hpp"
#include "game/play/tags.hpp"
#include "node/action_pass.hpp"

namespace q::play {

namespace {

constexpr float kTwoPowMinus31 = 4.656613e-10f;

// The inverse of the world transform applied to the point; the point itself
// when the transform cannot be inverted.
Vec2 world_to_node(const Game& game, NodeHandle node, Vec2 point) {
  const AffineTransform t = node_to_world_transform(game.nodes, node);
  // The matrix is inverted by its determinant. With a and d 2, b and c 0 and tx 10, a point at x
  // 30 becomes (2 * 20) / 4 = 10.
  const float det = t.a * t.d - t.b * t.c;
  if (det == 0.0f) return point;
  const float x = point.x - t.tx;
  const float y = point.y - t.ty;
  return Vec2{(t.d * x - t.c * y) / det, (-t.b * x + t.a * y) / det};
}

ColorF approach_color(std::uint32_t id) {
  // This is 160 / 255, and the 0.313725 further down is 80 / 255. An id without a case gets white.
  constexpr float k = 0.627451f;
  switch (id) {
    case kIdTouko:
      return ColorF{k, 0.0f, 0.0f, 1.0f};
    case kIdKiri:
      return ColorF{0.0f, 0.0f, k, 1.0f};
    case kIdMiki:
      return ColorF{k, k, 0.0f, 1.0f};
    case kIdYouko:
      return ColorF{k, 0.0f, k, 1.0f};
    case kIdMisato:
      return ColorF{0.0f, k, 0.0f, 1.0f};
    case kIdSakuraba:
      return ColorF{k, 0.313725f, 0.0f, 1.0f};
    case kIdTomoki:
      return ColorF{0.0f, k, k, 1.0f};
    default:
      return ColorF{1.0f, 1.0f, 1.0f, 1.0f};
  }
}

// Marks an approaching member on the indicator with its face and a thin triangle leaning towards
// it. The caller passes distances below 30; from 0 downwards the face is hidden and no triangle is
// added.
void draw_approach_line(Game& game, std::size_t index, float d) {
  PlayScene& run = play_scene(game);
  const CastMember& m = run.cast[index];
  const NodeHandle faces = child_or_null(game, run.approach_indicator, kTagApproachFaces);
  const NodeHandle face = child_or_null(game, faces, character_tag(m.id));
  if (d <= 0.0f) {
    set_visible(game, face, false);
    return;
  }
  // Distances fall into columns 32 wide, one for every 10 units: 25 gives the column at 64, and 5
  // the one at 0.
  const float u = 32.0f * std::floor(d * 0.1f);
  edit(game, face, [u](Node& n) {
    n.position.x = u;
    n.visible = true;
  });
  Vec2 outer{0.0f, 0.0f};
  if (const Node* n = game.nodes.resolve(m.outer_node)) outer = n->position;
  const Vec2 q = world_to_node(game, run.approach_indicator, Vec2{outer.x, outer.y + 150.0f});
  // The tip lies a twentieth of the way from (u, -32) to the member. With u 64 and q at (464, 168)
  // it is (84, -22), so the direction shows while the triangle stays small.
  const Vec2 p{(q.x + 19.0f * u) / 20.0f, (q.y + 19.0f * -32.0f) / 20.0f};
  const ColorF color = approach_color(m.id);
  edit(game, run.approach_lines, [&](Node& n) {
    if (auto* list = std::get_if<TriangleListContent>(&n.node_content)) {
      list->triangles.push_back(Triangle{{Vec2{u - 10.0f, -16.0f}, Vec2{u + 10.0f, -16.0f}, p}, color});
    }
  });
}

void pass_member(Game& game, std::size_t index) {
  PlayScene& run = play_scene(game);
  CastMember& m = run.cast[index];
  m.passed = true;
  if (!run.cff_spent) {
    run.cff_spent = true;
    run.cff_ready = true;
  } else {
    // The first member passed sets cff_ready unconditionally. Later ones set it when their x
    // leaves 90 over a multiple of 100: 190 does, 200 clears it. Spawn distances grow by whole
    // tens, which a float holds exactly at these sizes, so comparing for equality works.
    run.cff_ready = std::fmod(m.x, 100.0f) == 90.0f;
  }
  // The flag was set when this member's partner spawned behind it, and the chance ends once the
  // member is passed.
  if (m.slot == kSlotKiri) special_flag(run, SpecialMode::Kiri) = false;
  if (m.slot == kSlotMiki) special_flag(run, SpecialMode::Miki) = false;
}

// Picks the reaction to a hit. A pending combo comes first, then youko's interception, then the
// member's special, then the normal hit, so the order of the branches is the priority.
void choose_reaction(Game& game, std::size_t index) {
  PlayScene& run = play_scene(game);
  CastMember& m = run.cast[index];
  // Disarming first limits the hit to one for each placement; spawn_cast_member arms the member
  // again.
  m.armed = false;
  freeze_flight(run);
  if (run.combo_pending) {
    m.state = CastState::Combo;
    m.special_running = true;
    // The step and key values of an earlier sequence are cleared, because step_member_keyframes
    // would go on applying them until the first new keyframe.
    m.step = 0;
    m.key_velocity = Vec2{};
    m.key_spin = 0.0f;
    m.key_jump = Vec2{};
    run.combo_pending = false;
    start_combo(game, index);
  } else if (run.youko_gate && m.slot != kSlotYouko) {
    m.state = CastState::Blocked;
    youko_intercept(game, index);
  } else if (special_flag_of(game, index)) {
    if (run.auto_tap) {
      // With auto_tap the answer is already in, so no window is opened, and cast_step collects the
      // result on its next call.
      run.tap_result = TapResult::Tapped;
      m.awaiting_tap = true;
      set_visible(game, run.special_prompt, true);
    } else {
      m.state = CastState::Pending;
      run.prompt_voice = play_effect_once(game.audio, asset_reader(game.assets), "seogg/se18.ogg");
      m.awaiting_tap = true;
      set_visible(game, run.special_prompt, true);
      show_special_prompt(game);
      PlayScene& again = play_scene(game);
      // The open window makes tap_in_flight record the next tap as the answer instead of starting
      // an aerial crash.
      again.tap_window = 1.0f;
      again.tap_result = TapResult::Waiting;
    }
  } else {
    m.state = CastState::Normal;
    normal_hit(game, index);
  }
}

// Throws three bones along one arc for 60 steps while the member stays in the normal state. On
// leaving that state or reaching step 60 it switches itself off.
void sakuraba_sequence(Game& game, CastMember& m) {
  if (m.state != CastState::Normal || m.step >= 60) {
    m.special_running = false;
    m.step = 0;
    return;
  }
  Armature* armature = armature_of(game, m.armature_node);
  // The caller still counts the step, so the sequence also ends on time when there is nothing to
  // move.
  if (m.bones.size() < 3 || !armature) return;
  const auto k = static_cast<float>(m.step - 20);
  // A parabola with its peak of 133.3 at step 20. It starts at about 100 at step 0 and would be
  // back at 0 at step 60, where the sequence stops.
  const float s = -0.0833125f * (k * k) + 133.3f;
  const float t = static_cast<float>(m.step) * kGameStep;
  struct Throw {
    std::size_t bone;
    float speed;
    double turn;
  };
  // Bones 1 and 2 take speeds 2 and 1, crosswise. The turns are 2.5, 5 and 7.5 degrees for each
  // step, in radians. They add up, whereas the offsets are computed anew from the step.
  const Throw throws[] = {
      {0, m.spin_speeds[0], 0.04363323}, {1, m.spin_speeds[2], 0.08726646}, {2, m.spin_speeds[1], 0.13089969}};
  for (const Throw& th : throws) {
    if (BoneState* bone = bone_at_index(*armature, m.bones[th.bone])) {
      bone->offset_x = th.speed * t;
      bone->offset_y = s;
      bone->rotation = static_cast<float>(static_cast<double>(bone->rotation) + th.turn);
    }
  }
}

void play_touko_blades(Game& game, std::size_t index) {
  PlayScene& run = play_scene(game);
  const NodeHandle outer = run.cast[index].outer_node;
  const std::optional<NodeHandle> white = child_tagged(game, run.effect_layer, kTagWhiteLayer);
  const std::optional<NodeHandle> flash = child_tagged(game, run.effect_layer, kTagLastFlash);
  // Both full-screen layers are needed; without either of them the whole effect is left out.
  if (!white || !flash) return;
  set_opacity(game.nodes, *white, 255);
  {
    std::vector<Action> a;
    a.push_back(make_show());
    a.push_back(make_delay(1.55f));
    a.push_back(make_hide());
    run_action(game.nodes, *white, make_sequence(std::move(a)));
  }
  // The flash is shown but transparent until 1.5 s, when a fade of no length makes it opaque. The
  // white layer goes at 1.55 s, so the two overlap and the scene does not show through between
  // them.
  set_opacity(game.nodes, *flash, 0);
  {
    std::vector<Action> a;
    a.push_back(make_show());
    a.push_back(make_delay(1.5f));
    a.push_back(make_fade_in(0.0f));
    a.push_back(make_delay(0.5f));
    a.push_back(make_fade_out(0.3f));
    a.push_back(make_hide());
    run_action(game.nodes, *flash, make_sequence(std::move(a)));
  }
  // Each frame has the delay unit 1.0 and lasts 0.1 s. Without frames the
  // animation has no duration and ends at once.
  const FrameList frames = blade_frames(game);
  std::vector<float> times;
  // Start times are fractions of the whole animation: four frames give 0, 0.25, 0.5 and 0.75 over
  // 0.4 s. With no frames the loop does not run, so nothing is divided by zero.
  for (std::size_t i = 0; i < frames.size(); ++i) {
    times.push_back(static_cast<float>(i) / static_cast<float>(frames.size()));
  }
  const float duration = 0.1f * static_cast<float>(frames.size());
  for (std::int32_t i = 0; i < 3; ++i) {
    const std::optional<NodeHandle> mark = child_tagged(game, outer, kTagFirstToukoMark + i);
    if (!mark) continue;
    // The three marks start 0.2 s apart, at 0, 0.2 and 0.4 s. Their burst and boost wait equally
    // long to stay in time with them.
    const float w = 0.2f * static_cast<float>(i);
    // The action below ends in a fade-out, so a repeated effect has to restore the opacity first.
    set_opacity(game.nodes, *mark, 255);
    {
      std::vector<Action> a;
      a.push_back(make_delay(w));
      a.push_back(make_frame_animation(duration, frames, times, 1, true));
      a.push_back(make_fade_out(0.5f));
      run_action(game.nodes, *mark, make_sequence(std::move(a)));
    }
    if (const std::optional<NodeHandle> burst = child_tagged(game, *mark, kTagMarkBurst)) {
      edit(game, *burst, [](Node& n) { n.scale = Vec2{0.0f, 0.0f}; });
      set_opacity(game.nodes, *burst, 127);
      std::vector<Action> a;
      a.push_back(make_show());
      a.push_back(make_delay(w));
      a.push_back(make_scale_to(0.4f, Vec2{0.5f, 0.5f}));
      a.push_back(make_fade_out(0.2f));
      a.push_back(make_hide());
      run_action(game.nodes, *burst, make_sequence(std::move(a)));
    }
    if (const std::optional<NodeHandle> boost = child_tagged(game, *mark, kTagMarkBoost)) {
      edit(game, *boost, [](Node& n) {
        n.position = Vec2{120.0f, 40.0f};
        n.scale = Vec2{0.0f, 0.0f};
      });
      set_opacity(game.nodes, *boost, 255);
      std::vector<Action> a;
      a.push_back(make_show());
      a.push_back(make_delay(w));
      a.push_back(make_scale_to(0.4f, Vec2{1.0f, 1.0f}));
      a.push_back(make_move_by(0.4f, Vec2{150.0f, 25.0f}));
      a.push_back(make_hide());
      run_action(game.nodes, *boost, make_sequence(std::move(a)));
    }
  }
  if (const std::optional<NodeHandle> zuba = child_tagged(game, outer, kTagToukoBlade)) {
    edit(game, *zuba, [](Node& n) {
      n.scale = Vec2{0.0f, 0.0f};
      n.rotation = Vec2{135.0f, 135.0f};
      n.position = Vec2{280.0f, 150.0f};
    });
    // Scales, turns and moves at once over a shared duration. The scale is a target, while turn
    // and move are relative and add up from part to part.
    const auto part = [](float duration, float scale, float turn, Vec2 move) {
      std::vector<Action> p;
      p.push_back(make_scale_to(duration, Vec2{scale, scale}));
      p.push_back(make_rotate_by(duration, turn));
      p.push_back(make_move_by(duration, move));
      return make_spawn(std::move(p));
    };
    std::vector<Action> a;
    a.push_back(make_show());
    a.push_back(make_delay(0.5f));
    // The three parts last 1 s together, so the blade is gone at 1.5 s, just as the flash appears.
    // By then it has turned from 135 to -5 degrees and moved from (280, 150) to (175, 125).
    a.push_back(part(0.2f, 0.4f, -75.0f, Vec2{0.0f, 33.0f}));
    a.push_back(part(0.15f, 0.65f, -65.0f, Vec2{-67.0f, -16.0f}));
    a.push_back(part(0.65f, 1.0f, 0.0f, Vec2{-38.0f, -42.0f}));
    a.push_back(make_hide());
    run_action(game.nodes, *zuba, make_sequence(std::move(a)));
  }
}

void touko_sequence(Game& game, std::size_t index) {
  // The keyframes move the bone in any state; the sounds and the strike below belong to the crash
  // state.
  step_member_keyframes(game, index);
  PlayScene& run = play_scene(game);
  CastMember& m = run.cast[index];
  if (m.state != CastState::Crash) return;
  if (m.step == 96) {
    play_cast_sound(game, "voiceogg/touko03.ogg");
    std::vector<Action> a;
    a.push_back(make_delay(0.15f));
    a.push_back(play_captured_sound(game, "seogg/se12.ogg"));
    run_action(game.nodes, m.outer_node, make_sequence(std::move(a)));
  } else if (m.step == 126) {
    run.slow_steps = 50.0f;
    run.slow_step = 0.01f;
    // The factor is 1 / 0.9: at this level speed the flyer would close the gap to 1.84 beyond the
    // member in 0.9 units of time.
    level_approach(run, (m.x + 1.84f - run.distance) * 1.1111112f);
    play_touko_blades(game, index);
    play_cast_sound(game, "voiceogg/touko05.ogg");
    play_cast_sound(game, "seogg/se_touko_sp.ogg");
  }
}

void kiri_miki_sequence(Game& game, std::size_t index) {
  step_member_keyframes(game, index);
  PlayScene& run = play_scene(game);
  CastMember& m = run.cast[index];
  // The cue fires on one exact step. cast_step raises the step by one after each call, so it is
  // neither skipped nor repeated.
  if (m.state != CastState::Combo || m.step != 48) return;
  const bool kiri = m.slot == kSlotKiri;
  play_cast_sound(game, "seogg/se17.ogg");
  run.slow_steps = 60.0f;
  run.slow_step = 0.002f;
  run.height = kiri ? 2.05f : 2.15f;
  // The factor is about 1 / 0.068, a very fast approach. With distance and member both at 100,
  // kiri's gap of 1.67 gives a speed of about 24.6.
  level_approach(run, (m.x + (kiri ? 1.67f : 0.97f) - run.distance) * 14.705881f);
}

void run_timed_sequence(Game& game, std::size_t index) {
  PlayScene& run = play_scene(game);
  CastMember& m = run.cast[index];
  switch (m.slot) {
    case kSlotSakuraba:
      sakuraba_sequence(game, m);
      break;
    case kSlotMisato:
      if (m.state == CastState::Crash && m.step == 110) {
        // The lower limit of 0 keeps a flyer already beyond the member from being pulled
        // backwards.
        level_approach(run, std::fmax(0.0f, (m.x - run.distance) * 1.2820513f));
        run.slow_steps = 100.0f;
        run.slow_step = 0.0f;
      }
      break;
    case kSlotKiri:
    case kSlotMiki:
      kiri_miki_sequence(game, index);
      break;
    case kSlotTouko:
      touko_sequence(game, index);
      break;
    default:
      // Slots without a timed sequence clear the flag, so cast_step stops calling here for them.
      m.special_running = false;
      break;
  }
}

}  // namespace

// ---- A member's record ----

CastMember new_cast_member(NodeHandle outer_node, NodeHandle armature_node, std::uint8_t slot, std::uint32_t id,
                           float logical_width) {
  CastMember member;
  member.outer_node = outer_node;
  member.armature_node = armature_node;
  member.slot = slot;
  member.id = id;
  member.x = -1.0f;
  // The offset is in distance units of 100 node units. A width of 800 gives (400 - 50) * 0.01 =
  // 3.5, so a member level with the flyer stands at x 350. That is the x restrict_cast_queue gives
  // the flyer's node, half the width less 50.
  member.screen_offset = static_cast<float>((static_cast<double>(logical_width) * 0.5 - 50.0) * 0.01);
  member.hit_margin = 0.5f;
  member.hit_height = 0.5f;
  member.state = CastState::Pending;
  return member;
}

// ---- Shared helpers ----

CastMember& cast_member(Game& game, std::size_t index) {
  PlayScene& run = play_scene(game);
  // A bad index is treated as a programming error and ends the run, so callers need no check of
  // their own.
  if (index >= run.cast.size()) fatal_error("membre de la distribution hors limites");
  return run.cast[index];
}

std::uint32_t play_cast_sound(Game& game, std::string_view path) {
  return play_sound(game.audio, asset_reader(game.assets), path, false, 1.0f);
}

// Wraps a delayed call so that it does nothing once the cast has been restricted. The epoch is
// read when the action is made and compared when it runs.
Action cast_call(Game& game, std::function<void(Game&)> function) {
  const std::uint32_t epoch = play_scene(game).cast_epoch;
  return make_call(game_callback([epoch, function = std::move(function)](Game& g, NodeHandle) {
    if (play_scene(g).cast_epoch == epoch) function(g);
  }));
}

Action play_captured_sound(Game& game, std::string path) {
  return cast_call(game, [path = std::move(path)](Game& g) { play_cast_sound(g, path); });
}

// Null when the handle no longer resolves, the node is not an armature node or it holds no
// armature. The pointer stays owned by the node and is meant for immediate use.
Armature* armature_of(Game& game, NodeHandle node) {
  Node* n = game.nodes.resolve(node);
  auto* content = n ? std::get_if<ArmatureNodeContent>(&n->node_content) : nullptr;
  return content ? content->armature.get() : nullptr;
}

BoneState* bone_named(Armature& armature, std::string_view name) {
  if (!armature.data) return nullptr;
  // The names are in the shared data and the states in the armature, matched by index. The smaller
  // count keeps the search inside both lists. Of equal names the first is found.
  const std::size_t count = std::min(armature.data->bones.size(), armature.bones.size());
  for (std::size_t i = 0; i < count; ++i) {
    if (armature.data->bones[i].name == name) return &armature.bones[i];
  }
  return nullptr;
}

BoneState* bone_at_index(Armature& armature, std::uint64_t index) {
  return index < armature.bones.size() ? &armature.bones[static_cast<std::size_t>(index)] : nullptr;
}

void play_once_from(Game& game, NodeHandle armature_node, std::string_view movement, std::int32_t frame) {
  if (Armature* armature = armature_of(game, armature_node)) {
    play_animation(*armature, movement, 0);
    goto_frame(*armature, frame);
  }
}

void set_armature_paused(Game& game, NodeHandle armature_node, bool paused) {
  if (Armature* armature = armature_of(game, armature_node)) {
    armature->paused = paused;
    // Bones carry a pause flag of their own, so it is set together with the armature's.
    for (BoneState& bone : armature->bones) bone.paused = paused;
  }
}

void set_color_passed_down(Game& game, NodeHandle node, Color3 color) {
  set_color(game.nodes, node, color);
  const Node* n = game.nodes.resolve(node);
  if (!n) return;
  // The children and the colour are copied out first, so the loop does not rely on the node while
  // the updates run. The displayed colour is passed on, not the requested one, as it is what the
  // node really shows.
  const std::vector<NodeHandle> children = n->children;
  const Color3 shown = n->displayed_color;
  for (const NodeHandle c : children) update_displayed_color(game.nodes, c, shown);
}

void level_approach(PlayScene& run, float vx) {
  run.velocity.x = vx;
  run.velocity.y = 0.0f;
  run.flat_flight = true;
}

void play_member_movement(Game& game, std::size_t index, std::string_view movement, bool completion,
                          bool frame_events) {
  CastMember& m = cast_member(game, index);
  // The flags are joined by or: passing false leaves a flag armed earlier as it is and does not
  // clear it.
  m.completion_armed = m.completion_armed || completion;
  m.frame_events_armed = m.frame_events_armed || frame_events;
  play_once_from(game, m.armature_node, movement, 0);
}

void play_member_voice(Game& game, std::size_t index, std::string_view voice, std::string_view alternative) {
  CastMember& m = cast_member(game, index);
  std::string path(m.alt_voice ? alternative : voice);
  // The alternative voice is a one-time choice, dropped as soon as the path has been picked.
  m.alt_voice = false;
  const NodeHandle outer = m.outer_node;
  std::vector<Action> a;
  a.push_back(make_delay(0.3f));
  a.push_back(play_captured_sound(game, std::move(path)));
  run_action(game.nodes, outer, make_sequence(std::move(a)));
}

// Moves the member's first bone by the keyframe in force. Velocity and spin last until the next
// keyframe, the jump counts once. With a velocity x of 2 and a jump x of 5 at step 10 and the next
// keyframe at step 20, step 10 moves the bone by 7 and steps 11 to 19 by 2 each.
void step_member_keyframes(Game& game, std::size_t index) {
  CastMember& m = cast_member(game, index);
  if (m.bones.empty()) return;
  if (const auto it = m.keyframes.find(m.step); it != m.keyframes.end()) {
    m.key_velocity = it->second.velocity;
    m.key_spin = it->second.spin;
    m.key_jump = it->second.jump;
  }
  if (Armature* armature = armature_of(game, m.armature_node)) {
    if (BoneState* bone = bone_at_index(*armature, m.bones[0])) {
      bone->offset_x += m.key_velocity.x + m.key_jump.x;
      bone->offset_y += m.key_velocity.y + m.key_jump.y;
      // The spin is given in degrees, the bone turns in radians.
      bone->rotation += m.key_spin * 0.017453292f;
    }
  }
  // Cleared even when the armature or bone is missing, so an old jump cannot show up later.
  m.key_jump = Vec2{};
}

// Puts the member's first bone where the flyer is, with the flyer's rotation and colour, so that
// the member's animation can carry her on. A flyer at distance 49.5 and height 1.5 beside a member
// at 50 gives the offset (-50, 150).
void attach_flyer_to_member(Game& game, std::size_t index) {
  PlayScene& run = play_scene(game);
  CastMember& m = cast_member(game, index);
  if (m.bones.empty()) return;
  Armature* armature = armature_of(game, m.armature_node);
  BoneState* bone = armature ? bone_at_index(*armature, m.bones[0]) : nullptr;
  if (!bone) return;
  bone->offset_x = (run.distance - m.x) * 100.0f;
  bone->offset_y = run.height * 100.0f;
  const Node* flyer = game.nodes.resolve(run.flyer_node);
  bone->rotation = flyer ? flyer->rotation.x * 0.017453292f : 0.0f;
  const Node* body = game.nodes.resolve(run.flyer_body_node);
  const Color3 c = body ? body->color : Color3{255, 255, 255};
  // The bone keeps its own alpha, so a hidden or fading bone stays that way.
  bone->tint = Color4{c.r, c.g, c.b, bone->tint.a};
}

bool special_flag_of(Game& game, std::size_t index) {
  PlayScene& run = play_scene(game);
  switch (cast_member(game, index).slot) {
    case kSlotMisato:
      return special_flag(run, SpecialMode::Misato);
    case kSlotKiri:
      return special_flag(run, SpecialMode::Kiri);
    case kSlotMiki:
      return special_flag(run, SpecialMode::Miki);
    case kSlotTouko:
      return special_flag(run, SpecialMode::Touko);
    default:
      return false;
  }
}

FrameList blade_frames(Game& game) {
  FrameList frames;
  for (int n = 1; n <= 4; ++n) {
    const std::string name = "blade" + std::to_string(n) + ".png";
    // A missing picture is left out instead of stored as null. The list gets shorter, and so does
    // the animation, whose length is derived from its size.
    if (std::shared_ptr<const SpriteFrame> frame = get_sprite_frame(*game.assets, name)) {
      frames.push_back(std::move(frame));
    }
  }
  return frames;
}

// ---- Queue and spawning ----

void random_insert(Game& game, std::deque<std::size_t>& queue, std::size_t index) {
  const auto r = static_cast<float>(next_random(game) >> 33);
  const float u = r * kTwoPowMinus31;
  const auto len = static_cast<float>(queue.size());
  // Rounding can pick any place from the front to behind the last entry: with 4 entries and u 0.6,
  // 2.4 becomes 2. The two ends are half as likely as the places between them. An empty queue
  // gives 0.
  const auto position = static_cast<std::size_t>(std::fmin(std::round(u * len), len));
  queue.insert(queue.begin() + static_cast<std::ptrdiff_t>(position), index);
}

void refill_cast_queue(Game& game) {
  PlayScene& run = play_scene(game);
  run.cast_queue.clear();
  // Forgetting the last spawned member keeps the first of the new queue from being paired with one
  // of the old.
  run.last_spawned.reset();
  for (std::size_t i = 0; i < run.cast.size(); ++i) random_insert(game, run.cast_queue, i);
}

// Places at most one member for each call. With next_spawn_distance at 100 the flyer has to reach
// 80; the distance then moves to 110 and the member stands there, 30 ahead, the range from which
// cast_step draws approach lines.
void spawn_cast_member(Game& game) {
  PlayScene& run = play_scene(game);
  if (!(run.distance + 20.0f >= run.next_spawn_distance) || run.cast_queue.empty()) return;
  const std::size_t k = run.cast_queue.front();
  run.cast_queue.pop_front();
  CastMember& member = cast_member(game, k);
  run.next_spawn_distance += 10.0f;
  const float n = run.next_spawn_distance;
  if (Armature* armature = armature_of(game, member.armature_node)) {
    play_animation(*armature, "normal", 0);
    goto_frame(*armature, 0);
  }
  set_armature_paused(game, member.armature_node, true);
  if (run.last_spawned) {
    CastMember& previous = cast_member(game, *run.last_spawned);
    previous.next_id = member.id;
    // The flag goes to the earlier of the two, which is met first. The order of the pair decides
    // between the kiri and the miki flag.
    if (previous.slot == kSlotKiri && member.id == kIdMiki) special_flag(run, SpecialMode::Kiri) = true;
    if (previous.slot == kSlotMiki && member.id == kIdKiri) special_flag(run, SpecialMode::Miki) = true;
  }
  run.last_spawned = k;
  member.x = n;
  member.placed = true;
  member.passed = false;
  member.armed = true;
  member.active = true;
  member.state = CastState::Pending;
  // With the default margin and height of 0.5 a member at 110 is hit between 109 and 111 at a
  // height below 1. The far edge agrees with cast_step, which counts the member as passed more
  // than 1 behind the flyer.
  member.hit_x0 = n - member.hit_margin - 0.5f;
  member.hit_x1 = n + member.hit_margin + 0.5f;
  member.hit_y1 = member.hit_height + 0.5f;
}

// ---- The member's step ----

void cast_step(Game& game, std::size_t index, float flyer_x, float flyer_y) {
  // Order matters here: the member is moved, its running sequence advances, and then passing, a
  // pending tap and a new hit are tested in turn. The sequence comes before the test for passed,
  // so it can finish behind the flyer.
  PlayScene& run = play_scene(game);
  CastMember& m = cast_member(game, index);
  if (!m.active || !m.placed) return;
  const float d = m.x - flyer_x;
  // With a screen offset of 3.5 a member 2 units ahead stands at x 550.
  const float node_x = (m.screen_offset + d) * 100.0f;
  edit(game, m.outer_node, [node_x](Node& n) { n.position.x = node_x; });
  if (m.special_running) {
    run_timed_sequence(game, index);
    cast_member(game, index).step += 1;
  }
  CastMember& member = cast_member(game, index);
  if (member.passed) {
    // A passed member stays visible until it is beyond the edge that requeue_passed_member tests
    // as well.
    edit(game, member.outer_node, [](Node& n) { n.visible = n.position.x > kOffScreenX; });
    return;
  }
  set_visible(game, member.outer_node, true);
  if (d < 30.0f && run.approach_counter == 0) draw_approach_line(game, index, d);
  if (d < -1.0f) {
    pass_member(game, index);
    return;
  }
  // While a tap is awaited the hit test is skipped. The pass test above still applies, so a member
  // left behind is passed even with its prompt open.
  if (member.awaiting_tap) {
    take_tap_result(game, index);
    return;
  }
  if (member.hit_x0 < flyer_x && flyer_x < member.hit_x1 && flyer_y < member.hit_y1 && member.armed) {
    choose_reaction(game, index);
  }
}

void requeue_passed_member(Game& game, std::size_t index) {
  PlayScene& run = play_scene(game);
  CastMember& m = cast_member(game, index);
  if (!m.active) return;
  const Node* outer = game.nodes.resolve(m.outer_node);
  if (!outer) return;
  if (outer->position.x <= kOffScreenX) {
    // youko stays active and out of the queue while her gate is up, so she is not spawned as an
    // ordinary member meanwhile.
    if (m.slot == kSlotYouko && run.youko_gate) return;
    if (m.placed) {
      random_insert(game, run.cast_queue, index);
      // Clearing active stops a second insertion on the next call and makes cast_step skip the
      // member until it is spawned again.
      cast_member(game, index).active = false;
    }
  } else if (m.placed) {
    set_visible(game, m.outer_node, true);
  }
}

// Restarts the flight with a chosen cast and starting values. Position and velocity are written at
// the end, after start_flight, so that the given values are the ones that stand.
void restrict_cast_queue(Game& game, float x, float y, float vx, float vy, std::span<const std::uint32_t> ids) {
  start_flight(game);
  PlayScene& run = play_scene(game);
  // The calls already queued in this step by these nodes see the new epoch
  // and do nothing; the ones still waiting go with their actions.
  run.cast_epoch += 1;
  run.cast_queue.clear();
  for (CastMember& m : run.cast) {
    m.active = false;
    // The far x and the cleared active flag take members out of play until they are spawned. Those
    // not listed stay hidden.
    m.x = -1000.0f;
    set_visible(game, m.outer_node, false);
    stop_all_actions(game.nodes, m.outer_node);
  }
  // youko's block is not an entry of the cast, so its actions, visibility and x are reset
  // separately.
  stop_all_actions(game.nodes, run.youko_block.outer_node);
  // The queue follows the order of the ids, without shuffling. An id that no member has adds
  // nothing, and one listed twice is queued twice.
  for (const std::uint32_t id : ids) {
    for (std::size_t i = 0; i < run.cast.size(); ++i) {
      if (run.cast[i].id == id) run.cast_queue.push_back(i);
    }
  }
  const float w = game.logical_size[0];
  edit(game, run.flyer_node, [w](Node& n) { n.position.x = w / 2.0f - 50.0f; });
  set_color(game.nodes, run.flyer_node, Color3{255, 255, 255});
  set_opacity(game.nodes, run.flyer_body_node, 255);
  set_visible(game, run.youko_block.outer_node, false);
  if (Armature* armature = armature_of(game, run.youko_block.armature_node)) play_animation(*armature, "normal", 0);
  run.youko_block.x = -1000.0f;
  run.velocity = Vec2{vx, vy};
  run.distance = x;
  run.height = y;
}

}  // namespace q::play
