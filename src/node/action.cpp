/*
 * Builds the Actions that animate a node and runs them through their life. A builder returns a
 * self-contained tree of values; start_action then binds it to a target and captures the node's
 * current values, step_action turns elapsed time into a progress, and apply_action_progress writes
 * the node, walking down through composites. Children of a Sequence, Spawn or Ease have no running
 * clock of their own and live on the progress handed to them. An Action has to be started before
 * it is stepped. Calls and removals are queued in the caller's PendingCalls instead of being
 * carried out on the spot.
 */
#include "node/action.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "base/fatal.hpp"
#include "node/node_arena.hpp"

namespace q {

// Sections: child pair, builders, composites, start, step, progress by kind,
// finish.

ActionPair::ActionPair(Action first, Action second) : block_(new Action[2]{std::move(first), std::move(second)}) {}

// Defaulted here, where Action is complete: assigning may delete the old block, and the header
// declares ActionPair before it defines Action.
ActionPair& ActionPair::operator=(ActionPair&& other) noexcept = default;

// Out of the header for the same reason; destroying the block destroys both children and the
// subtrees they own.
ActionPair::~ActionPair() = default;

// With 64-byte alignment the size grows in whole lines, so one field too many makes it 192 and
// stops the build here. Fields of rare kinds belong in ActionExtra.
static_assert(sizeof(Action) == 128, "an Action is two cache lines");

namespace {

Action timed(ActionKind kind, float duration) {
  Action action;
  action.kind = kind;
  action.duration = duration;
  return action;
}

// Duration 0 means the kind adds nothing to a Sequence's length: a 1 s fade followed by a Call
// gives split 1 / 1 = 1, so the Call falls due exactly at progress 1.
Action instant(ActionKind kind) {
  return timed(kind, 0.0f);
}

// Both action_done and step_action go by this list, so a new kind that has no clock must be added
// here.
bool is_instant(ActionKind kind) {
  return kind == ActionKind::Show || kind == ActionKind::Hide || kind == ActionKind::Call ||
         kind == ActionKind::RemoveSelf;
}

// trunc(clamp(v, 0, 255)); not-a-number gives 0.
std::uint8_t to_byte(float v) {
  // The test is negated so that not-a-number, which fails any comparison, is caught too;
  // converting it, or a value outside the byte's range, would be undefined.
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  return static_cast<std::uint8_t>(v);
}

float max_duration(float d) {
  return std::max(d, kMinActionDuration);
}

// A Sequence of the pair with the duration given (the sum of the children's,
// computed by the caller in its own order).
Action sequence_of(Action first, Action second, float duration) {
  Action action = timed(ActionKind::Sequence, duration);
  // The share of the progress that belongs to the first child: parts of 1 s and 3 s give 1 / 4 =
  // 0.25. Two instant parts give 0, so both run at the first progress applied. The split is fixed
  // here; changing a child's duration later would not move it.
  action.split = first.duration / max_duration(duration);
  action.children_pair = ActionPair(std::move(first), std::move(second));
  return action;
}

Action sequence_pair(Action first, Action second) {
  const float duration = first.duration + second.duration;
  return sequence_of(std::move(first), std::move(second), duration);
}

// A Spawn of the pair lasting `duration`: the longer of the two parts as they
// were before the shorter one was padded (padding sums may round past it).
Action spawn_pair(Action first, Action second, float duration) {
  Action action = timed(ActionKind::Spawn, duration);
  action.children_pair = ActionPair(std::move(first), std::move(second));
  return action;
}

// The Action's extra fields, made with their defaults when it has none.
ActionExtra& extra_of(Action& action) {
  if (!action.extra) action.extra = std::make_unique<ActionExtra>();
  return *action.extra;
}

// Returns the handle stored by start_action; an Action that was not started has none, which is
// fatal.
NodeHandle require_target(const Action& action) {
  if (!action.target) fatal_error("cible");
  return *action.target;
}

}  // namespace

Action make_delay(float duration) {
  return timed(ActionKind::Delay, duration);
}

// Keeps the goal alone. The way there depends on where the node stands when the Action starts, so
// start_action computes the delta.
Action make_move_to(float duration, Vec2 point) {
  Action action = timed(ActionKind::MoveTo, duration);
  action.goal = point;
  return action;
}

Action make_move_by(float duration, Vec2 delta) {
  Action action = timed(ActionKind::MoveBy, duration);
  action.delta = delta;
  return action;
}

Action make_jump_by(float duration, Vec2 delta, float height, std::uint32_t jumps) {
  Action action = timed(ActionKind::JumpBy, duration);
  action.delta = delta;
  action.jump_height = height;
  action.jumps = jumps;
  return action;
}

Action make_scale_to(float duration, Vec2 scale) {
  Action action = timed(ActionKind::ScaleTo, duration);
  action.goal = scale;
  // The way from the start, kept so that a step reads no more than a move's
  // fields; start is 0 until start_action captures it.
  action.delta = scale;
  return action;
}

Action make_rotate_to(float duration, Vec2 rotation) {
  Action action = timed(ActionKind::RotateTo, duration);
  action.goal = rotation;
  return action;
}

Action make_rotate_by(float duration, float angle) {
  Action action = timed(ActionKind::RotateBy, duration);
  action.angle = angle;
  return action;
}

Action make_fade_to(float duration, std::uint8_t opacity) {
  Action action = timed(ActionKind::FadeTo, duration);
  action.target_opacity = opacity;
  return action;
}

// FadeIn and FadeOut, unlike FadeTo, capture nothing from the node: one at opacity 200 drops to 0
// on the first step of a fade in and then rises to 255.
Action make_fade_in(float duration) {
  return timed(ActionKind::FadeIn, duration);
}
Action make_fade_out(float duration) {
  return timed(ActionKind::FadeOut, duration);
}

Action make_tint_to(float duration, Color3 color) {
  Action action = timed(ActionKind::TintTo, duration);
  action.target_color = color;
  return action;
}

Action make_blink(float duration, std::uint32_t count) {
  Action action = timed(ActionKind::Blink, duration);
  action.blink_count = count;
  return action;
}

// The start times must rise and cover the frames: apply_frame_animation stops at the first time
// beyond its progress, and reaching a frame without a time is fatal.
Action make_frame_animation(float duration, FrameList frames, std::vector<float> times, std::uint32_t loops,
                            bool restore_frame) {
  Action action = timed(ActionKind::FrameAnimation, duration);
  ActionExtra& extra = extra_of(action);
  extra.frame_list = std::make_shared<const FrameList>(std::move(frames));
  extra.frame_times = std::make_shared<const std::vector<float>>(std::move(times));
  extra.loops = loops;
  extra.restore_frame = restore_frame;
  return action;
}

Action make_progress_to(float duration, float from, float to) {
  Action action = timed(ActionKind::ProgressTo, duration);
  ActionExtra& extra = extra_of(action);
  extra.from_percentage = from;
  extra.target_percentage = to;
  return action;
}

Action make_cosine_flip(float duration, float start_angle, float sweep) {
  Action action = timed(ActionKind::CosineFlip, duration);
  ActionExtra& extra = extra_of(action);
  extra.start_angle = start_angle;
  extra.sweep = sweep;
  return action;
}

Action make_repeat_forever(Action child) {
  Action action = timed(ActionKind::RepeatForever, 0.0f);
  action.child = std::make_unique<Action>(std::move(child));
  return action;
}

Action make_ease(Action child, EaseKind kind, float rate) {
  // The Ease takes over its child's duration because it alone keeps the time; the child is handed
  // an eased progress and its own elapsed time stays 0.
  Action action = timed(ActionKind::Ease, child.duration);
  action.ease_kind = kind;
  action.rate = rate;
  action.child = std::make_unique<Action>(std::move(child));
  return action;
}

Action make_show() {
  return instant(ActionKind::Show);
}
Action make_hide() {
  return instant(ActionKind::Hide);
}

Action make_call(NodeCallback callback) {
  return make_call(std::make_shared<const NodeCallback>(std::move(callback)));
}

// The callback is shared because the entry a Call queues holds it as well, so the function stays
// alive even if the Action is destroyed before the queue is worked off.
Action make_call(SharedNodeCallback callback) {
  Action action = instant(ActionKind::Call);
  extra_of(action).callback = std::move(callback);
  return action;
}

Action make_remove_self() {
  return instant(ActionKind::RemoveSelf);
}

Action make_sequence(std::vector<Action> actions) {
  // An empty list still yields a Sequence with two children, since sequence_due_child does nothing
  // for an empty pair.
  if (actions.empty()) return sequence_pair(make_delay(0.0f), make_delay(0.0f));
  if (actions.size() == 1) {
    // Padding with a delay of 0 keeps the length, and the split becomes d / d = 1, so a single
    // timed Action receives the whole progress unchanged.
    const float duration = actions[0].duration;
    return sequence_of(std::move(actions[0]), make_delay(0.0f), duration);
  }
  Action result = sequence_pair(std::move(actions[0]), std::move(actions[1]));
  // Each round wraps the result so far as the first child. Parts of 1, 2 and 3 s give an inner
  // pair of 3 s with split 1/3 and an outer one of 6 s with split 3 / 6 = 0.5.
  for (std::size_t i = 2; i < actions.size(); ++i) result = sequence_pair(std::move(result), std::move(actions[i]));
  return result;
}

Action make_spawn(std::vector<Action> actions) {
  if (actions.empty()) return make_delay(0.0f);
  Action result = std::move(actions[0]);
  for (std::size_t i = 1; i < actions.size(); ++i) {
    Action next = std::move(actions[i]);
    const float a = result.duration;
    const float b = next.duration;
    // A Spawn hands the same progress to both parts, so without padding the shorter one would be
    // stretched to the full length. With 2 s and 0.5 s, the second becomes a Sequence with a 1.5 s
    // delay and split 0.25, and is through at progress 0.25.
    if (a > b) next = sequence_pair(std::move(next), make_delay(a - b));
    if (a < b) result = sequence_pair(std::move(result), make_delay(b - a));
    result = spawn_pair(std::move(result), std::move(next), std::max(a, b));
  }
  return result;
}

// Instant kinds count as done even before they have been applied, so callers apply first and ask
// afterwards. RepeatForever is excluded by name because its duration of 0 would otherwise make it
// done at once.
bool action_done(const Action& action) {
  if (is_instant(action.kind)) return true;
  return action.kind != ActionKind::RepeatForever && action.elapsed >= action.duration;
}

// May be called again on an Action that has already run, which is how RepeatForever restarts its
// child and a Sequence goes back to an earlier one; the clock and the captured values are then
// taken afresh.
void start_action(Action& action, NodeHandle target, const Node& node) {
  action.target = target;
  action.elapsed = 0.0f;
  action.first_step = true;
  switch (action.kind) {
    case ActionKind::MoveTo:
      action.start = node.position;
      action.delta = Vec2{action.goal.x - node.position.x, action.goal.y - node.position.y};
      // Equal to the start, so the first progress applied finds no movement made by others.
      action.previous = node.position;
      break;
    case ActionKind::MoveBy:
    case ActionKind::JumpBy:
      action.start = node.position;
      action.previous = node.position;
      break;
    case ActionKind::ScaleTo:
      action.start = node.scale;
      action.delta = Vec2{action.goal.x - node.scale.x, action.goal.y - node.scale.y};
      break;
    case ActionKind::RotateTo: {
      auto axis = [](float r, float goal, float& start, float& difference) {
        // The remainder keeps the sign of r: 450 becomes 90 and -450 becomes -90.
        start = r > 0.0f ? std::fmod(r, 360.0f) : std::fmod(r, -360.0f);
        difference = goal - start;
        // From 350 to a goal of 10 the difference is -340, so 360 is added and the node turns 20
        // degrees forward. It ends at 370, which looks the same as 10 but is not reduced to it.
        if (difference > 180.0f) difference -= 360.0f;
        if (difference < -180.0f) difference += 360.0f;
      };
      axis(node.rotation.x, action.goal.x, action.start.x, action.difference.x);
      axis(node.rotation.y, action.goal.y, action.start.y, action.difference.y);
      break;
    }
    case ActionKind::RotateBy:
      action.start = node.rotation;
      break;
    case ActionKind::FadeTo:
      action.from_opacity = node.opacity;
      break;
    case ActionKind::TintTo:
      action.from_color = node.color;
      break;
    case ActionKind::Blink:
      action.saved_visibility = node.visible;
      break;
    case ActionKind::FrameAnimation: {
      ActionExtra& extra = extra_of(action);
      extra.loops_done = 0;
      extra.next_frame_index = 0;
      extra.saved_frame.reset();
      // Only a Sprite has a frame to save. On other content the animation still counts through its
      // frames but writes nothing.
      const auto* sprite = std::get_if<SpriteContent>(&node.node_content);
      if (extra.restore_frame && sprite) extra.saved_frame = sprite->sprite_frame;
      break;
    }
    case ActionKind::ProgressTo:
      if (const auto* progress = std::get_if<ProgressSpriteContent>(&node.node_content)) {
        extra_of(action).from_percentage = progress->percentage;
      }
      break;
    case ActionKind::Sequence:
      // The children are not started here. sequence_due_child starts each one when its share
      // begins, so that the second captures the node as the first has left it.
      action.current_child = -1;
      break;
    case ActionKind::Spawn:
      for (std::size_t i = 0; i < 2; ++i) {
        if (Action* c = action.children_pair[i]) start_action(*c, target, node);
      }
      break;
    case ActionKind::RepeatForever:
    case ActionKind::Ease:
      if (action.child) start_action(*action.child, target, node);
      break;
    default:
      break;
  }
}

// Meant for the Action at the top of a node's list. It recurses only into a RepeatForever's child;
// the children of other composites are reached through apply_action_progress.
void step_action(Action& action, float dt, Node& node, PendingCalls& pending_calls) {
  // A RepeatForever without a target of its own restarts its child with the
  // child's target; only when neither has one is it fatal (below).
  if (action.kind != ActionKind::RepeatForever) require_target(action);
  if (action.kind == ActionKind::RepeatForever) {
    if (!action.child) return;
    Action& child = *action.child;
    step_action(child, dt, node, pending_calls);
    if (action_done(child)) {
      // Has to be read before start_action sets the clock back to 0. A 1 s child at 1.02 s leaves
      // 0.02 s.
      const float overshoot = child.elapsed - child.duration;
      const std::optional<NodeHandle> target = action.target ? action.target : child.target;
      if (!target) fatal_error("cible");
      start_action(child, *target, node);
      // The first step after a start ignores its dt and applies progress 0. This call uses that
      // step up; otherwise the overshoot below would be lost and the loop would run late.
      step_action(child, 0.0f, node, pending_calls);
      // Puts the restarted child at the overshoot, 0.02 s in the case above. If that is longer
      // than the child itself, it stays in the child's clock and is worked off by one duration per
      // step.
      step_action(child, overshoot, node, pending_calls);
    }
    return;
  }
  if (is_instant(action.kind)) {
    apply_action_progress(action, 1.0f, node, pending_calls);
    return;
  }
  // The dt of the first step is dropped, so a long step just after the start does not skip the
  // beginning of the animation.
  if (action.first_step) {
    action.first_step = false;
    action.elapsed = 0.0f;
  } else {
    action.elapsed += dt;
  }
  // The last step mostly lands past the end, as 0.51 s of 0.5 s gives 1.02; clamping applies
  // exactly 1 and so the exact end values. The elapsed time itself is left unclamped because
  // RepeatForever takes the overshoot from it.
  const float p = std::clamp(action.elapsed / max_duration(action.duration), 0.0f, 1.0f);
  apply_action_progress(action, p, node, pending_calls);
}

float ease_progress(EaseKind kind, float rate, float p) {
  switch (kind) {
    case EaseKind::Out:
      // With rate 2, progress 0.25 becomes 0.5 here and 0.0625 for In: Out starts fast, In starts
      // slowly.
      return std::pow(p, 1.0f / rate);
    case EaseKind::BounceOut:
      // BounceOut ignores the rate. It is made of four parabolas that meet at 1: the first climbs
      // from 0, and the others dip to 0.75, 0.9375 and 0.984375 and come back to 1. At p = 0.2 the
      // result is 7.5625 x 0.04 = 0.3025.
      if (p < 0.363636374f) return 7.5625f * p * p;
      if (p < 0.727272749f) {
        const float t = p - 0.545454562f;
        return 7.5625f * (t * t) + 0.75f;
      }
      if (p < 0.909090936f) {
        const float t = p - 0.818181813f;
        return 7.5625f * (t * t) + 0.9375f;
      }
      {
        const float t = p - 0.954545438f;
        return 7.5625f * (t * t) + 0.984375f;
      }
    default:
      return std::pow(p, rate);
  }
}

namespace {

// A Sequence's part of applying progress p: hands over between the children
// as needed and returns the child to apply next with its progress (p is
// replaced), or null when nothing more is applied. The caller applies it;
// the child never looks at its Sequence, so current_child may be set first.
Action* sequence_due_child(Action& action, float& p, Node& node, PendingCalls& pending_calls) {
  const NodeHandle target = require_target(action);
  Action* children[2] = {action.children_pair[0], action.children_pair[1]};
  if (!children[0] || !children[1]) return nullptr;
  const float s = action.split;
  int due = 0;
  float q = 0.0f;
  // Rescales p to the due child's own 0..1. With split 0.25, p = 0.1 gives the first child 0.1 /
  // 0.25 = 0.4, and p = 0.4 gives the second 0.15 / 0.75 = 0.2.
  if (p < s) {
    q = s == 0.0f ? 1.0f : p / s;
  } else {
    due = 1;
    // A split of 1 leaves the second child no room, as with an instant one at the end; it gets
    // progress 1 at once, which also avoids dividing by 0.
    q = s == 1.0f ? 1.0f : (p - s) / (1.0f - s);
  }
  const int c = action.current_child;
  if (due == 1) {
    if (c == -1) {
      // The progress went past the first child before it was ever applied, either in one long step
      // or because its share is 0. It is still run in full, so that its end values and queued
      // calls are not lost.
      start_action(*children[0], target, node);
      apply_action_progress(*children[0], 1.0f, node, pending_calls);
      finish_action(*children[0], node);
    } else if (c == 0) {
      // The last progress the first child saw was probably short of 1. It is brought to its end
      // before the second child starts, because that one captures the node's values.
      apply_action_progress(*children[0], 1.0f, node, pending_calls);
      finish_action(*children[0], node);
    }
  } else if (c == 1) {
    // The progress has fallen back below the split, as happens inside a BounceOut Ease. The second
    // child gets progress 0 and is finished, and the first is started anew below.
    apply_action_progress(*children[1], 0.0f, node, pending_calls);
    finish_action(*children[1], node);
  }
  // Keeps an instant child from being applied again while the progress stays in its share: a Call
  // at the end, reached at p = 1, is queued once even if p = 1 is applied again. Timed children of
  // some length pass, as their elapsed time stays 0.
  if (due == c && action_done(*children[due])) return nullptr;
  if (due != c) start_action(*children[due], target, node);
  action.current_child = due;
  p = q;
  return children[due];
}

void apply_frame_animation(ActionExtra& animation, float p, Node& node) {
  // Progress 1 is not wrapped: its remainder would be 0, the start of a loop, and the last frames
  // would not be shown.
  if (p < 1.0f) {
    // Measured in loops. With 2 loops, p = 0.6 gives t = 1.2: loop 1 has begun, so the frames
    // start over and p becomes 0.2 within it.
    const float t = p * static_cast<float>(animation.loops);
    std::uint32_t k = 0;
    // Converting a float beyond the range of the integer is undefined, so it is capped first.
    if (t >= 4294967296.0f) {
      k = std::numeric_limits<std::uint32_t>::max();
    } else if (t > 0.0f) {
      k = static_cast<std::uint32_t>(t);
    }
    if (k > animation.loops_done) {
      animation.next_frame_index = 0;
      animation.loops_done += 1;
    }
    p = std::fmod(t, 1.0f);
  }
  const std::size_t frames = animation.frame_list ? animation.frame_list->size() : 0;
  const std::size_t times = animation.frame_times ? animation.frame_times->size() : 0;
  // Goes through the frames that have come due since the last call. With start times 0, 0.25, 0.5
  // and 0.75, a first call at p = 0.6 sets frames 0, 1 and 2, and the last one set stays. The
  // index keeps them from being set again within the loop.
  while (animation.next_frame_index < frames) {
    if (animation.next_frame_index >= times) fatal_error("index out of range");
    if ((*animation.frame_times)[animation.next_frame_index] > p) break;
    if (auto* sprite = std::get_if<SpriteContent>(&node.node_content)) {
      // The new frame may have another size, so the node's content size is written along with it.
      node.content_size = set_sprite_frame(*sprite, (*animation.frame_list)[animation.next_frame_index]);
    }
    animation.next_frame_index += 1;
  }
}

// Every kind but Sequence.
void apply_other_progress(Action& action, float p, Node& node, PendingCalls& pending_calls) {
  switch (action.kind) {
    case ActionKind::Delay:
    case ActionKind::RepeatForever:
      break;
    case ActionKind::MoveTo:
    case ActionKind::MoveBy:
      // Shifts the path by whatever moved the node since this Action last wrote it. Two moves in a
      // Spawn therefore add up: (10, 0) and (0, 10) end at (10, 10) from the origin. A MoveTo
      // disturbed this way ends beside its goal by the same shift.
      action.start.x += node.position.x - action.previous.x;
      action.start.y += node.position.y - action.previous.y;
      node.position = Vec2{action.start.x + p * action.delta.x, action.start.y + p * action.delta.y};
      action.previous = node.position;
      break;
    case ActionKind::JumpBy: {
      action.start.x += node.position.x - action.previous.x;
      action.start.y += node.position.y - action.previous.y;
      // The position within the current jump. 4f(1 - f) is 0 at both ends and 1 in the middle:
      // with 2 jumps, p = 0.25 gives f = 0.5 and the full height, while p = 0.5 and p = 1 give f =
      // 0, back on the straight line.
      const float f = std::fmod(static_cast<float>(action.jumps) * p, 1.0f);
      const float x = action.start.x + p * action.delta.x;
      const float y = action.start.y + p * action.delta.y + action.jump_height * 4.0f * f * (1.0f - f);
      node.position = Vec2{x, y};
      action.previous = node.position;
      break;
    }
    case ActionKind::ScaleTo:
      // delta is goal - start, computed once by start_action.
      node.scale = Vec2{action.start.x + p * action.delta.x, action.start.y + p * action.delta.y};
      break;
    case ActionKind::RotateTo:
      // Written from the captured start alone, as scale is too. Unlike with a move, a change made
      // by others in the meantime is overwritten.
      node.rotation = Vec2{action.start.x + p * action.difference.x, action.start.y + p * action.difference.y};
      break;
    case ActionKind::RotateBy:
      node.rotation = Vec2{action.start.x + p * action.angle, action.start.y + p * action.angle};
      break;
    case ActionKind::FadeTo: {
      const float from = action.from_opacity;
      const float to = action.target_opacity;
      node.opacity = to_byte(from + (to - from) * p);
      break;
    }
    case ActionKind::FadeIn:
      // Truncated rather than rounded: p = 0.5 gives 127.5 and writes 127.
      node.opacity = to_byte(p * 255.0f);
      break;
    case ActionKind::FadeOut:
      node.opacity = to_byte((1.0f - p) * 255.0f);
      break;
    case ActionKind::TintTo: {
      auto channel = [p](std::uint8_t from_byte, std::uint8_t to_byte_value) {
        const float from = from_byte;
        const float to = to_byte_value;
        return to_byte(from + (to - from) * p);
      };
      node.color = Color3{channel(action.from_color.r, action.target_color.r),
                          channel(action.from_color.g, action.target_color.g),
                          channel(action.from_color.b, action.target_color.b)};
      break;
    }
    case ActionKind::Blink:
      // Progress 1 writes nothing; finish_action puts the saved visibility back.
      if (p < 1.0f) {
        // The length of one blink, hidden in its first half and visible in its second. A count of
        // 2 gives 0.5: hidden up to p = 0.25, visible until 0.5, then the same again.
        const float s = 1.0f / static_cast<float>(action.blink_count);
        node.visible = std::fmod(p, s) > s * 0.5f;
      }
      break;
    case ActionKind::FrameAnimation:
      apply_frame_animation(extra_of(action), p, node);
      break;
    case ActionKind::ProgressTo:
      if (auto* progress = std::get_if<ProgressSpriteContent>(&node.node_content)) {
        const ActionExtra& extra = extra_of(action);
        progress->percentage = p * (extra.target_percentage - extra.from_percentage) + extra.from_percentage;
      }
      break;
    case ActionKind::CosineFlip: {
      const ActionExtra& extra = extra_of(action);
      // Replaces the x scale and leaves y alone. A start of 0 with a sweep of 180 goes from 1
      // through 0 half way, where the node is edge-on, to -1, its mirror image.
      node.scale.x = std::cos((p * extra.sweep + extra.start_angle) * kDegreeInRadians);
      break;
    }
    case ActionKind::Sequence:
      // Walked down by apply_action_progress.
      break;
    case ActionKind::Spawn:
      for (std::size_t i = 0; i < 2; ++i) {
        // Child 0 goes first, so where both write the same value, child 1's stands.
        if (Action* c = action.children_pair[i]) apply_action_progress(*c, p, node, pending_calls);
      }
      break;
    case ActionKind::Ease:
      if (action.child) {
        apply_action_progress(*action.child, ease_progress(action.ease_kind, action.rate, p), node, pending_calls);
      }
      break;
    case ActionKind::Show:
      node.visible = true;
      break;
    case ActionKind::Hide:
      node.visible = false;
      break;
    case ActionKind::Call: {
      const NodeHandle target = require_target(action);
      // A Call without a function queues nothing: a pending entry without a
      // callback would be a removal.
      if (action.extra && action.extra->callback && *action.extra->callback) {
        // Queued rather than run here, because the function could change this node or its Actions
        // while they are still being applied.
        pending_calls.push_back(PendingNodeCall{action.extra->callback, target});
      }
      break;
    }
    case ActionKind::RemoveSelf:
      pending_calls.push_back(PendingNodeCall{nullptr, require_target(action)});
      break;
  }
}

}  // namespace

// The progress is a copy that sequence_due_child rescales at each level on the way down. The loop
// covers the child due now; children completed during a handover, and those of Spawn and Ease,
// still come back here by recursion.
void apply_action_progress(Action& action, float p, Node& node, PendingCalls& pending_calls) {
  // Nested Sequences are walked down in a loop rather than by recursion.
  Action* current = &action;
  while (current->kind == ActionKind::Sequence) {
    current = sequence_due_child(*current, p, node, pending_calls);
    if (!current) return;
  }
  apply_other_progress(*current, p, node, pending_calls);
}

// Does not bring the node to its end values: a move taken off half way leaves the node where it
// is, and a Call not yet reached stays unqueued.
void finish_action(Action& action, Node& node) {
  switch (action.kind) {
    case ActionKind::Blink:
      node.visible = action.saved_visibility;
      break;
    case ActionKind::FrameAnimation:
      // saved_frame is empty if the node was no Sprite at the start, and then there is nothing to
      // give back.
      if (action.extra && action.extra->restore_frame && action.extra->saved_frame) {
        if (auto* sprite = std::get_if<SpriteContent>(&node.node_content)) {
          node.content_size = set_sprite_frame(*sprite, action.extra->saved_frame);
        }
      }
      break;
    case ActionKind::Sequence:
      // The child last applied is the only one left to finish, as the handover has finished the
      // other. At -1 neither has been started.
      if (action.current_child >= 0) {
        if (Action* c = action.children_pair[static_cast<std::size_t>(action.current_child)]) finish_action(*c, node);
      }
      break;
    case ActionKind::Spawn:
      for (std::size_t i = 0; i < 2; ++i) {
        if (Action* c = action.children_pair[i]) finish_action(*c, node);
      }
      break;
    case ActionKind::RepeatForever:
    case ActionKind::Ease:
      if (action.child) finish_action(*action.child, node);
      break;
    default:
      break;
  }
}

}  // namespace q
