#pragma once
// Actions: animations of one node over game time, driven by progress. Every
// timed Action turns its elapsed time into a progress p in 0..1 and writes the
// node's values for that p; composites hand a derived progress to their
// children. Builders never touch a node; run_action (action_pass.hpp) starts
// an Action on one.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "assets/sprite_frame.hpp"
#include "base/geometry.hpp"
#include "node/node_content.hpp"
#include "node/node_context.hpp"
#include "node/node_handle.hpp"

namespace q {

struct Node;

enum class ActionKind : std::uint8_t {
  Delay = 0,
  MoveTo = 1,
  MoveBy = 2,
  JumpBy = 3,
  ScaleTo = 4,
  RotateTo = 5,
  RotateBy = 6,
  FadeTo = 7,
  FadeIn = 8,
  FadeOut = 9,
  TintTo = 10,
  Blink = 11,
  FrameAnimation = 12,
  ProgressTo = 13,
  CosineFlip = 14,
  Sequence = 15,
  Spawn = 16,
  RepeatForever = 17,
  Ease = 18,
  Show = 19,
  Hide = 20,
  Call = 21,
  RemoveSelf = 22,
};

enum class EaseKind : std::uint32_t { In = 0, Out = 1, BounceOut = 2 };

// The smallest duration divided by, so a zero duration gives progress 0.
inline constexpr float kMinActionDuration = 1.1920929e-7f;

using FrameList = std::vector<std::shared_ptr<const SpriteFrame>>;

struct Action;

// The two children of a Sequence or Spawn, side by side in one block; [i] is
// child i, or null while the pair is empty. Move-only.
class ActionPair {
 public:
  ActionPair() = default;
  ActionPair(Action first, Action second);
  ActionPair(ActionPair&& other) noexcept = default;
  ActionPair& operator=(ActionPair&& other) noexcept;
  ~ActionPair();

  Action* operator[](std::size_t index) const;

 private:
  std::unique_ptr<Action[]> block_;
};

// The fields of the kinds that do not fit in an Action (FrameAnimation,
// ProgressTo, CosineFlip, Call), held by the Action.
struct ActionExtra {
  // FrameAnimation.
  bool restore_frame = false;
  std::uint32_t loops = 1;
  std::shared_ptr<const FrameList> frame_list;
  // Start of each frame as a fraction of one loop.
  std::shared_ptr<const std::vector<float>> frame_times;
  std::uint32_t loops_done = 0;
  std::uint32_t next_frame_index = 0;
  std::shared_ptr<const SpriteFrame> saved_frame;
  // ProgressTo.
  float target_percentage = 0.0f;
  float from_percentage = 0.0f;
  // CosineFlip.
  float start_angle = 0.0f;
  float sweep = 0.0f;
  // Call.
  SharedNodeCallback callback;
};

// One Action. Only the fields of its kind are meaningful; the composite kinds
// own their children. Move-only.
//
// The action pass reads a few fields of every Action on a node's running path
// each step. An Action is two cache lines, and the first holds everything a
// step of a Sequence, a move, a scale or a fade reads.
struct alignas(64) Action {
  // First line.
  ActionKind kind = ActionKind::Delay;
  // The next step only starts the clock.
  bool first_step = true;
  // FadeTo.
  std::uint8_t target_opacity = 0;
  std::uint8_t from_opacity = 0;
  // Seconds; 0 for the instant kinds.
  float duration = 0.0f;
  float elapsed = 0.0f;
  // Captured start value (position, scale or rotation).
  Vec2 start;
  // MoveBy and JumpBy displacement; MoveTo's and ScaleTo's, captured.
  Vec2 delta;
  // Position last written by a move, to follow moves made by others.
  Vec2 previous;
  // Sequence: progress at which the second child takes over; the child last
  // applied (-1 none).
  float split = 0.0f;
  std::int32_t current_child = -1;
  // Set by start_action.
  std::optional<NodeHandle> target;
  // Sequence and Spawn.
  ActionPair children_pair;

  // Second line.
  // MoveTo target point, ScaleTo target scale, RotateTo target rotation.
  Vec2 goal;
  // RepeatForever and Ease.
  std::unique_ptr<Action> child;
  // FrameAnimation, ProgressTo, CosineFlip and Call; made by their builders
  // (or when first needed).
  std::unique_ptr<ActionExtra> extra;
  // Ease.
  EaseKind ease_kind = EaseKind::In;
  float rate = 1.0f;
  // RotateTo: the turn to make, per axis.
  Vec2 difference;
  // RotateBy: the angle for both axes.
  float angle = 0.0f;
  // JumpBy.
  float jump_height = 0.0f;
  std::uint32_t jumps = 0;
  // Blink.
  std::uint32_t blink_count = 0;
  // TintTo.
  Color3 target_color;
  Color3 from_color;
  // Blink.
  bool saved_visibility = true;
};

inline Action* ActionPair::operator[](std::size_t index) const {
  return block_ ? &block_[index] : nullptr;
}

// A running Action of a node with its tag (-1 for none).
struct ActionEntry {
  Action action;
  std::int32_t tag = -1;
};

// What Call (with a callback) and RemoveSelf (without) leave for the end of
// the action pass.
struct PendingNodeCall {
  SharedNodeCallback callback;
  NodeHandle target;
};
using PendingCalls = std::vector<PendingNodeCall>;

// Builders.
Action make_delay(float duration);
Action make_move_to(float duration, Vec2 point);
Action make_move_by(float duration, Vec2 delta);
Action make_jump_by(float duration, Vec2 delta, float height, std::uint32_t jumps);
Action make_scale_to(float duration, Vec2 scale);
// Turns the shorter way to the rotation, per axis.
Action make_rotate_to(float duration, Vec2 rotation);
Action make_rotate_by(float duration, float angle);
Action make_fade_to(float duration, std::uint8_t opacity);
Action make_fade_in(float duration);
Action make_fade_out(float duration);
Action make_tint_to(float duration, Color3 color);
// `count` blinks over the duration; the visibility is restored at the end.
Action make_blink(float duration, std::uint32_t count);
// The frames shown in turn, frame i from `times`[i] (a fraction of one loop)
// on, `loops` times over the duration; with `restore_frame` the Sprite gets
// its old frame back at the end.
Action make_frame_animation(float duration, FrameList frames, std::vector<float> times, std::uint32_t loops,
                            bool restore_frame);
// A ProgressSprite's percentage from its current value (or `from` on other
// nodes) to `to`.
Action make_progress_to(float duration, float from, float to);
// x scale = cos(start_angle + p x sweep), angles in degrees.
Action make_cosine_flip(float duration, float start_angle, float sweep);
// Restarts its child whenever it is done, carrying the overshoot. Only
// steps its child at the top of a node's list; its own duration is 0.
Action make_repeat_forever(Action child);
// The child with progress p^rate (In), p^(1/rate) (Out) or bounced (BounceOut).
Action make_ease(Action child, EaseKind kind, float rate);
Action make_show();
Action make_hide();
Action make_call(NodeCallback callback);
Action make_call(SharedNodeCallback callback);
Action make_remove_self();
// One Action playing the list one after the other (nested to the left).
Action make_sequence(std::vector<Action> actions);
// One Action playing the list together; shorter parts wait at their end.
Action make_spawn(std::vector<Action> actions);

// make_sequence and make_spawn of the Actions given, in order.
template <typename... A>
requires(std::is_same_v<std::remove_cvref_t<A>, Action>&&...) Action make_sequence(A&&... actions) {
  std::vector<Action> list;
  (list.push_back(std::forward<A>(actions)), ...);
  return make_sequence(std::move(list));
}
template <typename... A>
requires(std::is_same_v<std::remove_cvref_t<A>, Action>&&...) Action make_spawn(A&&... actions) {
  std::vector<Action> list;
  (list.push_back(std::forward<A>(actions)), ...);
  return make_spawn(std::move(list));
}

// Instant kinds, and timed kinds (not RepeatForever) whose elapsed time has
// reached their duration.
bool action_done(const Action& action);

// Prepares the Action (and the children it starts with it) to run on the
// node: target, clock and the values it captures from the node.
void start_action(Action& action, NodeHandle target, const Node& node);
// Advances the Action by dt seconds and writes the node.
void step_action(Action& action, float dt, Node& node, PendingCalls& pending_calls);
// Writes the node's values for progress p.
void apply_action_progress(Action& action, float p, Node& node, PendingCalls& pending_calls);
// The end-of-life effect of an Action taken off a node (restores only).
void finish_action(Action& action, Node& node);

// The ease curves on their own.
float ease_progress(EaseKind kind, float rate, float p);

}  // namespace q
